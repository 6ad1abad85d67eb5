#pragma once
// The scenario's copy of the industrial inputs behind a scenario page. Nothing of it is shown:
// it carries the inputs between the scenario's TPromZdanie and its own fields, derives the fire
// frequency and the reliabilities on every save and runs the calculation. It holds the
// calculation-point table that the scenario page fills. GUI thread only.
#include "risk/PromRisks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QWidget;
class TPromZdanie;
class TScenario;
class TfrRoomScenarioParamsFrame;

// The building types of the per-type fire frequency, in table order.
extern const QStringList kFireFreqBuildingTypes;

// Reliability of a system by the item of this page's choice (its items differ from the building
// page's methods): ASystem 0 APS, 1 SOUE, 2 AUPT, 3 SPDZ; ATable the product of the system's
// device table. −1 leaves the system out; an item outside the list gives ACurrent.
long double ScenarioReliability(int ASystem, int AItem, long double ACurrent, long double ATable);

class TPromRisksFrame {
public:
    enum TSystem { sysAps, sysSoue, sysAupt, sysPdz };

    TPromRisksFrame();
    ~TPromRisksFrame();
    TPromRisksFrame(const TPromRisksFrame &) = delete;
    TPromRisksFrame &operator=(const TPromRisksFrame &) = delete;

    void Load(TScenario *AScenario);
    void Save();

    TScenario *Scenario() const { return FScenario; }
    TPromZdanie &Zdanie() const;
    TfrRoomScenarioParamsFrame &RoomFrame() const { return *FRoomFrame; }

    // The item indices of the choices (−1: none).
    int rgFireFrequency = 0;
    int rgObjectType = 0;
    int rgRoomType = 0;
    int rgAupt = 0;
    int rgPdz = 0;
    int rgSoue = 0;
    int rgAps = 0;
    // The area of each building type, as typed.
    QStringList FireFreqAreas;
    const QString &FireFreqAreaText() const { return FFireFreqArea; }
    const QString &PdvText() const { return FPdv; }
    // Numbers typed with "." or ","; EQvError with a Russian text otherwise, the old value kept.
    void SetFireFreqAreaText(const QString &AText);
    void SetPdvText(const QString &AText);
    void SetFireFreqArea(int ABuildingType, const QString &AText);
    // "..." beside the exit probability: the choice of exits gives the value and its kind.
    bool SelectPdv(QWidget *AParent);
    // The design-data item of a system chosen: its device table in the dialog, the row count
    // taken from the count edit. The page's controls stay hidden, so nothing calls it yet.
    bool EditSystem(QWidget *AParent, int ASystem);

    // Calculation points: a header row and one row per point, six columns.
    QList<QStringList> StringGrid1;
    static QStringList GridHeaders();

private:
    void Changed();

    TScenario *FScenario = nullptr; // not owned
    bool FIsLoading = false;
    QString FFireFreqArea = QStringLiteral("1");
    QString FPdv = QStringLiteral("0");
    std::unique_ptr<TfrRoomScenarioParamsFrame> FRoomFrame;
};
