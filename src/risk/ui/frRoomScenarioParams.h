#pragma once
// The exit probability of every room of one scenario's results. GUI thread only.
#include <QList>
#include <QWidget>

class QTableView;
class TRiskTableModel;
class TScenario;

class TfrRoomScenarioParamsFrame : public QWidget {
    Q_OBJECT
public:
    explicit TfrRoomScenarioParamsFrame(QWidget *AParent = nullptr);

    void Load(TScenario *AScenario);
    void Save();
    // "Установить для всех помещений".
    void SetExitProbabilityForAll();

    QTableView *Grid() const { return FGrid; }
    TRiskTableModel *Model() const { return FModel; }

private:
    void RebuildRows();

    TScenario *FScenario = nullptr;
    QList<int> FRoomIndexes;
    TRiskTableModel *FModel;
    QTableView *FGrid;
};
