#pragma once
// From which models a new scenario takes its fire and its evacuation, and its short name.
// GUI thread only.
#include <QDialog>

class QComboBox;
class QLineEdit;
class TFMScenario;

class TfrmNewScenario : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxNameLength = 25;

    TfrmNewScenario(TFMScenario *AScenarioModel, QWidget *AParent = nullptr);

    // True on "Принять"; the indices and the typed name (possibly empty) are returned either way.
    static bool OpenModal(TFMScenario *AScenarioModel, int &EvacIndex, int &FireIndex, QString &AName,
                          QWidget *AParent = nullptr);

    QComboBox *cbFire;
    QComboBox *cbEvac;
    QLineEdit *edName; // stops typing at kMaxNameLength

private:
    TFMScenario *FScenarioModel; // not owned
};
