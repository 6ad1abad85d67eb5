/*
 * Writes and reads the XML description of a whole project and of a single model. The project
 * writers share one traversal, WriteProjectChildren, whether the result is a tree, a file or a
 * string. Reading tries ReadSplitFile, which parses one child of the root at a time, and falls
 * back to ReadDocument on the full tree. Both take the order of the leading elements from
 * ReadHead, because the variants need the floor count and file version found there. Memory is
 * charged to the read context along the way, and ChargeWritten repeats those charges for written
 * text without reading it.
 */
#include "project/u_FireModelXml.h"

#include "base/FileUtils.h"
#include "base/misc_Files.h"
#include "base/u_GlobalState.h"
#include "base/u_HeapReserve.h"
#include "base/u_YV_DrawingSets.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_HollantXml.h"
#include "project/u_IsmXml.h"
#include "project/u_OvindraXml.h"
#include "project/u_UnionModel.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace {

// ---- Stamps ----

void WriteAboutThisFile(TXmlOut ARoot)
{
    TXmlOut node = ARoot.append_child("AboutThisFile");
    XmlWriteInt(node, "Version", FireModelXmlVersion);
    XmlWriteDateTime(node, "SaveDate", Now());
}

void WriteAboutProgram(TXmlOut ARoot)
{
    TXmlOut node = ARoot.append_child("AboutProgram");
    const QString exe = QCoreApplication::applicationFilePath();
    QDateTime created = GetFileWriteTime(exe);
    // When the program file's time cannot be read, the current time stands in, so the element
    // always holds a date.
    if (!created.isValid())
        created = QDateTime::currentDateTimeUtc();
    XmlWriteDateTime(node, "CreateDate", DateTimeFromQDateTime(created));
    int major = 0, minor = 0, release = 0, build = 0;
    QString product;
    // A failed query may have filled some of the numbers, so all four are reset and the version
    // reads 0.0.0.0.
    if (!GetFileVersionAndProduct(exe, major, minor, release, build, product))
        major = minor = release = build = 0;
    XmlWriteText(node, "Version",
                 QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build));
    XmlWriteText(node, "ExePath", exe);
    XmlWriteText(node.append_child("SettingsIniXQ"), "Path", QString());
    XmlWriteText(node.append_child("SettingsIniYV"), "Path", QString());
}

// ---- Display settings ----

void WriteGlobalState(TXmlOut ARoot, TFireModel *ABase, TYVModelType AKind)
{
    // The values come from the program-wide settings, not from the model: ABase only decides which
    // groups are written. Without a base model the element is still there, but empty.
    TXmlOut node = ARoot.append_child("GlobalState");
    if (ABase == nullptr)
        return;
    TGlobalState &state = GlobalState();
    if (!ABase->OvindraNil()) {
        const TRoomParams &room = state.RoomParams();
        TXmlOut r = node.append_child("RoomParams");
        XmlWriteInt(r, "RoomColor", room.RoomColor);
        XmlWriteInt(r, "RoomColorTransp", room.RoomColorTransp);
        XmlWriteText(r, "MarkFont", room.MarkFont.ToString());
        const TDoorParams &door = state.DoorParams();
        TXmlOut d = node.append_child("DoorParams");
        XmlWriteInt(d, "DoorColor1", door.DoorColor1);
        XmlWriteInt(d, "DoorColor2", door.DoorColor2);
        XmlWriteInt(d, "DoorColor3", door.DoorColor3);
        XmlWriteInt(d, "DoorColorTransp", door.DoorColorTransp);
        XmlWriteInt(d, "WindowColor", door.WindowColor);
        const TCalcPointParams &point = state.CalcPointParams();
        TXmlOut c = node.append_child("CalcPointParams");
        XmlWriteInt(c, "Size", point.Size);
        XmlWriteInt(c, "Color", point.Color);
        XmlWriteText(c, "MarkFont", point.MarkFont.ToString());
    }
    if (AKind == yvISM)
        XmlWriteText(node.append_child("ISMParams"), "MMColors", state.ISMParams().AsString());
    if (!ABase->HollantNil()) {
        const TYV_DrawingSets &sets = DrawingSets();
        TXmlOut y = node.append_child("YVParams");
        XmlWriteInt(y, "ShUch", sets.ShUch);
        XmlWriteInt(y, "ColorUch", sets.ColorUch);
        XmlWriteInt(y, "ColorDUch", sets.ColorDUch);
        XmlWriteInt(y, "ColorLUpUch", sets.ColorLUpUch);
        XmlWriteInt(y, "ColorLDownUch", sets.ColorLDownUch);
        XmlWriteInt(y, "ShUz", sets.ShUz);
        XmlWriteInt(y, "ENodeSize", sets.ENodeSize);
        XmlWriteInt(y, "ColorUz", sets.ColorUz);
        XmlWriteInt(y, "DoNum", sets.DoNum);
        XmlWriteText(y, "MarkAreaFont", sets.MarkAreaFont.ToString());
        XmlWriteText(y, "MarkNodeFont", sets.MarkNodeFont.ToString());
    }
}

