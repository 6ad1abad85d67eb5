// The assessment file of the project: written whole through a temporary file, read into a fresh
// assessment that replaces the open one only when the whole file was read.
#include "base/u_Errors.h"
#include "base/u_UserPrompts.h"
#include "fire/XqReport.h"
#include "flow/u_YV_Report.h"
#include "ism/IsmReportParams.h"
#include "risk/CalcPromRisks.h"
#include "risk/uGReportSerializer.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"

#include <QDir>

#include <new>
#include <utility>

void TGeneralProject::SaveToFile(const QString &AFileName)
{
    TGReportSerializer(this).SaveToFile(AFileName);
}

void TGeneralProject::LoadFromFile(const QString &AFileName)
{
    auto fresh = std::make_unique<TGeneralProject>(FScenarioModel);
    // Values the file may lack keep what the open assessment holds.
    fresh->ConclusionNumber = ConclusionNumber;
    fresh->ObjectName = ObjectName;
    fresh->ObjectNameRod = ObjectNameRod;
    fresh->TimeFrom = TimeFrom;
    fresh->TimeTo = TimeTo;
    fresh->Year = Year;
    fresh->HeaderColontitul = HeaderColontitul;
    fresh->RoundTheClock = RoundTheClock;
    fresh->DegreeResistance = DegreeResistance;
    fresh->SOUE = SOUE;
    fresh->FireHazardRtfList = FireHazardRtfList;
    fresh->PromZdanie().chkHaveInfoAboutPersonInRoom = FPromZdanie->chkHaveInfoAboutPersonInRoom;
    *fresh->FYvReportParams = *FYvReportParams;
    *fresh->FXqReportParams = *FXqReportParams;
    fresh->FXqReportParams->RoomsNotInReport = nullptr;
    *fresh->FIsmReportParams = *FIsmReportParams;

    TGReportSerializer serializer(fresh.get());
    QString detail;
    try {
        serializer.LoadFromFile(AFileName);
    } catch (const EQvError &e) {
        detail = e.message();
    } catch (const std::bad_alloc &) {
        detail = QStringLiteral("недостаточно памяти");
    }
    if (!detail.isEmpty()) {
        while (detail.endsWith(QLatin1Char('.')))
            detail.chop(1);
        // The reason goes on after a colon: "Ошибка разбора" reads on as "ошибка разбора".
        if (detail.size() > 1 && detail[0].isUpper() && detail[1].isLower())
            detail[0] = detail[0].toLower();
        // The reason alone goes with it, for a caller that names the file itself.
        throw EQvFileError(
            QStringLiteral("Файл \"%1\" повреждён: %2.").arg(QDir::toNativeSeparators(AFileName), detail),
            detail);
    }
    SwapContent(*fresh);
    FChanged = false;
    LoadMessages = serializer.Messages();
    if (!LoadMessages.isEmpty())
        UserPrompts().Message(
            nullptr, TPromptIcon::Information, QString(),
            QStringLiteral("При чтении файла \"%1\" пропущено:\n%2")
                .arg(QDir::toNativeSeparators(AFileName), LoadMessages.join(QLatin1Char('\n'))));
    // The old content goes with fresh; its risk rooms let go of the plan rooms as they are freed.
}

void TGeneralProject::SwapContent(TGeneralProject &AOther)
{
    using std::swap;
    swap(Version, AOther.Version);
    swap(TitleInfo, AOther.TitleInfo);
    swap(ConclusionNumber, AOther.ConclusionNumber);
    swap(ObjectName, AOther.ObjectName);
    swap(ObjectNameRod, AOther.ObjectNameRod);
    swap(Year, AOther.Year);
    swap(HeaderColontitul, AOther.HeaderColontitul);
    swap(TimeFrom, AOther.TimeFrom);
    swap(TimeTo, AOther.TimeTo);
    swap(RoundTheClock, AOther.RoundTheClock);
    swap(DegreeResistance, AOther.DegreeResistance);
    swap(SOUE, AOther.SOUE);
    swap(ObjectDescriptionRtf, AOther.ObjectDescriptionRtf);
    swap(FireHazardRtfList, AOther.FireHazardRtfList);
    swap(FireDangerRtf, AOther.FireDangerRtf);
    swap(FireSafetiSystemsRtf, AOther.FireSafetiSystemsRtf);
    swap(DocRetreatRtf, AOther.DocRetreatRtf);
    swap(ComplexEventsRtf, AOther.ComplexEventsRtf);
    swap(BasisCalcTextIndex, AOther.BasisCalcTextIndex);
    swap(BasisCalcTextExt, AOther.BasisCalcTextExt);
    swap(PersonsInfoRtf, AOther.PersonsInfoRtf);
    swap(TargetRtf, AOther.TargetRtf);
    swap(TasksRtf, AOther.TasksRtf);
    swap(IsShowPersonCountColumn, AOther.IsShowPersonCountColumn);
    swap(RisksDisplayMode, AOther.RisksDisplayMode);
    swap(FChanged, AOther.FChanged);
    swap(FZdanieClass, AOther.FZdanieClass);
    swap(FScenarioList, AOther.FScenarioList);
    swap(FFullModelList, AOther.FFullModelList);
    swap(FFloorList, AOther.FFloorList);
    swap(FGroupList, AOther.FGroupList);
    swap(FRoomList, AOther.FRoomList);
    swap(FPromZdanie, AOther.FPromZdanie);
    swap(FYvReportParams, AOther.FYvReportParams);
    swap(FXqReportParams, AOther.FXqReportParams);
    swap(FIsmReportParams, AOther.FIsmReportParams);
    for (TGeneralProject *owner : {this, &AOther})
        for (int i = 0; i < owner->FScenarioList->FactCount(); ++i)
            owner->FScenarioList->GetFactItem(i)->SetOwnerReport(owner);
}
