// Records, life cycle, copies and labels of the path network.
#include "plan/u_YV_PipeLine.h"

#include "base/FloatUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/u_ScopeGuards.h"

#include <algorithm>

// ---- Auxiliary containers ---------------------------------------------------------------------

void TDoubleList::AssignTo(QStringList &AStrings) const
{
    AStrings.clear();
    for (double value : *this)
        AStrings.append(FloatToStr(value));
}

QList<int> TIntDict::SortedKeys() const
{
    QList<int> result = keys();
    std::sort(result.begin(), result.end());
    return result;
}

// A miss returns False and leaves AValue as it was. The key holds x in the high half and y in the
// low half, so (1, 2) and (2, 1) are separate entries.
bool TPointDict::TryGetValue(const QPoint &AKey, int &AValue) const
{
    const auto it = FItems.constFind(Key(AKey));
    if (it == FItems.constEnd())
        return false;
    AValue = it.value();
    return true;
}

// ---- Records ------------------------------------------------------------------------------------

namespace {

// The first index is the row, long or short names, and the second is the MM value itself.
// Reordering a row would rename the groups of stored nodes, and MMGroupName repeats both table
// sizes as literal limits.
const char16_t *const NodeMMGroupNames[2][11] = {
    {u"Без ограничений мобильности", u"Группа маломобильности M1", u"Группа маломобильности M2",
     u"Группа маломобильности M3", u"Группа маломобильности M4",
     u"Дети дошкольного возраста (здания детских дошкольных образовательных учреждений)",
     u"Дети с ограниченными возможностями (специализированные дома инвалидов)",
     u"Люди трудоспособного возраста (стационары больниц)",
     u"Престарелые люди (специализированные дома престарелых)",
     u"Слепые и слабовидящие люди (специализированные дома инвалидов)",
     u"Глухие и слабослышащие люди (специализированные дома инвалидов)"},
    {u"Без ограничений", u"M1", u"M2", u"M3", u"M4", u"Дети дошкольного возраста",
     u"Дети с ограниченными возможностями", u"Люди трудоспособного возраста", u"Престарелые люди",
     u"Слепые и слабовидящие люди", u"Глухие и слабослышащие люди"},
};

const char16_t *const AreaTypeNames[6] = {u"Горизонтальный путь", u"Лестница вниз", u"Лестница вверх",
                                          u"Дверной проем",       u"Пандус вниз",   u"Пандус вверх"};

} // namespace

void TNode::Init()
{
    ExitIndex = -1;
    EnterSet.Reset();
    Route.Reset();
    X = 0;
    Y = 0;
    _type = ntNode;
    etag = 0;
    H = 0;
    MM = 0;
    Plch = 0.1;
    // GetNodeNumString recognises this label and shows the node's index in its place.
    number = DefaultNodeNumber();
    numinarray = -1;
    activ = false;
    select = false;
    SetSize(0);
    OldX = 0;
    OldY = 0;
    Id.clear();
    AreaIndexes.clear();
}

void TNode::Done()
{
    Route.Reset();
    EnterSet.Reset();
}

void TNode::StoreSize(int n)
{
    // With n = 5, Size is 5 but Params holds one entry, so FlowCount() gives 0. Records from an
    // earlier calculation are dropped.
    Size = std::max(n, 0);
    Params.assign(1, TParams());
    ParamFlags.assign(1, 0);
}

void TNode::SetSize(int n)
{
    if (n < 0)
        n = 0;
    // The limit is checked ahead of the allocations below. For n = 3 both arrays get four entries:
    // slot 0 stays unused, flows take 1 to 3.
    QV_CHECK(n <= MaxFlowSlots);
    Size = n;
    Params.resize(static_cast<size_t>(n) + 1);
    ParamFlags.resize(static_cast<size_t>(n) + 1);
}

QString TNode::MMGroupName(int ARow, int AMM)
{
    if (ARow < 0 || ARow > 1 || AMM < 0 || AMM > 10)
        return QString();
    return QString::fromUtf16(NodeMMGroupNames[ARow][AMM]);
}