// A missing value gives ADefault; callers pass the current setting, which therefore stays as it
// is.
int ReadInt(pugi::xml_node ANode, const char *AName, int ADefault)
{
    return XmlReadInt32(ANode, AName, ADefault);
}

// Empty or missing text leaves AFont unchanged.
void ReadFont(pugi::xml_node ANode, const char *AName, TFontPrm &AFont)
{
    const QString text = XmlReadText(ANode, AName);
    if (!text.isEmpty())
        AFont.FromString(text);
}

// Loading a project changes the program-wide settings. Most groups are read into a copy whose
// present values serve as defaults and are then set as a whole, so a missing group or value keeps
// what the user had.
void ReadGlobalState(pugi::xml_node ANode)
{
    if (!ANode)
        return;
    TGlobalState &state = GlobalState();
    if (const pugi::xml_node r = XmlChild(ANode, "RoomParams")) {
        TRoomParams room = state.RoomParams();
        room.RoomColor = ReadInt(r, "RoomColor", room.RoomColor);
        // The range 0 to 255 makes the cast to one byte lossless; the same holds for the other
        // byte-sized settings below.
        room.RoomColorTransp =
            static_cast<std::uint8_t>(XmlReadIntRange(r, "RoomColorTransp", room.RoomColorTransp, 0, 255));
        ReadFont(r, "MarkFont", room.MarkFont);
        state.SetRoomParams(room);
    }
    if (const pugi::xml_node d = XmlChild(ANode, "DoorParams")) {
        TDoorParams door = state.DoorParams();
        door.DoorColor1 = ReadInt(d, "DoorColor1", door.DoorColor1);
        door.DoorColor2 = ReadInt(d, "DoorColor2", door.DoorColor2);
        door.DoorColor3 = ReadInt(d, "DoorColor3", door.DoorColor3);
        door.DoorColorTransp =
            static_cast<std::uint8_t>(XmlReadIntRange(d, "DoorColorTransp", door.DoorColorTransp, 0, 255));
        door.WindowColor = ReadInt(d, "WindowColor", door.WindowColor);
        state.SetDoorParams(door);
    }
    if (const pugi::xml_node c = XmlChild(ANode, "CalcPointParams")) {
        TCalcPointParams point = state.CalcPointParams();
        point.Size = static_cast<std::uint8_t>(XmlReadIntRange(c, "Size", point.Size, 0, 255));
        point.Color = ReadInt(c, "Color", point.Color);
        ReadFont(c, "MarkFont", point.MarkFont);
        state.SetCalcPointParams(point);
    }
    if (const pugi::xml_node i = XmlChild(ANode, "ISMParams")) {
        TISMParams ism = state.ISMParams();
        const QString text = XmlReadText(i, "MMColors");
        if (!text.isEmpty())
            ism.FromString(text);
        state.SetISMParams(ism);
    }
    if (const pugi::xml_node y = XmlChild(ANode, "YVParams")) {
        // Unlike the groups above, this is a reference to the shared settings: each assignment
        // takes effect at once and no setter follows.
        TYV_DrawingSets &sets = DrawingSets();
        sets.ShUch = ReadInt(y, "ShUch", sets.ShUch);
        sets.ColorUch = ReadInt(y, "ColorUch", sets.ColorUch);
        sets.ColorDUch = ReadInt(y, "ColorDUch", sets.ColorDUch);
        sets.ColorLUpUch = ReadInt(y, "ColorLUpUch", sets.ColorLUpUch);
        sets.ColorLDownUch = ReadInt(y, "ColorLDownUch", sets.ColorLDownUch);
        sets.ShUz = ReadInt(y, "ShUz", sets.ShUz);
        sets.ENodeSize = ReadInt(y, "ENodeSize", sets.ENodeSize);
        sets.ColorUz = ReadInt(y, "ColorUz", sets.ColorUz);
        sets.DoNum = ReadInt(y, "DoNum", sets.DoNum);
        ReadFont(y, "MarkAreaFont", sets.MarkAreaFont);
        ReadFont(y, "MarkNodeFont", sets.MarkNodeFont);
    }
}

