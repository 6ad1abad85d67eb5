#pragma once
// The risk inputs of one scenario page: the public-building frame TfrRisks over the scenario's
// TZdanie, and TRisksFrameWrapper, which holds that frame or the industrial one by the building
// class. GUI thread only.
#include "risk/RisksCommon.h"
#include "risk/uGeneralProject.h"

#include "base/ui/NumberField.h"
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TPromRisksFrame;
class TRadioGroup;
class TScenario;
class TZdanie;

class TfrRisks : public QWidget {
    Q_OBJECT
public:
    explicit TfrRisks(QWidget *AParent = nullptr);

    TScenario *Scenario = nullptr; // not owned
    TZdanie &Zdanie() const;

    void Load();
    void LoadNeev();
    // Every input is checked before any is written: a text that is no number gives a message
    // naming its field, false, and leaves the inputs as they were.
    bool Save();
    void ShowInputsForSelectedF(TBuildingClass ABuildingClass);

    TRadioGroup *RadioGroup1, *RadioGroup2, *RadioGroup3, *RadioGroup4, *RadioGroup5;
    TNumberEdit *QpEdit;
    QLineEdit *edBuildingName;
    QPushButton *BitBtn1;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    TNumberEdit *edVrSk, *edBlockTime, *edFactEvacTime, *edTimeOfPeopleInBuilding, *edStartEvacTime;
    QComboBox *cbMinParamOFP;
    QSpinBox *Edit_Ne;
    TNumberEdit *Edit_Nneev;
    QCheckBox *CBdislocation, *CBsredstvapoj, *CBavarvih, *CBputievac;

private:
    friend class TRisksFrameWrapper; // fills the edits from the page without marking a change
    void Changed();
    void PickFireFrequency();

    bool FIsLoading = false;
};

class TRisksFrameWrapper {
public:
    TRisksFrameWrapper();
    ~TRisksFrameWrapper();
    TRisksFrameWrapper(const TRisksFrameWrapper &) = delete;
    TRisksFrameWrapper &operator=(const TRisksFrameWrapper &) = delete;

    TScenario *Scenario() const { return FScenario; }
    void SetScenario(TScenario *AValue);
    QWidget *Parent() const { return FParent; }

    // The frame of the required kind inside AParent; a frame of the other kind is freed with its
    // unsaved values. True when a new frame was made: it shows defaults until it is loaded.
    bool RecreateFrameIfNeed(QWidget *AParent, bool AIsPromRisks);
    void Load();
    // False when the public frame refused an input.
    bool Save();
    void ShowInputsForSelectedF(TBuildingClass ABuildingClass);

    bool IsSocialRisks() const { return FSocial != nullptr; }
    bool IsPromRisks() const { return FProm != nullptr; }
    TfrRisks *Social() const { return FSocial.get(); }
    TPromRisksFrame *Prom() const { return FProm.get(); }

    // The public frame only.
    void SetStartEvacTime(const QString &AValue);
    void SetedTimeOfPeopleInBuilding(const QString &AValue);
    void SetSocialParams(const QString &AFactEvacTime, const QString &ABlockTime,
                         const QString &AStartEvacTime, const QString &AVrSk, TParameterOFP AMinParamOFP);

private:
    TScenario *FScenario = nullptr; // not owned
    QWidget *FParent = nullptr;     // not owned
    std::unique_ptr<TfrRisks> FSocial;
    std::unique_ptr<TPromRisksFrame> FProm;
};