QString TNode::GetMMGroupName(int ARow) const
{
    return MMGroupName(ARow, MM);
}

QString TArea::AreaTypeName(int AType)
{
    if (AType < 1 || AType > 6)
        return QString();
    // Kinds count from 1 and the table from 0, so kind 4 reads entry 3, the doorway. The 0 of a
    // fresh TArea has already returned an empty name.
    return QString::fromUtf16(AreaTypeNames[AType - 1]);
}

int TAreaList::TAreaListByCalcPointComparer::Compare(const TArea &ALeft, const TArea &ARight) const
{
    int a = 0;
    int b = 0;
    if (TryStrToInt(ALeft.CalcPoint, a) && TryStrToInt(ARight.CalcPoint, b))
        return a < b ? -1 : (a > b ? 1 : 0);
    return ALeft.CalcPoint.toUpper().compare(ARight.CalcPoint.toUpper(), Qt::CaseSensitive);
}

void TAreaList::SortByCalcPoint()
{
    // The stable sort keeps segments whose names compare equal, such as "a1" and "A1", in their
    // list order.
    std::stable_sort(begin(), end(), TAreaListByCalcPointComparer());
}

QString DefaultEtagName(int ANumber)
{
    return QStringLiteral("Этаж № ") + QString::number(ANumber);
}

QString TEtag::CaptionText()
{
    // The generated name is stored, so the caption no longer follows Number: a floor captioned as
    // number 3 keeps that text if its Number later becomes 4. This write is also why the method,
    // and the label methods that reach it, are not const.
    if (Name.isEmpty())
        Name = DefaultEtagName(Number);
    return Name;
}

void TReport::setSize(int AValue)
{
    if (AValue < 0)
        AValue = 0;
    Fsizeinnnode = AValue;
    PotIn.resize(AValue + 1);
    qIn.resize(AValue + 1);
    ShIn.resize(AValue + 1);
}

void TYvResultInfo::AssignTo(TResultInfo *ADest) const
{
    TResultInfo::AssignTo(ADest);
    // A destination of the plain base type receives the base fields only, and that is no error.
    if (auto *dest = dynamic_cast<TYvResultInfo *>(ADest)) {
        dest->raz_vr = raz_vr;
        dest->TotalEvacTimeMinutes = TotalEvacTimeMinutes;
    }
}

// ---- The network ----------------------------------------------------------------------------------

TPipeLine::TPipeLine(TYV_DrawingSets *ADrawingSets, TFloorList *AFloorList)
    : DrawingSets(ADrawingSets), Node(1), Area(1), MarkArea(std::make_unique<TMarkAreaList>()),
      FFloorList(AFloorList), FResultInfo(std::make_unique<TYvResultInfo>())
{
    // The counter is an int because the last floor number, 255, is the largest quint8; a quint8
    // counter would wrap to 0 and the loop would never end.
    for (int i = 0; i <= MaxEtag; ++i)
        ResetEtagEntry(i, true);
}

TPipeLine::~TPipeLine()
{
    // Clear is virtual, but a destructor only reaches this class's own.
    TPipeLine::Clear();
}

std::unique_ptr<TClonableObject> TPipeLine::CreateEmptyObject() const
{
    // The new network shares both pointers with this one and owns neither, so the drawing settings
    // and the floor list must outlive both.
    return std::make_unique<TPipeLine>(DrawingSets, FFloorList);
}

void TPipeLine::ResetEtagEntry(int AEtag, bool AKeepNumber)
{
    // This drops one reference only; another network that received the same image through Assign
    // still holds it.
    bt[AEtag].reset();
    btOffsets[AEtag] = QPoint(0, 0);
    RotationList[AEtag] = 0;
    EtagList[AEtag] = TEtag{static_cast<quint8>(AKeepNumber ? AEtag : 0), QString()};
}