// ---- Variants ----

TYVModelType ModelKind(TFireModel *AModel)
{
    // A model without common options counts as one of the flow kind.
    return AModel->CommonOptions() != nullptr ? AModel->CommonOptions()->YVModelType() : yvHollant;
}

// The variant's elements under AParent.
void WriteModelChildren(TFireModel *AModel, TXmlOut AParent)
{
    TXmlOut info = AParent.append_child("ModelInfo");
    XmlWriteIdentity(info, AModel);
    XmlWriteInt(info, "ModelType", AModel->ModelType);
    if (!AModel->Description().isEmpty())
        XmlWriteText(info, "Description", AModel->Description());
    WriteOvindraNode(AModel->Ovindra(), AParent);
    // The kind decides which calculation data is stored: the network for yvHollant, the
    // individual-flow data for yvISM. The plan is written in either case.
    const TYVModelType kind = ModelKind(AModel);
    if (!AModel->HollantNil() && kind == yvHollant)
        SaveHollantXml(AModel->Hollant(), AParent);
    if (kind == yvISM)
        WriteIsmNode(AModel->Ovindra(), AParent);
}

void ReadModelInfo(TFireModel *AModel, pugi::xml_node AElement)
{
    const pugi::xml_node info = XmlChild(AElement, "ModelInfo");
    if (!info)
        return;
    XmlReadIdentity(info, AModel);
    // -1 lies outside the valid types and marks a missing value, so the model then keeps the type
    // it was created with.
    const int type = XmlReadIntRange(info, "ModelType", -1, mtOriginal, mtScenario);
    if (type >= 0)
        AModel->ModelType = static_cast<TModelType>(type);
    AModel->SetDescription(XmlReadText(info, "Description"));
}

// The order matters: the plan is read before the parts that refer to it, and the identity before
// its ID is registered. The version conversion comes after all the data is in place.
void ReadModelElement(TFMScenario *AScenario, TFireModel *AModel, pugi::xml_node AElement, int AVersion,
                      TXmlReadContext &AContext)
{
    AModel->Clear();
    ReadModelInfo(AModel, AElement);
    TGraphicXQ *plan = AModel->Ovindra();
    ReadOvindraNode(plan, AElement, true, AContext);
    // A file without an "ISM" element has this data looked for inside the plan's own element
    // instead.
    pugi::xml_node ism = XmlChild(AElement, "ISM");
    if (!ism)
        ism = XmlChild(AElement, "Ovindra");
    ReadIsmNode(plan, ism, AContext);
    // Called only after both the plan and the individual-flow data were read into it.
    FinishPlanRead(plan);
    if (!AModel->HollantNil())
        LoadHollantXml(AModel->Hollant(), AElement, AContext);
    // The ID from the file goes through the project's ID list, and the model takes the one the
    // list answers. The initial data does not take part.
    if (AModel->ModelType == mtBase || AModel->ModelType == mtScenario)
        AModel->SetID(AScenario->ModelList()->AddID(AModel->ID()));
    AModel->ConvertToActualVersion(AVersion, FireModelXmlVersion);
    // The network's floor count follows the plan, whatever the network element said. It is stored
    // in one byte, so 300 floors would be cut to 255 instead of wrapping to 44.
    if (!AModel->HollantNil())
        AModel->Hollant()->etag_num = static_cast<quint8>(std::clamp(plan->FloorCount(), 0, 255));
}

// Options, stamps and display settings.
void WriteHead(TFMScenario *AScenario, TXmlOut ARoot)
{
    TCommonFMOptions *options = AScenario->CommonFMOptions();
    TXmlOut common = ARoot.append_child("CommonFMOptions");
    XmlWriteInt(common, "YVModelType", options->YVModelType());
    XmlWriteInt(common.append_child("CommonXQOptions"), "ScalingOption",
                options->CommonXQOptions()->ScalingOption());
    WriteAboutThisFile(ARoot);
    WriteAboutProgram(ARoot);
    WriteGlobalState(ARoot, AScenario->FetchBaseModel(), options->YVModelType());
}

