#include "ism/IsmRun.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"

#include <vector>

TIsmRun::TIsmRun(TGraphicXQ *AXq, int ACellOnMetr) : FXq(AXq), FConverter(AXq, ACellOnMetr) {}

TIsmProject *TIsmRun::TargetLevel(TIsmProject *ASender, const TIsmPerson *APerson) const
{
    const QPoint c = APerson->CurrentPos();
    const int nl = ASender->StairList().NextLevel(ASender->Map().ZoneIndex(c.x(), c.y()));
    if (nl < 0)
        return nullptr;
    for (TIsmProject *level = ASender->NextLevel(); level; level = level->NextLevel())
        if (level->Level() <= nl)
            return level;
    return nullptr;
}

bool TIsmRun::Execute()
{
    FLog.clear();
    FComplete = false;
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
    // The persons who have not got out and whose reason is already in the log.
    std::vector<char> told(std::size_t(persons.Count()), 0);
    auto tell = [&](TIsmProject *ALevel, int AXqIndex, const QString &AReason) {
        if (!persons.AllowIndex(AXqIndex) || told[std::size_t(AXqIndex)])
            return;
        told[std::size_t(AXqIndex)] = 1;
        if (!AReason.isEmpty())
            ALevel->Log(QStringLiteral("Человек %1 не эвакуирован: %2")
                            .arg(persons.GetItem(AXqIndex)->GetName(), AReason));
    };
    list.OnPrepareLevel = [&](TIsmProject *ASender, bool &ASuccess) {
        FConverter.ConvertLevel(ASender);
        ASender->SetThreadCount(ThreadCount);
        // The converter has said why it left out a person of the level.
        std::vector<char> taken(std::size_t(persons.Count()), 0);
        for (int i = 0; i < ASender->PersonList().Count(); ++i)
            if (persons.AllowIndex(ASender->PersonList()[i]->XqIndex()))
                taken[std::size_t(ASender->PersonList()[i]->XqIndex())] = 1;
        for (int i = 0; i < persons.Count(); ++i) {
            const TXqPerson *p = persons.GetItem(i);
            if (!taken[std::size_t(i)] && p->IsInCalc() &&
                p->InLevel(ASender->Floor(), quint8(ASender->Level())))
                tell(ASender, i, QString());
        }
        ASuccess = true;
    };
    list.OnPersonExit = [&](TIsmProject *ASender, TIsmPerson *APerson, bool AIsVirtual) {
        ++FExitCount;
        FConverter.AddPersonResult(ASender, APerson);
        // The level has said why the person is still there.
        if (!APerson->InEnd())
            tell(ASender, APerson->XqIndex(), QString());
        if (!AIsVirtual)
            return;
        TIsmProject *target = TargetLevel(ASender, APerson);
        if (!target) {
            tell(ASender, APerson->XqIndex(),
                 QStringLiteral("лестница ведет на уровень, не включенный в расчет"));
            return;
        }
        // A level takes persons only once it is prepared; it is brought up to this step first.
        if (!target->Prepared())
            target->Calculate(ASender->StepIndex());
        if (!target->Prepared() || !target->AddPersonFrom(ASender, APerson)) {
            tell(ASender, APerson->XqIndex(),
                 QStringLiteral("на уровне, куда ведет лестница, нет подходящего для него выхода"));
            return;
        }
        // The person goes on below with what is left of this step: the level below repeats the
        // step for it now, before either level starts the next one. A failure there stops that
        // level, and the run fails when it comes to it.
        target->Calculate(ASender->StepIndex());
    };
    bool ok = false;
    if (list.Count() > 0) {
        list.SetRunControl(RunControl);
        ok = list.Calculate();
    }
    auto note = [this](const QString &AText) {
        if (KeepLog)
            FLog << AText;
        bool stop = false;
        if (OnLog)
            OnLog(AText, stop);
    };
    // Persons the run never came to: their level was not reached, or is not in the run.
    int inside = 0;
    for (int i = 0; i < persons.Count(); ++i) {
        const TXqPerson *p = persons.GetItem(i);
        if (!p->IsInCalc() || p->State() == psInEnd)
            continue;
        ++inside;
        if (!told[std::size_t(i)])
            note(QStringLiteral("Человек %1 не эвакуирован: %2")
                     .arg(p->GetName(), FXq->GetInCalcFloor(p->Floor(), 1)
                                            ? QStringLiteral("расчет прерван")
                                            : QStringLiteral("этаж не включен в расчет")));
    }
    FComplete = inside == 0;
    if (!FComplete)
        note(QStringLiteral("Расчет не завершен: в здании осталось человек: %1").arg(inside));
    for (int i = 0; i < persons.Count(); ++i)
        FPersonSteps += persons.GetItem(i)->History().size();
    return ok;
}
