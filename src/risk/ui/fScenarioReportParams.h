#pragma once
// Which rooms the zone-model report of a scenario lists (in calculation-point mode the points,
// for information only). Embedded in the scenario page. GUI thread only.
#include <QWidget>

class QCheckBox;
class QLabel;
class QListWidget;
class TScenario;

class TScenarioReportParamsForm : public QWidget {
    Q_OBJECT
public:
    explicit TScenarioReportParamsForm(QWidget *AParent = nullptr);

    void Load(TScenario *AScenario);
    // Room mode only: the unchecked rooms become the scenario's RoomsNotInReport.
    void Save(TScenario *AScenario);

    QLabel *Label;
    QCheckBox *cbAll;
    QListWidget *clbRoomsReport;

private:
    void AllClicked(bool AChecked);
};