// The root's children that hold objects.
constexpr const char *VariantElement = xmlobjects::Variants.Element;
constexpr const char *FloorListElement = "FloorList";

void WriteModelElement(TFireModel *AModel, TXmlOut AParent, int AIndex)
{
    TXmlOut node = AParent.append_child(VariantElement);
    XmlWriteListIndex(node, AIndex);
    WriteModelChildren(AModel, node);
}

void WriteProjectChildren(TFMScenario *AScenario, TXmlOut ARoot)
{
    WriteHead(AScenario, ARoot);
    // Index -1 is the initial data, so the loop runs one step past Count(): with 2 models it asks
    // for -1, 0 and 1, written with list indexes 0, 1 and 2. A null model is left out and its
    // index stays unused.
    for (int i = 0; i <= AScenario->Count(); ++i) {
        TFireModel *model = AScenario->GetModel(i - 1);
        if (model != nullptr) {
            // Opens a new part of the object tally, to which the objects written next belong.
            // ChargeWritten later finds the parts by these same names, so the call has to come
            // before the element is written.
            XmlTallyPart(VariantElement);
            WriteModelElement(model, ARoot, i);
        }
    }
    XmlTallyPart(FloorListElement);
    WriteFloorListNode(ARoot, *AScenario->FloorList());
}

} // namespace

// ---- Project document ---------------------------------------------------------------------------

namespace {
constexpr qint64 MiB = 1024 * 1024;
} // namespace

// The limits for one model: ReadSplitFile applies them to a child of the root, and the
// single-model functions to their whole document.
const TXmlLimits &FireModelVariantLimits()
{
    static const TXmlLimits limits{128 * MiB, 0, 64, MiB, {}, 0, 128 * MiB, MaxDescriptionValueBytes};
    return limits;
}

// Differs from FireModelVariantLimits in its two size values alone, 192 MiB against 128 MiB. It
// bounds the project description as a whole, including the fallback that loads the full tree.
const TXmlLimits &FireModelDescriptionLimits()
{
    static const TXmlLimits limits{MaxPackageDescriptionBytes, 0, 64, MiB, {}, 0, MaxPackageDescriptionBytes,
                                   MaxDescriptionValueBytes};
    return limits;
}

void WriteFMScenarioDocument(TFMScenario *AScenario, pugi::xml_document &ADoc)
{
    XmlInitDocument(ADoc);
    WriteProjectChildren(AScenario, ADoc.append_child("FireModel"));
}

