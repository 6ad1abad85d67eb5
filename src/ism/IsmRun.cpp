#include "ism/IsmRun.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"

TIsmRun::TIsmRun(TGraphicXQ *AXq, int ACellOnMetr) : FXq(AXq), FConverter(AXq, ACellOnMetr) {}

TIsmProject *TIsmRun::TargetLevel(TIsmProjectList &AList, TIsmProject *ASender,
                                  const TIsmPerson *APerson) const
{
    const QPoint c = APerson->CurrentPos();
    const int nl = ASender->StairList().NextLevel(ASender->Map().ZoneIndex(c.x(), c.y()));
    if (nl < 0)
        return nullptr;
    for (TIsmProject *level = ASender->NextLevel(); level; level = level->NextLevel())
        if (level->Level() <= nl)
            return level;
    // The top of the underground chain leads up to the ground level, which it is not chained to.
    for (int i = 0; i < AList.Count(); ++i)
        if (AList[i]->Floor() == ASender->Floor() + 1 && AList[i]->Level() == nl && AList[i] != ASender)
            return AList[i];
    return nullptr;
}

bool TIsmRun::Execute()
{
    FLog.clear();
    FExitCount = 0;
    FPersonSteps = 0;
    TXqPersonList &persons = FXq->PersonList();
    for (int i = 0; i < persons.Count(); ++i) {
        TXqPerson *p = persons.GetItem(i);
        // The start record: the plan times every later step from its records.
        p->InitHistory(false);
        p->SetState(psMoving);
    }
    TIsmProjectList list;
    FConverter.ConvertIsmList(list);
    list.OnLog = [this](TIsmProject *, const QString &AText, int, bool &AStop) {
        if (AText == QLatin1String("Новая итерация"))
            return;
        if (KeepLog)
            FLog << AText;
        if (OnLog)
            OnLog(AText, AStop);
    };
    list.OnPrepareLevel = [this](TIsmProject *ASender, bool &ASuccess) {
        FConverter.ConvertLevel(ASender);
        ASender->SetThreadCount(ThreadCount);
        ASuccess = true;
    };
    list.OnPersonExit = [this, &list](TIsmProject *ASender, TIsmPerson *APerson, bool AIsVirtual) {
        ++FExitCount;
        FConverter.AddPersonResult(ASender, APerson);
        if (!AIsVirtual)
            return;
        // A level not yet prepared takes the person from its history when it converts.
        TIsmProject *target = TargetLevel(list, ASender, APerson);
        if (!target || !target->Prepared() || !target->AddPersonFrom(ASender, APerson))
            return;
        // The person goes on below with what is left of this step: the level below repeats the
        // step for it now, before either level starts the next one. A failure there stops that
        // level, and the run fails when it comes to it.
        target->Calculate(ASender->StepIndex());
    };
    if (list.Count() == 0)
        return false;
    list.SetRunControl(RunControl);
    const bool ok = list.Calculate();
    for (int i = 0; i < persons.Count(); ++i)
        FPersonSteps += persons.GetItem(i)->History().size();
    return ok;
}