void TPipeLine::Clear()
{
    FResultInfo->Clear();
    ClearReport();
    MarkClear();
    FreeMemory();
    // One element must remain: with an empty vector GetNodeSize() would return -1, and the
    // counting methods, which start at begin() + 1, would step past the end.
    Node.assign(1, TNode());
    Area.assign(1, TArea());
    _New = 0;
}

void TPipeLine::FreeMemory()
{
    for (int i = 1; i <= MaxEtag; ++i)
        ResetEtagEntry(i, true);
    for (TNode &node : Node)
        node.Done();
    FAreaDict.reset();
}

void TPipeLine::RotationChanged()
{
    FEtagImage.reset();
}

void TPipeLine::Assign(const TClonableObject *ASource)
{
    const auto *source = dynamic_cast<const TPipeLine *>(ASource);
    QV_CHECK(source != nullptr);
    // Copying onto itself has to stop here, since the loop below releases the target's route lists
    // and CopyNodeFrom does not bring them back.
    if (source == this)
        return;
    TClonableObject::Assign(ASource);
    TUndoDisableGuard noUndo(this);

    for (TNode &node : Node)
        node.Done();
    // Both arrays take their final length first, because CopyNodeFrom and CopyAreaFrom silently
    // ignore an index outside them.
    Node.resize(source->Node.size());
    Area.resize(source->Area.size());
    etag_num = source->etag_num;
    activ_etag = source->activ_etag;
    for (int i = 1; i <= GetNodeSize(); ++i)
        CopyNodeFrom(source->Node[i], i);
    for (int i = 1; i <= GetAreaSize(); ++i) {
        CopyAreaFrom(source->Area[i], i);
        // CopyAreaFrom leaves the calculation point name out, so a full copy sets it here, while a
        // segment added through AddBy_Area does not take over the name from its source.
        Area[i].CalcPoint = source->Area[i].CalcPoint;
    }
    MarkAssignFrom(*source);
    for (int i = 1; i <= etag_num; ++i) {
        // Only the pointer is copied: both networks then refer to one QImage, and drawing into it
        // would show in both.
        bt[i] = source->bt[i];
        btOffsets[i] = source->btOffsets[i];
        RotationList[i] = source->RotationList[i];
        EtagList[i] = source->EtagList[i];
    }
}

// Selection, activity, Id, AreaIndexes and the route lists of the target stay as they are. An
// index outside the array changes nothing.
void TPipeLine::CopyNodeFrom(const TNode &ASrc, int AIndex)
{
    if (!IsValidNode(AIndex))
        return;
    TNode &node = Node[AIndex];
    node._type = ASrc._type;
    node.etag = ASrc.etag;
    node.H = ASrc.H;
    node.MM = ASrc.MM;
    // The arrays follow the records the source holds, not its count, which may be a stored one.
    node.Size = ASrc.Size;
    // Only the number of slots is taken over, not the flow values. A source with a stored Size of
    // 40 and no records gives Size 40 and a single entry here.
    node.Params.resize(static_cast<size_t>(ASrc.FlowCount()) + 1);
    node.ParamFlags.resize(static_cast<size_t>(ASrc.FlowCount()) + 1);
    node.Plch = ASrc.Plch;
    node.X = ASrc.X;
    node.Y = ASrc.Y;
    node.OldX = ASrc.OldX;
    node.OldY = ASrc.OldY;
    node.number = ASrc.number;
    node.ExitIndex = ASrc.ExitIndex;
}

void TPipeLine::CopyAreaFrom(const TArea &ASrc, int AIndex)
{
    if (!IsValidArea(AIndex))
        return;
    TArea &area = Area[AIndex];
    area.Top1 = ASrc.Top1;
    area.Top2 = ASrc.Top2;
    area.etag = ASrc.etag;
    area.l = ASrc.l;
    area.Sh = ASrc.Sh;
    area._type = ASrc._type;
    area.IsWidthChecked = ASrc.IsWidthChecked;
}

void TPipeLine::AddBy_Node(const TNode &ASrc)
{
    // The kind passed here is provisional, as the copy overwrites it. ASrc should not be an
    // element of Node itself, because appending can move the array's records and leave the
    // reference dangling.
    AddNode(ntEnter);
    CopyNodeFrom(ASrc, GetNodeSize());
}

