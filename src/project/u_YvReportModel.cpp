#include "project/u_YvReportModel.h"

#include "base/u_ModelTypes.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include <algorithm>

TYvReportModel YvReportModelOf(TFMScenario *AProject, TFireModel *AModel)
{
    const int index = AProject == nullptr ? 1 : std::max(AProject->ModelList()->IndexOf(AModel), 1);
    TYvReportModel result(AModel->HollantNil() ? nullptr : AModel->Hollant(), index);
    if (AModel->OvindraNil())
        return result;
    // The report may outlive a change of the variant: look its parts up on every call. An
    // evacuation scheme shows the background picture and the network, cut to the network, without
    // the fire site.
    result.FloorPicture = [AModel](int AFloorIndex, QImage &APicture) {
        return AModel->ExportImage(APicture, AFloorIndex, dtHollant, false, true, true, 15, false, -1);
    };
    result.RoomAt = [AModel](int AFloorIndex, const QPoint &APoint) -> quint32 {
        if (AModel->OvindraNil())
            return 0;
        for (TGraphicRoom *room : AModel->Ovindra()->Rooms) {
            if (!room->InFloor(AFloorIndex) || !room->InPlace(APoint))
                continue;
            // Persons of a room in a union are counted for the union, as the assessment lists it.
            if (room->InUnion() && room->UnionRoom() != nullptr)
                return room->UnionRoom()->ID();
            return room->ID();
        }
        return 0;
    };
    return result;
}