namespace {

void ReadCommonOptions(TFMScenario *AScenario, pugi::xml_node ACommon)
{
    // Without the element the project keeps the options it has.
    if (!ACommon)
        return;
    TCommonFMOptions *options = AScenario->CommonFMOptions();
    // The individual-flow model cannot be chosen in this program: whatever is stored, the
    // project uses the flow model.
    const int stored = XmlReadInt(ACommon, "YVModelType", yvHollant);
    options->SetYVModelType(IsIsmModelAvailable() && stored == yvISM ? yvISM : yvHollant);
    TCommonXQOptions *xq = options->CommonXQOptions();
    xq->SetScalingOption(
        static_cast<TScalingOption>(XmlReadIntRange(XmlChild(ACommon, "CommonXQOptions"), "ScalingOption",
                                                    xq->ScalingOption(), soNone, soFromCenterPoint)));
}

void ReadFloors(TFMScenario *AScenario, pugi::xml_node AFloors, TXmlReadContext &AContext)
{
    if (AFloors)
        ReadFloorListNode(AFloors, *AScenario->FloorList(), AContext);
    // Set even when the file has no floor list, from the floors the project holds already, since
    // the variants are read with this context afterwards.
    AContext.FloorCount = AScenario->FloorList()->Count();
}

int ReadVersion(pugi::xml_node AAbout)
{
    // A missing version counts as 0, the oldest, so the conversion then treats the model as one
    // from before versions were stored.
    return XmlReadIntRange(AAbout, "Version", 0, 0, std::numeric_limits<int>::max());
}

// The K-th variant element: the initial data first, then the models in their order.
void ReadModelAt(TFMScenario *AScenario, int AK, pugi::xml_node AElement, int AVersion,
                 TXmlReadContext &AContext)
{
    // The first element, K = 0, fills the initial data at index -1; K = 1 fills model 0. Where the
    // project has no model at that index yet, one is added.
    TFireModel *model = AScenario->GetModel(AK - 1);
    if (model == nullptr)
        model = AScenario->AddNewModel(std::numeric_limits<int>::max(), false, -1, -2);
    ReadModelElement(AScenario, model, AElement, AVersion, AContext);
}

// The elements read before the variants, in their order. AWith(name, read) calls read with the
// root's child of that name, a null node when there is none; returns the file's version.
template <typename F> int ReadHead(TFMScenario *AScenario, TXmlReadContext &AContext, const F &AWith)
{
    // AScenario may be touched only inside the callbacks: ChargeWritten passes nullptr and never
    // runs them, using this function just for its order of names. The floor list must stay ahead
    // of the variants, which need its count.
    AWith("CommonFMOptions", [&](pugi::xml_node AElement) { ReadCommonOptions(AScenario, AElement); });
    AWith("GlobalState", [&](pugi::xml_node AElement) { ReadGlobalState(AElement); });
    AWith(FloorListElement, [&](pugi::xml_node AElement) { ReadFloors(AScenario, AElement, AContext); });
    int version = 0;
    AWith("AboutThisFile", [&](pugi::xml_node AElement) { version = ReadVersion(AElement); });
    return version;
}

// What the package's open charges reading a written description (ReadSplitFile, ReadDocument),
// charged in its order to AContext from AObjects (what the writers recorded) and AMeasure (the
// trees of the text): EQvError as the open's.
void ChargeWritten(const TXmlObjectTally &AObjects, const TXmlChildrenMeasure &AMeasure,
                   const char *ATailName, TXmlReadContext &AContext)
{
    // Variant parts are kept in the order they were written. Of the floor-list parts only the
    // first counts, and -1 means there is none.
    std::vector<int> variants;
    int floors = -1;
    for (int i = 0; i < AObjects.PartCount(); ++i) {
        if (AObjects.PartName(i) == VariantElement)
            variants.push_back(i);
        else if (floors < 0 && AObjects.PartName(i) == FloorListElement)
            floors = i;
    }
    const auto chargeFloors = [&] {
        if (floors >= 0)
            AObjects.Charge(floors, AContext);
    };
    if (!AMeasure.Split) {
        // The whole-tree case: the full tree stays charged while the objects of the floors and of
        // each variant are added on top, as in ReadDocument. This is the costlier way, so a text
        // can be refused here that would pass if split.
        AContext.ChargeTree(AMeasure.Whole);
        chargeFloors();
        XmlCheckObjectCount(qint64(variants.size()), xmlobjects::Variants, AContext);
        for (const int part : variants)
            AObjects.Charge(part, AContext);
        return;
    }
    const std::vector<TXmlFileChildren::TChild> &children = AMeasure.Children;
    // The list of children lives through the entire read, so it stays charged until the very end.
    const TXmlCost list{AMeasure.ListBytes, 0};
    AContext.ChargeTree(list);
    XmlCheckObjectCount(qint64(variants.size()), xmlobjects::Variants, AContext);
    // Each child's tree lives while it is read; a child the writer gave no part has no objects.
    const auto child = [&](int AIndex, const std::function<void()> &ARead) {
        // An element the text does not contain has no tree and costs nothing.
        if (AIndex < 0)
            return;
        const TXmlCost &cost = children[size_t(AIndex)].Cost;
        AContext.ChargeTree(cost);
        if (ARead)
            ARead();
        // Only the tree is given back, the objects stay charged. With a list of 1, trees of 30 and
        // 20 and objects of 10 and 8, the total reaches 41 at the first variant, drops to 11, and
        // reaches 39 at the second.
        AContext.TreeFreed(cost);
    };
    // The second argument, the real reading step, is ignored: the floor list gets the recorded
    // object charge in its place, the other leading elements just their trees.
    ReadHead(nullptr, AContext, [&](const char *AName, const auto &) {
        child(TXmlFileChildren::Find(children, AName),
              XmlSameName(AName, FloorListElement) ? std::function<void()>(chargeFloors) : nullptr);
    });
    // Counts the variant elements met, so that the j-th of them is paired with the j-th recorded
    // part. An element beyond the recorded parts is charged for its tree alone.
    size_t j = 0;
    for (size_t i = 0; i < children.size(); ++i)
        if (XmlSameName(children[i].Name.c_str(), VariantElement)) {
            child(int(i), [&] {
                if (j < variants.size())
                    AObjects.Charge(variants[j], AContext);
            });
            ++j;
        }
    if (ATailName != nullptr)
        child(TXmlFileChildren::Find(children, ATailName), nullptr);
    AContext.TreeFreed(list);
}

void ReadDocument(TFMScenario *AScenario, const pugi::xml_document &ADoc, TXmlReadContext &AContext,
                  const char *ATailName, const TXmlElementProc &AReadTail)
{
    // Undo is off for the whole read, so loading does not pass for the user's own edits.
    TUndoDisableGuard undoOff(AScenario);
    TXmlReadScope scope(ADoc);
    const pugi::xml_node root = ADoc.document_element();
    // In the whole-tree reader each leading element is just looked up under the root, and a
    // missing one arrives as a null node.
    const int version = ReadHead(AScenario, AContext,
                                 [&](const char *AName, const auto &ARead) { ARead(XmlChild(root, AName)); });

    int k = 0;
    // k both numbers the variants for ReadModelAt and tells afterwards whether there were any.
    TXmlObjects(root, xmlobjects::Variants, AContext).ForEach([&](pugi::xml_node AElement) {
        ReadModelAt(AScenario, k++, AElement, version, AContext);
    });
    if (k == 0) {
        // An older one-model project: the root is the initial data, the base model its copy.
        if (TFireModel *original = AScenario->GetModel(-1)) {
            // The original must be filled first, because the base model added next is made from
            // it.
            ReadModelElement(AScenario, original, root, version, AContext);
            TFireModel *base = AScenario->AddNewModel(-1, false, -1, -1);
            // The copy did not pass through ReadModelElement, so its ID is registered here in the
            // same way.
            base->SetID(AScenario->ModelList()->AddID(base->ID()));
        }
    }
    if (ATailName != nullptr && AReadTail)
        if (const pugi::xml_node tail = XmlChild(root, ATailName))
            AReadTail(tail);
}

// Reads the file one child of the root at a time, in the order the whole-tree reader keeps.
// False when the file cannot be read that way (see TXmlFileChildren): nothing is read then, or
// what was read is undone, and the caller reads the file whole.
bool ReadSplitFile(TFMScenario *AScenario, const QString &AFileName, TXmlReadContext &AContext,
                   const char *ATailName, const TXmlElementProc &AReadTail)
{
    // The first limits apply to a child, the second to the file as a whole.
    TXmlFileChildren file(AFileName, FireModelVariantLimits(), FireModelDescriptionLimits());
    if (!file.Split())
        return false;
    const std::vector<TXmlFileChildren::TChild> &children = file.Children();
    const auto isModel = [](const TXmlFileChildren::TChild &AChild) {
        return XmlSameName(AChild.Name.c_str(), "FireModel");
    };
    if (std::none_of(children.begin(), children.end(), isModel))
        return false; // the older one-model form reads its root as the model

    // Marks a child that could not be parsed alone and is caught below to fall back to the
    // whole-tree reader. Any other error, such as EQvError for a limit exceeded, goes on to the
    // caller without a second attempt.
    struct TSplitFailed {};
    // Serves ReadHead as its lookup: finds the child, parses it alone, hands over its element and
    // drops the tree on return. The element must not be kept beyond the call.
    const auto head = [&](const char *AName, const auto &ARead) {
        const int index = file.Find(AName);
        if (index < 0) {
            ARead(pugi::xml_node());
            return;
        }
        const TXmlCost &cost = children[size_t(index)].Cost;
        // Charged before parsing, so a child that exceeds the budget is refused before its tree
        // takes memory.
        AContext.ChargeTree(cost);
        TXmlFileChildren::TParsed parsed;
        if (!file.Parse(index, parsed))
            throw TSplitFailed();
        TXmlReadScope scope(parsed.Doc);
        ARead(parsed.Doc.document_element());
        AContext.TreeFreed(cost);
    };
    std::vector<int> models;
    for (size_t i = 0; i < children.size(); ++i)
        if (isModel(children[i]))
            models.push_back(int(i));
    const qint64 objectBytes = AContext.ObjectBytes; // undone with the objects when the split fails
    // The split's list lives as long as the read: it is charged with the objects.
    const TXmlCost list{file.ListBytes(), 0};
    AContext.ChargeTree(list);
    // The number of variants is checked before the first object is created.
    XmlCheckObjectCount(qint64(models.size()), xmlobjects::Variants, AContext);

    // The objects of the variants take two to three times the memory of their text; the one tree
    // alive at a time three to four times the text of the largest variant.
    qint64 total = 0;
    qint64 largest = 0;
    for (const TXmlFileChildren::TChild &child : children) {
        total += child.Size;
        largest = std::max(largest, child.Size);
    }
    // For children of 10, 40 and 30 MiB the sum is 80 and the largest 40, so 3 * 80 + 4 * 40 = 400
    // MiB are reserved.
    const THeapReserve heap(size_t(3 * total + 4 * largest));

    // Remembered so that a failed split can drop its own messages; otherwise the whole-tree reader
    // would report the same findings twice.
    const qsizetype messageCount = AContext.Messages.size();
    TUndoDisableGuard undoOff(AScenario);
    try {
        const int version = ReadHead(AScenario, AContext, head);

        // One tree at a time, its memory reused by the next variant; the text's room is taken
        // once, for the largest child.
        TXmlFileChildren::TParsed parsed;
        parsed.Text.reserve(size_t(largest));
        for (size_t j = 0; j < models.size(); ++j) {
            const TXmlCost &cost = children[size_t(models[j])].Cost;
            AContext.ChargeTree(cost);
            if (!file.Parse(models[j], parsed))
                throw TSplitFailed();
            // The document is parsed anew in each round, so the read scope has to be renewed with
            // it and end before the next parse.
            TXmlReadScope scope(parsed.Doc);
            ReadModelAt(AScenario, int(j), parsed.Doc.document_element(), version, AContext);
            AContext.TreeFreed(cost); // the next variant's tree takes its room
        }

        // Last: nothing can fail once the caller has been given its element.
        if (ATailName != nullptr && AReadTail)
            head(ATailName, [&](pugi::xml_node AElement) {
                if (AElement)
                    AReadTail(AElement);
            });
    } catch (const TSplitFailed &) {
        // Models, charged bytes and messages go back to where they stood, because the caller now
        // reads the same file again from its beginning with the same context.
        AScenario->ClearModels();
        AContext.ObjectBytes = objectBytes;
        AContext.Messages.resize(messageCount);
        return false;
    }
    AContext.TreeFreed(list);
    return true;
}

} // namespace