void TPipeLine::AddBy_Area(const TArea &ASrc)
{
    AddArea(1, 1, atHorizontal);
    // Top1 and Top2 arrive exactly as ASrc holds them. A caller taking segments from another
    // network must renumber them to this network's node indexes.
    CopyAreaFrom(ASrc, GetAreaSize());
}

int TPipeLine::SelectedAreaCount() const
{
    // The search starts after the unused element 0, which relies on the array never being empty.
    return static_cast<int>(
        std::count_if(Area.begin() + 1, Area.end(), [](const TArea &a) { return a.select; }));
}

int TPipeLine::SelectedNodeCount() const
{
    return static_cast<int>(
        std::count_if(Node.begin() + 1, Node.end(), [](const TNode &n) { return n.select; }));
}

int TPipeLine::SelectedEnterNodesCount() const
{
    return static_cast<int>(std::count_if(Node.begin() + 1, Node.end(),
                                          [](const TNode &n) { return n.select && n._type == ntEnter; }));
}

void TPipeLine::DoObjectChange(TChangeType AChangeType, TTDItemType AObjectType)
{
    if (OnObjectChange)
        OnObjectChange(AChangeType, AObjectType, nullptr);
}

// ---- Labels ---------------------------------------------------------------------------------------

QString TPipeLine::GetNodeNumString(int AIndex) const
{
    // An index outside the network is also shown as a plain number, so a damaged segment end still
    // gets a readable label.
    if (!IsValidNode(AIndex) || Node[AIndex].number == DefaultNodeNumber())
        return QString::number(AIndex);
    return Node[AIndex].number;
}

QString TPipeLine::GetAreaNumString(int AIndex) const
{
    if (!IsValidArea(AIndex))
        return QString();
    return GetNodeNumString(Area[AIndex].Top1) + QLatin1Char('-') + GetNodeNumString(Area[AIndex].Top2);
}

QString TPipeLine::GetNodeFullName(int AIndex, bool AWithFloor)
{
    QString result = QStringLiteral("Узел %1").arg(GetNodeNumString(AIndex));
    if (AWithFloor)
        result += QStringLiteral(" (") + GetEtagCaption(NodeEtag(AIndex)) + QLatin1Char(')');
    return result;
}

QString TPipeLine::GetAreaFullName(int AIndex, bool AWithFloor)
{
    if (!IsValidArea(AIndex))
        return QString();
    const TArea &area = Area[AIndex];
    // Both labels go into one arg call, which fills the places in a single pass; with chained
    // calls, a node label that itself contains "%2" would be replaced too.
    QString result =
        QStringLiteral("Участок %1 - %2").arg(GetNodeNumString(area.Top1), GetNodeNumString(area.Top2));
    if (area.HasCalcPoint())
        result += QStringLiteral(" / %1").arg(area.CalcPoint);
    if (AWithFloor)
        result += QStringLiteral(" (") + GetEtagCaption(area.etag) + QLatin1Char(')');
    return result;
}

QString TPipeLine::GetEtagCaption(int AEtag)
{
    // The floor list counts from 0 and the network from 1, so floor 3 asks for index 2. While a
    // list is set, the names in EtagList are not used.
    if (FFloorList != nullptr)
        return FFloorList->GetFloorName(AEtag - 1);
    if (AEtag < 0 || AEtag > MaxEtag)
        return DefaultEtagName(AEtag);
    return EtagList[AEtag].CaptionText();
}

bool TPipeLine::ConvertMMGroup()
{
    bool changed = false;
    for (int i = 1; i <= GetNodeSize(); ++i) {
        TNode &node = Node[i];
        if (node._type == ntEnter && node.MM != 0) {
            // Each call shifts again: group 1 becomes 2, and a second run would make it 3, so a
            // project must be converted only once. Group 0 stays, and a value of 10 would leave
            // the name table.
            ++node.MM;
            changed = true;
        }
    }
    return changed;
}
