#pragma once
// Which of the project's groups take part in one scenario. GUI thread only.
#include <QList>
#include <QWidget>

class QCheckBox;
class QTableView;
class TGeneralProject;
class TGroup;
class TRiskTableModel;
class TScenario;

class TGroupListEditorFrame : public QWidget {
    Q_OBJECT
public:
    explicit TGroupListEditorFrame(QWidget *AParent = nullptr);

    // AScenario: whose group list is edited and marked changed.
    void Load(TGeneralProject *AReport, TScenario *AScenario);
    void Save();
    void RefreshList();
    // Sets "Для всех" without running its click.
    void DirectCheckedAll(bool AValue);

    QCheckBox *AllBox() const { return FAll; }
    QTableView *Grid() const { return FGrid; }
    TRiskTableModel *Model() const { return FModel; }

private:
    void AllClicked(bool AChecked);

    TGeneralProject *FReport = nullptr;
    TScenario *FScenario = nullptr;
    bool FIsLoading = false;
    TRiskTableModel *FModel;
    QTableView *FGrid;
    QCheckBox *FAll;
};