void SaveFMScenarioXml(TFMScenario *AScenario, const QString &AFileName,
                       const std::function<void(TXmlOut)> &AWriteTail)
{
    // The same text as WriteFMScenarioDocument prints, streamed into the file: no tree is built.
    TXmlFileWriter file(AFileName);
    const TXmlOut root = file.Begin("FireModel");
    WriteProjectChildren(AScenario, root);
    // The caller's element comes last inside the root, after the floor list.
    if (AWriteTail)
        AWriteTail(root);
    // Reached only when every writer returned normally; an exception leaves the function before
    // the commit.
    file.Commit();
}

std::string FMScenarioXmlText(TFMScenario *AScenario, const std::function<void(TXmlOut)> &AWriteTail,
                              size_t ASizeHint, TXmlObjectTally *AObjects)
{
    // Must outlive the writing below: while it exists, the objects written are recorded in
    // AObjects, part by part.
    const TXmlTallyScope tally(AObjects);
    TXmlStream stream(true);
    stream.Reserve(ASizeHint);
    stream.Declaration();
    const TXmlOut root = stream.BeginStreamedRoot("FireModel");
    WriteProjectChildren(AScenario, root);
    if (AWriteTail)
        AWriteTail(root);
    stream.Finish();
    return stream.TakeData();
}

QByteArray FMScenarioXmlBytes(TFMScenario *AScenario)
{
    return QByteArray::fromStdString(FMScenarioXmlText(AScenario));
}

// Answers whether the text could be opened again, in two steps: first its size and structure
// against the reading limits, then the memory its trees and objects would take. An empty answer
// means neither was exceeded.
QString FMScenarioXmlRefusal(std::string_view AText, const TXmlObjectTally &AObjects, const char *ATailName,
                             qint64 AMaxObjectBytes)
{
    TXmlChildrenMeasure measure;
    const QString over = XmlChildrenOverLimits(AText.data(), AText.size(), FireModelVariantLimits(),
                                               FireModelDescriptionLimits(), &measure);
    if (!over.isEmpty())
        return over;
    TXmlReadContext context;
    context.MaxObjectBytes = AMaxObjectBytes;
    try {
        ChargeWritten(AObjects, measure, ATailName, context);
    } catch (const EQvError &e) {
        // The open's words, as a part of a sentence.
        QString reason = e.message();
        // The caller places the reason inside a sentence of its own, so "Too large." becomes "too
        // large". The test for an empty text guards the access to its first letter.
        if (reason.endsWith(QLatin1Char('.')))
            reason.chop(1);
        if (!reason.isEmpty())
            reason[0] = reason[0].toLower();
        return reason;
    }
    return QString();
}

void LoadFMScenarioXml(TFMScenario *AScenario, const QString &AFileName, TXmlReadContext &AContext,
                       const char *ATailName, const TXmlElementProc &AReadTail)
{
    // A false answer leaves no models or messages behind, so reading can start over with the full
    // tree.
    if (ReadSplitFile(AScenario, AFileName, AContext, ATailName, AReadTail))
        return;
    pugi::xml_document doc;
    TXmlCost cost;
    XmlLoadDocument(doc, AFileName, FireModelDescriptionLimits(), &cost);
    // Unlike in the split reader, the cost is known only once the tree exists, so it is charged
    // after loading.
    AContext.ChargeTree(cost);
    ReadDocument(AScenario, doc, AContext, ATailName, AReadTail);
    AContext.TreeFreed(cost);
}

void LoadFMScenarioXml(TFMScenario *AScenario, const QString &AFileName, QStringList *AMessages)
{
    TXmlReadContext context;
    LoadFMScenarioXml(AScenario, AFileName, context);
    // The messages are appended to what the caller has; when the read throws, none are passed on.
    if (AMessages != nullptr)
        *AMessages += context.Messages;
}

// ---- Single-model document ----------------------------------------------------------------------

void WriteFireModelDocument(TFireModel *AModel, pugi::xml_document &ADoc)
{
    // The model's elements stand directly under the root, with no variant element around them, and
    // the common options, display settings and floor list are not written.
    XmlInitDocument(ADoc);
    TXmlOut root = ADoc.append_child("FireModel");
    WriteAboutThisFile(root);
    WriteAboutProgram(root);
    WriteModelChildren(AModel, root);
}

void SaveFireModelXml(TFireModel *AModel, const QString &AFileName)
{
    pugi::xml_document doc;
    WriteFireModelDocument(AModel, doc);
    XmlSaveDocument(doc, AFileName, FireModelVariantLimits()); // what LoadFireModelXml reads
}

void LoadFireModelXml(TFireModel *AModel, const QString &AFileName, QStringList *AMessages)
{
    pugi::xml_document doc;
    XmlLoadDocument(doc, AFileName, FireModelVariantLimits());
    const TXmlReadScope scope(doc);
    TUndoDisableGuard undoOff(AModel);
    const pugi::xml_node root = doc.document_element();
    TXmlReadContext context;
    // The document holds no floor list, so the count comes from the model's own.
    if (AModel->FloorList() != nullptr)
        context.FloorCount = AModel->FloorList()->Count();
    // Follows the steps of ReadModelElement, but leaves out clearing the model, registering its ID
    // and converting its version. FireModelLoadFromFileExt clears before this call and converts
    // after it; another caller has to do the same where it matters.
    ReadModelInfo(AModel, root);
    TGraphicXQ *plan = AModel->Ovindra();
    ReadOvindraNode(plan, root, true, context);
    // The same fallback as for a project's variant: without "ISM", the data is sought in the
    // plan's element.
    pugi::xml_node ism = XmlChild(root, "ISM");
    if (!ism)
        ism = XmlChild(root, "Ovindra");
    ReadIsmNode(plan, ism, context);
    FinishPlanRead(plan);
    if (!AModel->HollantNil()) {
        LoadHollantXml(AModel->Hollant(), root, context);
        // Set after the network is read, so that the plan's floor count prevails, limited to what
        // one byte holds.
        AModel->Hollant()->etag_num = static_cast<quint8>(std::clamp(plan->FloorCount(), 0, 255));
    }
    if (AMessages != nullptr)
        *AMessages += context.Messages;
}
