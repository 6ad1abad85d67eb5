/*
 * Shows the variants of a scenario as a tree of fire and evacuation parts, floors, groups and
 * objects, and keeps its selection in step with the plan. Branches are built when first needed: an
 * ItemIndex of -2 marks a node not built yet, and ExpandNode replaces the mark as it builds. A
 * choice by the user runs through OnCurrentChanged, which switches the variant, floor and view and
 * selects the object. In the other direction the TreeView... methods move the selection with that
 * signal disconnected, so the two sides do not answer each other endlessly. Children are found by
 * position, so the order in which they are added matters throughout.
 */
#include "project/ui/u_FMSTRee.h"

#include "base/u_Errors.h"
#include "base/u_ScopeGuards.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_ModelCommands.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_PopupKeys.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// The node owns its data and frees it with itself.
class TFMSTreeItem : public QTreeWidgetItem {
public:
    // AData may be null: the group nodes carry no data, and callers of NodeData must allow for
    // that.
    TFMSTreeItem(const QString &ACaption, TFMSTreeData *AData)
        : QTreeWidgetItem(QStringList{ACaption}), Data(AData)
    {
    }
    // A pointer got through NodeData is valid as long as its node. Refilling a group deletes its
    // nodes and their data.
    std::unique_ptr<TFMSTreeData> Data;
};

const QString CapFire = QStringLiteral("Моделирование пожара");
const QString CapEvac = QStringLiteral("Моделирование эвакуации");
const QString CapRooms = QStringLiteral("Помещения");
const QString CapDoors = QStringLiteral("Проемы");
const QString CapWindows = QStringLiteral("Окна");
const QString CapCalcPoints = QStringLiteral("Расчетные точки");
const QString CapAreas = QStringLiteral("Участки");
const QString CapNodes = QStringLiteral("Узлы");
const QString CapEnters = QStringLiteral("Входы");
const QString CapExits = QStringLiteral("Выходы");
const QString CapPaths = QStringLiteral("Пути");
// The position in this list is the group index. The switch in FillIsmGroup and the type table in
// TreeViewXQSelectedUpdate use the same order, so the three must be changed together.
const QStringList CapIsmGroups = {
    QStringLiteral("Люди"),         QStringLiteral("Безопасные зоны"), QStringLiteral("Препятствия"),
    QStringLiteral("Лестницы"),     QStringLiteral("Пандусы"),         QStringLiteral("Лестничные площадки"),
    QStringLiteral("Регистраторы"),
};

// Both ends are included, and the result rests on the order in which the enum declares its values.
// A type inserted between two bounds joins the range.
bool InRange(TTDItemType AType, TTDItemType ALow, TTDItemType AHigh)
{
    return AType >= ALow && AType <= AHigh;
}

bool IsXqObject(TTDItemType AType)
{
    return InRange(AType, it_XQRoom, it_XQCalcPoint);
}
bool IsIsmObject(TTDItemType AType)
{
    return InRange(AType, it_ISMPerson, it_ISMInspector);
}
bool IsYvObject(TTDItemType AType)
{
    return InRange(AType, it_YVArea, it_YVCalcPoint);
}

} // namespace

// Paints the result and exclusion colours of the nodes.
class TFMSTRee::TDelegate : public QStyledItemDelegate {
public:
    explicit TDelegate(TFMSTRee *ATree) : QStyledItemDelegate(ATree), FTree(ATree) {}

protected:
    // An invalid colour leaves the usual palette. The highlighted text gets the colour as well, so
    // a selected node keeps showing its state.
    void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
    {
        QStyledItemDelegate::initStyleOption(AOption, AIndex);
        const QColor color = FTree->NodeColor(FTree->itemFromIndex(AIndex));
        if (color.isValid()) {
            AOption->palette.setColor(QPalette::Text, color);
            AOption->palette.setColor(QPalette::HighlightedText, color);
        }
    }

private:
    TFMSTRee *FTree;
};

TFMSTRee::TFMSTRee(QWidget *AParent, bool AWidthOriginalData)
    : QTreeWidget(AParent), fWidthOriginalData(AWidthOriginalData)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    setItemDelegate(new TDelegate(this));
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // Opening a node builds its children. Code that needs children of a closed node calls
    // ExpandNode itself.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *AItem) { ExpandNode(AItem); });
    AttachChange(true);
}

// The signal is cut first, so that deleting the current node cannot start OnCurrentChanged in an
// object being destroyed.
TFMSTRee::~TFMSTRee()
{
    AttachChange(false);
    Clear();
}

// Repeated calls with the same value do nothing, so there is at most one connection. Callers save
// FChangeAttached, detach, and restore the saved value. When such calls are nested, the inner one
// restores "detached" and the signal stays off until the outermost is done.
void TFMSTRee::AttachChange(bool AAttach)
{
    if (AAttach == FChangeAttached)
        return;
    FChangeAttached = AAttach;
    if (AAttach)
        FChangeConnection =
            connect(this, &QTreeWidget::currentItemChanged, this, [this] { OnCurrentChanged(); });
    else
        disconnect(FChangeConnection);
}

// Gives null for a null node and for a group node alike.
TFMSTreeData *TFMSTRee::NodeData(const QTreeWidgetItem *ANode)
{
    const auto *item = dynamic_cast<const TFMSTreeItem *>(ANode);
    return item ? item->Data.get() : nullptr;
}

// An index outside the list, such as -1, gives null.
QTreeWidgetItem *TFMSTRee::ModelNode(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ModelNodeCount())
        return nullptr;
    return FModelNodeList[size_t(AIndex)];
}

void TFMSTRee::Clear()
{
    const bool attached = FChangeAttached;
    AttachChange(false);
    // The list holds plain pointers to the top nodes, so it is emptied before the nodes themselves
    // are deleted.
    FModelNodeList.clear();
    clear();
    AttachChange(attached);
}

// Without a parent the node becomes a top-level one. Either way the tree owns it from then on, and
// it owns AData.
QTreeWidgetItem *TFMSTRee::AddNode(QTreeWidgetItem *AParent, const QString &ACaption, TFMSTreeData *AData)
{
    auto *item = new TFMSTreeItem(ACaption, AData);
    if (AParent != nullptr)
        AParent->addChild(item);
    else
        addTopLevelItem(item);
    // A node not built yet has no children, so the expand arrow must be forced; otherwise the user
    // could not open it.
    if (AData != nullptr && AData->ItemIndex == -2)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

TFireModel *TFMSTRee::NodeModel(const QTreeWidgetItem *ANode) const
{
    if (FModel == nullptr)
        return nullptr;
    // A group node has no data, so its variant is read from the nearest ancestor that has some.
    for (const QTreeWidgetItem *node = ANode; node != nullptr; node = node->parent())
        if (const TFMSTreeData *data = NodeData(node))
            return FModel->GetModel(data->ModelIndex);
    return nullptr;
}

// The top-level ancestor is the variant's node; null gives null.
QTreeWidgetItem *TFMSTRee::ModelNodeOf(QTreeWidgetItem *ANode) const
{
    QTreeWidgetItem *node = ANode;
    while (node != nullptr && node->parent() != nullptr)
        node = node->parent();
    return node;
}

// ---------------------------------------------------------------------------------------------
// Building

void TFMSTRee::SetFireModelScenario(TFMScenario *AFMScenario, TTDItemTypes AItemTypes)
{
    Q_UNUSED(AItemTypes);
    setUpdatesEnabled(false);
    // The type and index of the current node are kept because Clear deletes it. They let the same
    // kind of object be selected again in the new tree.
    TTDItemType rememberedType = itNone;
    int rememberedIndex = -1;
    if (FModel != nullptr)
        if (const TFMSTreeData *data = NodeData(currentItem())) {
            rememberedType = data->ItemType;
            rememberedIndex = data->ItemIndex;
        }
    Clear();
    FModel = AFMScenario;
    // While the tree is filled, a change of the current node is not a user's choice and must not
    // switch the active variant.
    AttachChange(false);
    if (FModel != nullptr) {
        for (int i = 0; i < FModel->Count(); ++i) {
            TFireModel *model = FModel->GetModel(i);
            // A null variant still gets a node with an empty caption, so that position i in
            // FModelNodeList stays equal to index i in the scenario.
            FModelNodeList.push_back(AddNode(nullptr, model ? model->FullName() : QString(),
                                             new TFMSTreeData(i, -1, itModel, -2)));
        }
        if (QTreeWidgetItem *active = ModelNode(FModel->ActiveModelIndex())) {
            SelectNode(active);
            // The active variant is opened again when something below a variant's node was
            // selected before.
            if (rememberedType != itNone && rememberedType != itModel) {
                active->setExpanded(true);
                ExpandNode(active);
                TFireModel *model = FModel->FetchActiveModel();
                if (model != nullptr && model->IsmModelNil()) {
                    TreeViewDrawTypeUpdate(model->DrawType());
                    TreeViewFloorUpdate(model->DrawType(), model->ActiveFloor());
                }
            }
            if (rememberedType != itNone)
                TreeViewXQSelectedUpdate(FModel->FetchActiveModel(), rememberedType, rememberedIndex);
        }
    }
    AttachChange(true);
    setUpdatesEnabled(true);
}

// Safe to call repeatedly: the builders replace the -2, so a second call returns at once and
// children are not doubled.
void TFMSTRee::ExpandNode(QTreeWidgetItem *ANode)
{
    TFMSTreeData *data = NodeData(ANode);
    if (data == nullptr || data->ItemIndex != -2 || FModel == nullptr)
        return;
    if (data->ItemType == itModel)
        BuildModel(ANode);
    else if (data->ItemType == itOvindra)
        BuildPart(ANode, false);
    else if (data->ItemType == itHollant)
        BuildPart(ANode, true);
}

// The fire part is child 0 and the evacuation part child 1. PartNode and TreeViewDrawTypeUpdate
// pick them by these numbers.
void TFMSTRee::BuildModel(QTreeWidgetItem *ANode)
{
    TFMSTreeData *data = NodeData(ANode);
    QV_ASSERT(data->ModelIndex >= 0, "Assertion failure");
    AddNode(ANode, CapFire, new TFMSTreeData(data->ModelIndex, -1, itOvindra, -2));
    AddNode(ANode, CapEvac, new TFMSTreeData(data->ModelIndex, -1, itHollant, -2));
    // Overwriting the -2 marks the node as built.
    data->ItemIndex = data->ModelIndex;
}

void TFMSTRee::BuildPart(QTreeWidgetItem *ANode, bool AEvac)
{
    TFMSTreeData *data = NodeData(ANode);
    // The node counts as built even if the variant turns out to be null; it then stays without
    // children.
    data->ItemIndex = 0;
    TFireModel *model = FModel->GetModel(data->ModelIndex);
    if (model == nullptr)
        return;
    // Floors are added without gaps, so the child position equals the floor index, on which
    // FloorNode relies.
    for (int floor = 0; floor < model->FloorCount(); ++floor) {
        QTreeWidgetItem *node =
            AddNode(ANode, model->FloorName(floor),
                    new TFMSTreeData(data->ModelIndex, floor, AEvac ? it_YVFloor : it_XQFloor, floor));
        // On the evacuation side the network comes first, and the ISM groups appear if there is no
        // network. With neither, the floor node has no groups at all.
        if (!AEvac)
            FillXqFloor(node, model, data->ModelIndex, floor);
        else if (!model->HollantNil())
            FillYvFloor(node, model, data->ModelIndex, floor);
        else if (!model->IsmModelNil())
            FillIsmFloor(node, model, data->ModelIndex, floor);
    }
}

void TFMSTRee::ClearChildren(QTreeWidgetItem *ANode)
{
    // takeChildren only detaches the nodes, so they are deleted here, together with their data.
    qDeleteAll(ANode->takeChildren());
}

// With three objects the caption reads "Помещения (3)"; with none it is the bare name.
void TFMSTRee::SetGroupCaption(QTreeWidgetItem *AGroup, const QString &ACaption, int ACount)
{
    AGroup->setText(0, ACount > 0
                           ? ACaption + QStringLiteral(" (") + QString::number(ACount) + QStringLiteral(")")
                           : ACaption);
}

// Rooms, doors, windows and calculation points are children 0 to 3. TreeViewNodeUpdate and
// TreeViewXQSelectedUpdate address them by number.
void TFMSTRee::FillXqFloor(QTreeWidgetItem *AFloorNode, TFireModel *AModel, int AModelIndex, int AFloor)
{
    FillXqRooms(AddNode(AFloorNode, CapRooms, nullptr), AModel, AModelIndex, AFloor);
    FillXqDoors(AddNode(AFloorNode, CapDoors, nullptr), AModel, AModelIndex, AFloor, false);
    FillXqDoors(AddNode(AFloorNode, CapWindows, nullptr), AModel, AModelIndex, AFloor, true);
    FillXqCalcPoints(AddNode(AFloorNode, CapCalcPoints, nullptr), AModel, AModelIndex, AFloor);
}

// ItemIndex is the room's index in the plan's list, not its place in the group. If rooms 1 and 4
// of the plan lie on this floor, the two nodes carry 1 and 4. The group is emptied first, so the
// same method serves for building and refreshing.
void TFMSTRee::FillXqRooms(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor)
{
    ClearChildren(AGroup);
    int count = 0;
    TGraphicXQ *plan = AModel->Ovindra();
    if (plan != nullptr)
        for (int i = 0; i < plan->Rooms.Count(); ++i) {
            TGraphicRoom *room = plan->Rooms.GetItem(i);
            if (room == nullptr || !room->InFloor(AFloor))
                continue;
            AddNode(AGroup, room->DispName(), new TFMSTreeData(AModelIndex, AFloor, it_XQRoom, i, room));
            ++count;
        }
    SetGroupCaption(AGroup, CapRooms, count);
}

// Doors and windows share one plan list, and AWindows picks which of them to show. The number in
// the caption counts within the group, while ItemIndex points into the shared list: with a window
// at 0 and a door at 1, the door is "Проём 1" with index 1. The nodes of both groups carry the
// type it_XQDoor.
void TFMSTRee::FillXqDoors(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor,
                           bool AWindows)
{
    ClearChildren(AGroup);
    int count = 0;
    TGraphicXQ *plan = AModel->Ovindra();
    if (plan != nullptr)
        for (int i = 0; i < plan->Doors.Count(); ++i) {
            TGraphicDoor *door = plan->Doors.GetItem(i);
            if (door == nullptr || !door->InFloor(AFloor) || (door->ProemType == ptWindow) != AWindows)
                continue;
            ++count;
            const QString caption = AWindows ? QStringLiteral("Окно %1") : QStringLiteral("Проём %1");
            AddNode(AGroup, caption.arg(count), new TFMSTreeData(AModelIndex, AFloor, it_XQDoor, i, door));
        }
    SetGroupCaption(AGroup, AWindows ? CapWindows : CapDoors, count);
}

// The points are gathered from the rooms of the floor, and their ItemIndex is a running number
// across those rooms. Two rooms with 2 points and 1 point give 0, 1 and 2, so the index alone does
// not tell the room.
void TFMSTRee::FillXqCalcPoints(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor)
{
    ClearChildren(AGroup);
    int count = 0;
    TGraphicXQ *plan = AModel->Ovindra();
    if (plan != nullptr)
        for (int i = 0; i < plan->Rooms.Count(); ++i) {
            TGraphicRoom *room = plan->Rooms.GetItem(i);
            if (room == nullptr || !room->InFloor(AFloor) || room->CalcPointList() == nullptr)
                continue;
            TCalcPointList &points = *room->CalcPointList();
            for (int j = 0; j < points.Count(); ++j) {
                TCalcPoint *point = points.GetItem(j);
                if (point == nullptr)
                    continue;
                AddNode(AGroup, point->FullName(),
                        new TFMSTreeData(AModelIndex, AFloor, it_XQCalcPoint, count, point));
                ++count;
            }
        }
    SetGroupCaption(AGroup, CapCalcPoints, count);
}

// Areas are child 0, nodes child 1 and calculation points child 2, as the two update methods
// expect.
void TFMSTRee::FillYvFloor(QTreeWidgetItem *AFloorNode, TFireModel *AModel, int AModelIndex, int AFloor)
{
    FillYvAreas(AddNode(AFloorNode, CapAreas, nullptr), AModel, AModelIndex, AFloor, false);
    FillYvNodes(AddNode(AFloorNode, CapNodes, nullptr), AModel, AModelIndex, AFloor);
    FillYvAreas(AddNode(AFloorNode, CapCalcPoints, nullptr), AModel, AModelIndex, AFloor, true);
}

// Areas and nodes of the network are counted from 1, and ItemIndex keeps that number for
// YV_SelectArea. The calculation points are the same areas, limited to those that have one.
void TFMSTRee::FillYvAreas(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor,
                           bool ACalcPoints)
{
    ClearChildren(AGroup);
    int count = 0;
    THollant *net = AModel->Hollant();
    if (net != nullptr)
        for (int i = 1; i <= net->GetAreaSize(); ++i) {
            const TArea &area = net->Area[size_t(i)];
            if (ACalcPoints && !area.HasCalcPoint())
                continue;
            // etag counts floors from 1 and AFloor from 0. An area belongs to a floor if either
            // end lies on it, so one that joins etag 1 and etag 2 is listed on floors 0 and 1. The
            // validity check must come first, as it guards the array access.
            const bool onFloor =
                (net->IsValidNode(area.Top1) && net->Node[size_t(area.Top1)].etag == AFloor + 1) ||
                (net->IsValidNode(area.Top2) && net->Node[size_t(area.Top2)].etag == AFloor + 1);
            if (!onFloor)
                continue;
            AddNode(AGroup, net->GetAreaFullName(i, false),
                    new TFMSTreeData(AModelIndex, AFloor, ACalcPoints ? it_YVCalcPoint : it_YVArea, i));
            ++count;
        }
    SetGroupCaption(AGroup, ACalcPoints ? CapCalcPoints : CapAreas, count);
}

void TFMSTRee::FillYvNodes(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor)
{
    ClearChildren(AGroup);
    // The three subgroups are made anew on each filling, so pointers to the former ones are no
    // longer valid after a refresh.
    QTreeWidgetItem *groups[3] = {AddNode(AGroup, CapEnters, nullptr), AddNode(AGroup, CapExits, nullptr),
                                  AddNode(AGroup, CapPaths, nullptr)};
    const TTDItemType types[3] = {it_YVEnter, it_YVExit, it_YVNode};
    int counts[3] = {0, 0, 0};
    THollant *net = AModel->Hollant();
    if (net != nullptr)
        for (int i = 1; i <= net->GetNodeSize(); ++i) {
            const TNode &node = net->Node[size_t(i)];
            // _type 1, 2 and 3 become the positions 0, 1 and 2 of the three arrays; a node of type
            // 2 goes under the exits. Other types are left out of the tree and of the total.
            const int kind = node._type - 1;
            if (node.etag != AFloor + 1 || kind < 0 || kind > 2)
                continue;
            AddNode(groups[kind], net->GetNodeFullName(i, false),
                    new TFMSTreeData(AModelIndex, AFloor, types[kind], i));
            ++counts[kind];
        }
    SetGroupCaption(groups[0], CapEnters, counts[0]);
    SetGroupCaption(groups[1], CapExits, counts[1]);
    SetGroupCaption(groups[2], CapPaths, counts[2]);
    SetGroupCaption(AGroup, CapNodes, counts[0] + counts[1] + counts[2]);
}

void TFMSTRee::FillIsmFloor(QTreeWidgetItem *AFloorNode, TFireModel *AModel, int AModelIndex, int AFloor)
{
    for (int g = 0; g < CapIsmGroups.size(); ++g)
        FillIsmGroup(AddNode(AFloorNode, CapIsmGroups[g], nullptr), AModel, AModelIndex, AFloor, g);
}

// The index each object carries is its place in its own plan list, which is not limited to the
// floor. A missing plan leaves the group empty.
void TFMSTRee::FillIsmGroup(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor,
                            int AGroupIndex)
{
    ClearChildren(AGroup);
    int count = 0;
    TGraphicXQ *plan = AModel->Ovindra();
    auto addObject = [&](TXqGraphicObject *AObject, int AIndex, TTDItemType AType, const QString &ACaption) {
        AddNode(AGroup, ACaption, new TFMSTreeData(AModelIndex, AFloor, AType, AIndex, AObject));
        ++count;
    };
    if (plan != nullptr) {
        switch (AGroupIndex) {
        case 0:
            for (int i = 0; i < plan->PersonList().Count(); ++i)
                if (TXqPerson *p = plan->PersonList().GetItem(i); p && p->InFloor(AFloor))
                    addObject(p, i, it_ISMPerson, p->DispName(false, false));
            break;
        case 1:
            for (int i = 0; i < plan->SafeAreaList().Count(); ++i)
                if (auto *o = plan->SafeAreaList().GetItem(i); o && o->InFloor(AFloor))
                    addObject(o, i, it_ISMSafe, QStringLiteral("Безопасная зона ") + o->GetName());
            break;
        case 2:
            for (int i = 0; i < plan->ImpassList().Count(); ++i)
                if (auto *o = plan->ImpassList().GetItem(i); o && o->InFloor(AFloor))
                    addObject(o, i, it_ISMImpass, QStringLiteral("Препятствие ") + o->GetName());
            break;
        case 3:
        case 4: {
            // Stairs and ramps come from one list and are told apart by GetItemType. Their
            // captions are numbered separately, but ItemIndex refers to the shared list.
            const TTDItemType wanted = AGroupIndex == 3 ? it_ISMStair : it_ISMRamp;
            for (int i = 0; i < plan->StairList().Count(); ++i) {
                auto *o = plan->StairList().GetItem(i);
                if (o == nullptr || !o->InFloor(AFloor) || plan->GetItemType(o) != wanted)
                    continue;
                addObject(o, i, wanted,
                          (AGroupIndex == 3 ? QStringLiteral("Лестница ") : QStringLiteral("Пандус ")) +
                              QString::number(count + 1));
            }
            break;
        }
        case 5:
            for (int i = 0; i < plan->EntryList().Count(); ++i)
                if (auto *o = plan->EntryList().GetItem(i); o && o->InFloor(AFloor))
                    addObject(o, i, it_ISMEntry, QStringLiteral("Лестничная площадка ") + o->GetName());
            break;
        case 6:
            for (int i = 0; i < plan->InspectorList().Count(); ++i)
                if (auto *o = plan->InspectorList().GetItem(i); o && o->InFloor(AFloor))
                    addObject(o, i, it_ISMInspector, QStringLiteral("Регистратор ") + o->GetName());
            break;
        default:
            break;
        }
    }
    SetGroupCaption(AGroup, CapIsmGroups.value(AGroupIndex), count);
}

// ---------------------------------------------------------------------------------------------
// Navigation helpers

void TFMSTRee::SelectNode(QTreeWidgetItem *ANode)
{
    // Selects without starting OnCurrentChanged and leaves the signal as it was found. A null node
    // clears the current one.
    const bool attached = FChangeAttached;
    AttachChange(false);
    setCurrentItem(ANode);
    if (ANode != nullptr)
        ANode->setSelected(true);
    AttachChange(attached);
}

void TFMSTRee::ShowNode(QTreeWidgetItem *ANode)
{
    if (ANode == nullptr)
        return;
    setFocus();
    SelectNode(ANode);
    scrollToItem(ANode);
    // The silent selection bypasses OnCurrentChanged, so the selected type has to be stored here.
    StoreSelectedFrom(ANode);
}

void TFMSTRee::StoreSelectedFrom(QTreeWidgetItem *ANode)
{
    if (FModel == nullptr)
        return;
    const TFMSTreeData *data = NodeData(ANode);
    // A group node has no data and is stored as itNone.
    FModel->StoreSelectedItemType(data ? data->ItemType : itNone);
}

QTreeWidgetItem *TFMSTRee::PartNode(QTreeWidgetItem *AModelNode, bool AEvac)
{
    if (AModelNode == nullptr)
        return nullptr;
    // The parts may not exist yet, so they are built before the child is taken. This does not open
    // the node on the screen.
    ExpandNode(AModelNode);
    return AModelNode->child(AEvac ? 1 : 0);
}

QTreeWidgetItem *TFMSTRee::FloorNode(QTreeWidgetItem *APartNode, int AFloorIndex)
{
    if (APartNode == nullptr)
        return nullptr;
    ExpandNode(APartNode);
    // The negative index is caught here; one past the last floor gives null from child.
    return AFloorIndex >= 0 ? APartNode->child(AFloorIndex) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Selecting a node

void TFMSTRee::Change()
{
    // Repeats the reaction to the node that is already current, for which the tree sends no
    // signal.
    if (currentItem() != nullptr)
        OnCurrentChanged();
}

void TFMSTRee::OnCurrentChanged()
{
    if (FModel == nullptr)
        return;
    QTreeWidgetItem *node = currentItem();
    // Reset first, so that the early returns, for instance on a group node, leave no type of an
    // earlier selection behind.
    FModel->StoreSelectedItemType(itNone);
    const TFMSTreeData *data = NodeData(node);
    if (data == nullptr)
        return;
    SelectNode(node);
    TFireModel *previous = FModel->FetchActiveModel();
    TFireModel *model = FModel->GetModel(data->ModelIndex);
    if (model == nullptr)
        return;
    // The view and floor of the variant being left are read before anything is switched, as they
    // are carried over below.
    const TDrawType previousDrawType = previous ? previous->DrawType() : dtAll;
    // A node without a floor keeps the floor number in use: with floor 2 active, a click on
    // another variant's node asks for floor 2 there too.
    const int floor = data->FloorIndex >= 0 ? data->FloorIndex : (previous ? previous->ActiveFloor() : 0);
    TUpdateBracket bracket(model);
    // What the variant being left reports while the active one changes is dropped.
    TCancelBracket<TFireModel> leaving(previous != model ? previous : nullptr);
    if (floor >= 0 && floor != model->ActiveFloor())
        model->SetActiveFloor(floor);
    if (FModel->ActiveModelIndex() != data->ModelIndex)
        FModel->StoreActiveModelIndex(data->ModelIndex);
    // Closed here, so that it covers just the change of floor and variant and not the drawing and
    // selecting that follow.
    leaving.Close();

    // The view follows the node's part; the tree does not follow the view meanwhile.
    const TTDItemType type = data->ItemType;
    // The node of another variant keeps the view the user had, if that was one part only. The node
    // of the variant already active brings back the full view.
    TDrawType view = dtAll;
    if (type == itOvindra || type == it_XQFloor || IsXqObject(type))
        view = dtOvindra;
    else if (type == itHollant || type == it_YVFloor || IsYvObject(type))
        view = dtHollant;
    else if (type == itModel && previous != nullptr && previous != model && previousDrawType != dtAll)
        view = previousDrawType;
    TTreeViewDrawTypeUpdate saved = model->DoTreeViewDrawTypeUpdate();
    // Changing the view would otherwise call back into the tree and could move the selection from
    // the clicked node to its part. The handler is restored right after.
    model->SetDoTreeViewDrawTypeUpdate(nullptr);
    if (OnDrawTypeCommand)
        OnDrawTypeCommand(view);
    else
        model->SetDrawType(view, true);
    model->SetDoTreeViewDrawTypeUpdate(saved);

    // Stored after the view change, so the type of the clicked node is the one that remains.
    FModel->StoreSelectedItemType(type);
    TModelCommands commands(*model);
    if (type == it_XQFloor || type == it_YVFloor) {
        // Opens the part, folds the branch that was selected and keeps the floor node current.
        TreeViewFloorUpdate(view, data->FloorIndex);
    } else if ((IsXqObject(type) || IsIsmObject(type)) && data->ItemObject != nullptr && model->Ovindra()) {
        // Plan objects are selected by pointer, whereas the areas and nodes of the network below
        // are selected by their number counted from 1.
        model->Ovindra()->SelectObject(data->ItemObject, false, true, !model->IsmModelNil());
        model->Draw(true, true, false, false);
    } else if (type == it_YVArea || type == it_YVCalcPoint) {
        commands.YV_SelectArea(data->ItemIndex);
    } else if (type == it_YVNode || type == it_YVEnter || type == it_YVExit) {
        commands.YV_SelectNode(data->ItemIndex);
    }
}

void TFMSTRee::DoDblClick()
{
    if (FModel == nullptr)
        return;
    TFireModel *model = FModel->FetchActiveModel();
    if (model == nullptr)
        return;
    Change();
    // Change may have made another variant active, so the model from before the call must not be
    // used for the edit.
    model = FModel->FetchActiveModel();
    if (model == nullptr)
        return;
    TModelCommands commands(*model);
    const TTDItemType type = FModel->SelectedItemType();
    // A type that has no edit command, such as the itNone of a group, is filtered out by this
    // question.
    if (commands.RelevantAction(type, atEdit))
        commands.DoEdit(type);
}

void TFMSTRee::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    QTreeWidget::mouseDoubleClickEvent(AEvent);
    DoDblClick();
}

// ---------------------------------------------------------------------------------------------
// Following the plan

void TFMSTRee::TreeViewXQSelectedUpdate(TFireModel *ASender, TTDItemType AItemType, int AItemIndex)
{
    if (FModel == nullptr || ASender == nullptr)
        return;
    // The selection comes from the plan, so the tree must not send it back. Each way out of the
    // method restores the saved state.
    const bool attached = FChangeAttached;
    AttachChange(false);
    int senderIndex = -1;
    for (int i = 0; i < FModel->Count(); ++i)
        if (FModel->GetModel(i) == ASender)
            senderIndex = i;
    QTreeWidgetItem *node = currentItem();
    const TFMSTreeData *data = NodeData(node);
    // The current node belongs to another variant than the sender, or there is none: start from
    // the sender's top node. A group node is judged by its ancestors. A sender not in the scenario
    // has index -1, which gives a null node and ends the method.
    if (node == nullptr || (data != nullptr && data->ModelIndex != senderIndex) ||
        (data == nullptr && NodeModel(node) != ASender)) {
        node = ModelNode(senderIndex);
        SelectNode(node);
    }
    if (node == nullptr) {
        AttachChange(attached);
        return;
    }
    QTreeWidgetItem *found = node;
    // The short mode opens no branches. If the selected object belongs to the other part, the
    // selection steps up from the object to the part it is in; otherwise it stays where it is.
    if (FShortSelectUpdate) {
        QTreeWidgetItem *part = nullptr;
        for (QTreeWidgetItem *n = node; n != nullptr; n = n->parent())
            if (const TFMSTreeData *d = NodeData(n);
                d && (d->ItemType == itOvindra || d->ItemType == itHollant))
                part = n;
        if (part != nullptr) {
            const TTDItemType partType = NodeData(part)->ItemType;
            if (IsXqObject(AItemType) && partType == itHollant)
                found = part;
            else if ((IsIsmObject(AItemType) || IsYvObject(AItemType)) && partType == itOvindra)
                found = part;
        }
    } else {
        const bool evac = !IsXqObject(AItemType);
        // Builds the variant and its part as needed, so the floor node can be reached even if the
        // user never opened them.
        QTreeWidgetItem *floorNode = FloorNode(PartNode(ModelNodeOf(node), evac), ASender->ActiveFloor());
        if (floorNode != nullptr) {
            int group = -1;
            int sub = -1;
            if (!evac) {
                // The numbers are the child positions given by FillXqFloor.
                group = AItemType == it_XQRoom     ? 0
                        : AItemType == it_XQDoor   ? 1
                        : AItemType == it_XQWindow ? 2
                                                   : 3;
            } else if (!ASender->HollantNil()) {
                // The numbers follow FillYvFloor for the group and FillYvNodes for the subgroup:
                // an exit is found under child 1 and there under child 1.
                switch (AItemType) {
                case it_YVArea:
                    group = 0;
                    break;
                case it_YVEnter:
                    group = 1, sub = 0;
                    break;
                case it_YVExit:
                    group = 1, sub = 1;
                    break;
                case it_YVNode:
                    group = 1, sub = 2;
                    break;
                case it_YVCalcPoint:
                    group = 2;
                    break;
                default:
                    break;
                }
            } else {
                // The same order as the captions in CapIsmGroups; the position found is the child
                // number.
                const TTDItemType order[7] = {it_ISMPerson, it_ISMSafe,  it_ISMImpass,   it_ISMStair,
                                              it_ISMRamp,   it_ISMEntry, it_ISMInspector};
                for (int g = 0; g < 7; ++g)
                    if (order[g] == AItemType)
                        group = g;
            }
            QTreeWidgetItem *groupNode = group >= 0 ? floorNode->child(group) : nullptr;
            if (groupNode != nullptr && sub >= 0)
                groupNode = groupNode->child(sub);
            if (groupNode != nullptr) {
                // The group itself is the fallback when no child carries the index. Comparing
                // ItemIndex is needed because child positions skip the objects of other floors.
                found = groupNode;
                for (int i = 0; i < groupNode->childCount(); ++i)
                    if (const TFMSTreeData *d = NodeData(groupNode->child(i));
                        d && d->ItemIndex == AItemIndex) {
                        found = groupNode->child(i);
                        break;
                    }
            } else {
                found = floorNode;
            }
        }
    }
    ShowNode(found);
    AttachChange(attached);
}

// Refreshes the groups touched by an edit on the active floor and selects the refreshed group. It
// works on the variant that holds the current node. A type that belongs to neither part changes
// nothing.
void TFMSTRee::TreeViewNodeUpdate(TTDItemType AItemType)
{
    if (FModel == nullptr || currentItem() == nullptr)
        return;
    QTreeWidgetItem *modelNode = ModelNodeOf(currentItem());
    const TFMSTreeData *modelData = NodeData(modelNode);
    TFireModel *model = modelData ? FModel->GetModel(modelData->ModelIndex) : nullptr;
    if (model == nullptr)
        return;
    const bool fire =
        AItemType == itOvindra || AItemType == it_XQFloor || InRange(AItemType, it_XQRoom, it_XQUnion);
    const bool evac = AItemType == itHollant || InRange(AItemType, it_ISMBorder, it_ISMInspector) ||
                      AItemType == it_ISMGroup || IsYvObject(AItemType);
    if (!fire && !evac)
        return;
    const bool attached = FChangeAttached;
    // Refilling may delete the current node, and the tree would then move the selection by itself;
    // that must not count as a choice.
    AttachChange(false);
    setUpdatesEnabled(false);
    QTreeWidgetItem *part = PartNode(modelNode, evac);
    QTreeWidgetItem *target = part;
    const int floor = model->ActiveFloor();
    QTreeWidgetItem *floorNode = FloorNode(part, floor);
    const int modelIndex = modelData->ModelIndex;
    // An evacuation floor with neither a network nor ISM data has no groups, so its children
    // cannot be addressed.
    if (floorNode != nullptr && floorNode->childCount() > 0) {
        switch (AItemType) {
        case it_XQRoom:
        case it_XQCalcPoint:
            // Calculation points are gathered from the rooms, so a change to either may alter both
            // groups.
            FillXqRooms(floorNode->child(0), model, modelIndex, floor);
            FillXqCalcPoints(floorNode->child(3), model, modelIndex, floor);
            target = floorNode->child(AItemType == it_XQRoom ? 0 : 3);
            break;
        case it_XQDoor:
        case it_XQWindow:
            // Both groups are filled from the same list, so an opening that changes its kind
            // leaves one and enters the other.
            FillXqDoors(floorNode->child(1), model, modelIndex, floor, false);
            FillXqDoors(floorNode->child(2), model, modelIndex, floor, true);
            target = floorNode->child(AItemType == it_XQDoor ? 1 : 2);
            break;
        case it_ISMPerson:
            // Persons are in group 0 only when the floor was filled with the ISM groups; with a
            // network, child 0 holds the areas.
            if (model->HollantNil() && !model->IsmModelNil()) {
                FillIsmGroup(floorNode->child(0), model, modelIndex, floor, 0);
                target = floorNode->child(0);
            }
            break;
        case it_YVArea:
        case it_YVCalcPoint:
            if (!model->HollantNil()) {
                FillYvAreas(floorNode->child(0), model, modelIndex, floor, false);
                FillYvAreas(floorNode->child(2), model, modelIndex, floor, true);
                target = floorNode->child(AItemType == it_YVArea ? 0 : 2);
            }
            break;
        case it_YVNode:
        case it_YVEnter:
        case it_YVExit:
            if (!model->HollantNil()) {
                FillYvNodes(floorNode->child(1), model, modelIndex, floor);
                // The outer group is selected for entrances and exits too, since its subgroups
                // have just been replaced.
                target = floorNode->child(1);
            }
            break;
        default:
            break;
        }
    }
    ShowNode(target);
    setUpdatesEnabled(true);
    AttachChange(attached);
}

void TFMSTRee::TreeViewDrawTypeUpdate(TDrawType ADrawType)
{
    if (FModel == nullptr)
        return;
    TFireModel *base = FModel->FetchBaseModel();
    if (base == nullptr || base->HollantNil())
        return;
    const bool attached = FChangeAttached;
    AttachChange(false);
    // Without a current node there is no variant to work on, so the first one is taken.
    if (currentItem() == nullptr && topLevelItemCount() > 0)
        SelectNode(topLevelItem(0));
    QTreeWidgetItem *modelNode = ModelNodeOf(currentItem());
    if (modelNode != nullptr) {
        ExpandNode(modelNode);
        modelNode->setExpanded(true);
        // The full view has no part of its own and selects the variant's node.
        QTreeWidgetItem *target = modelNode;
        if (ADrawType == dtOvindra)
            target = modelNode->child(0);
        else if (ADrawType == dtHollant)
            target = modelNode->child(1);
        SelectNode(target);
        StoreSelectedFrom(target);
    }
    AttachChange(attached);
}

void TFMSTRee::TreeViewFloorUpdate(TDrawType ADrawType, int AFloorIndex)
{
    // The full view does not say which part the floor belongs to, so nothing is done.
    if (FModel == nullptr || ADrawType == dtAll || currentItem() == nullptr)
        return;
    QTreeWidgetItem *part = PartNode(ModelNodeOf(currentItem()), ADrawType == dtHollant);
    if (part == nullptr)
        return;
    // PartNode has built the variant's children; the floors below the part are built here, before
    // they are counted.
    ExpandNode(part);
    part->setExpanded(true);
    if (AFloorIndex < 0 || AFloorIndex >= part->childCount())
        return;
    const bool attached = FChangeAttached;
    AttachChange(false);
    QTreeWidgetItem *selected = currentItem();
    std::function<void(QTreeWidgetItem *)> collapse = [&collapse](QTreeWidgetItem *ANode) {
        for (int i = 0; i < ANode->childCount(); ++i)
            collapse(ANode->child(i));
        ANode->setExpanded(false);
    };
    // The branch being left is folded from the bottom up. The part and the variant's node are
    // excepted, as folding them would hide the floor about to be shown.
    if (selected != nullptr && selected != part && selected->parent() != nullptr)
        collapse(selected);
    QTreeWidgetItem *floorNode = part->child(AFloorIndex);
    SelectNode(floorNode);
    scrollToItem(floorNode);
    StoreSelectedFrom(floorNode);
    AttachChange(attached);
}

void TFMSTRee::UpdateScenarioProgress(TFireModel *AFireModel, int Progress, bool IsTerminted, bool IsError,
                                      bool IsStopped, bool IsWaiting)
{
    // The variant may be gone by the time its progress arrives, so it is checked before it is
    // used.
    if (FModel == nullptr || !TClonableObject::IsAlive(AFireModel))
        return;
    for (int i = 0; i < FModel->Count(); ++i) {
        if (FModel->GetModel(i) != AFireModel)
            continue;
        QTreeWidgetItem *node = ModelNode(i);
        if (node == nullptr)
            return;
        QString status;
        // A status word is added once the calculation has ended, and an error outranks the
        // percentage. Ended at 100 without a stop gives "(100% Выполнено)", ended at 45 gives
        // "(45% Прервано)", and a running one shows "(45%)".
        if (IsTerminted) {
            if (IsError)
                status = QStringLiteral(" Ошибка");
            else if (Progress == 100 && !IsStopped) // a stop in the last half percent shows 100
                status = QStringLiteral(" Выполнено");
            else
                status = QStringLiteral(" Прервано");
        }
        if (IsWaiting && !IsTerminted)
            node->setText(0, QStringLiteral("%1 (ожидает очереди)").arg(AFireModel->FullName()));
        else
            node->setText(
                0, QStringLiteral("%1 (%2%3)")
                       .arg(AFireModel->FullName(), QString::number(Progress) + QStringLiteral("%"), status));
        // Setting the text repaints the variant's own row. The end of a calculation can also
        // change the colours of its parts, so the whole view is drawn again.
        if (IsTerminted)
            viewport()->update();
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Colours and hints

QColor TFMSTRee::NodeColor(const QTreeWidgetItem *ANode) const
{
    const TFMSTreeData *data = NodeData(ANode);
    if (data == nullptr || FModel == nullptr)
        return QColor();
    TFireModel *model = FModel->GetModel(data->ModelIndex);
    if (model == nullptr)
        return QColor();
    // A part turns green when it has a result; the evacuation part asks the network first and the
    // ISM result only without one. A variant outside the calculation is grey. An invalid colour
    // tells the delegate to leave the text as usual.
    switch (data->ItemType) {
    case itOvindra:
        if (model->Ovindra() != nullptr && !model->Ovindra()->XqResultInfo()->IsEmpty())
            return QColor(Qt::darkGreen);
        return QColor();
    case itHollant:
        if (!model->HollantNil()) {
            if (!model->Hollant()->ResultInfo()->IsEmpty())
                return QColor(Qt::darkGreen);
        } else if (!model->IsmModelNil() && !model->Ovindra()->IsmResultInfo()->IsEmpty()) {
            return QColor(Qt::darkGreen);
        }
        return QColor();
    case itModel:
        return model->IsInCalc() ? QColor() : QColor(Qt::gray);
    default:
        return QColor();
    }
}

// A group node has no data and therefore no hint; the empty text makes event hide the hint on
// display.
QString TFMSTRee::NodeHint(const QTreeWidgetItem *ANode) const
{
    const TFMSTreeData *data = NodeData(ANode);
    if (data == nullptr || FModel == nullptr)
        return QString();
    TFireModel *model = FModel->GetModel(data->ModelIndex);
    if (model == nullptr)
        return QString();
    return model->GetHintText(data->ItemType, data->ItemIndex, data->ItemObject);
}

bool TFMSTRee::event(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        // itemAt expects viewport coordinates, while the event gives them relative to the tree.
        const QPoint pos = viewport()->mapFrom(this, help->pos());
        // A new hint only after the mouse moved off the last one by more than 3 pixels.
        if (QToolTip::isVisible() && qAbs(pos.x() - HintPos.x()) <= 3 && qAbs(pos.y() - HintPos.y()) <= 3)
            return true;
        // Remembered for the next request: after a hint at (10, 10), one at (13, 10) leaves it
        // alone and one at (14, 10) looks the node up again.
        HintPos = pos;
        const QString text = NodeHint(itemAt(pos));
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QTreeWidget::event(AEvent);
}

void TFMSTRee::keyPressEvent(QKeyEvent *AEvent)
{
    if (!IsContextMenuKey(*AEvent)) {
        QTreeWidget::keyPressEvent(AEvent);
        return;
    }
    // The positions stay empty because contextMenuEvent works out the place itself for a keyboard
    // request.
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(), QPoint(), AEvent->modifiers());
    contextMenuEvent(&e);
}

void TFMSTRee::contextMenuEvent(QContextMenuEvent *AEvent)
{
    QPoint global = AEvent->globalPos();
    if (AEvent->reason() == QContextMenuEvent::Mouse) {
        // The click selects the node first; the event may come from the viewport or the tree.
        if (QTreeWidgetItem *node = itemAt(viewport()->mapFromGlobal(global)); node && node != currentItem())
            setCurrentItem(node);
    } else {
        // From the keyboard the menu opens at the selected node, not at the mouse.
        const QRect r = currentItem() ? visualItemRect(currentItem()) : QRect();
        // The point lies one row height to the right of the node's left edge, halfway down: left
        // 20, height 18 and centre 100 give (38, 100). With no visible current node it is the
        // corner of the view.
        const QPoint local = r.isValid() ? QPoint(r.left() + r.height(), r.center().y()) : QPoint(0, 0);
        global = viewport()->mapToGlobal(local);
    }
    if (FPopupMenu == nullptr)
        return;
    // Runs before the check for visible items, as the handler may change what the menu shows. A
    // menu with nothing visible is not opened.
    if (OnPopup)
        OnPopup();
    if (HasVisibleItem(*FPopupMenu))
        FPopupMenu->popup(global);
}

// ---------------------------------------------------------------------------------------------
// Search

QStringList TFMSTRee::SearchWords(const QString &AStr)
{
    // The words are upper-cased, and SearchByText does the same to the captions, so case does not
    // matter. The input hall "exit 2" gives HALL and EXIT 2.
    const QString text = AStr.trimmed().toUpper();
    QStringList words;
    QString word;
    bool quoted = false;
    for (const QChar ch : text) {
        // A quote only switches the treatment of blanks and does not end a word, so ab"c d" is the
        // single word ABC D. An unclosed quote lasts to the end of the text.
        if (ch == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (ch == QLatin1Char(' ') && !quoted) {
            if (!word.isEmpty())
                words.append(word);
            word.clear();
            continue;
        }
        word.append(ch);
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// Walks the tree from top to bottom: first child, then next sibling, then the next sibling of an
// ancestor. It builds each node on the way, so objects in branches never opened are reached too.
// ANode must not be null; after the last node the result is null.
QTreeWidgetItem *TFMSTRee::NextNode(QTreeWidgetItem *ANode)
{
    ExpandNode(ANode);
    if (ANode->childCount() > 0)
        return ANode->child(0);
    for (QTreeWidgetItem *node = ANode; node != nullptr; node = node->parent()) {
        QTreeWidgetItem *parentNode = node->parent();
        if (parentNode != nullptr) {
            const int index = parentNode->indexOfChild(node);
            if (index + 1 < parentNode->childCount())
                return parentNode->child(index + 1);
        } else {
            const int index = indexOfTopLevelItem(node);
            return index + 1 < topLevelItemCount() ? topLevelItem(index + 1) : nullptr;
        }
    }
    return nullptr;
}

QTreeWidgetItem *TFMSTRee::SearchByText(QTreeWidgetItem *ANode, const QString &AStr, bool ASelect)
{
    const QStringList words = SearchWords(AStr);
    if (words.isEmpty() || topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *node = ANode != nullptr ? ANode : topLevelItem(0);
    // The step comes before the test, so passing the last hit as ANode finds the following one.
    // The search ends at the last node and does not start over.
    while ((node = NextNode(node)) != nullptr) {
        const QString caption = node->text(0).toUpper();
        bool all = true;
        // A caption matches when it contains all the words, in any order and also inside longer
        // words.
        for (const QString &word : words)
            if (!caption.contains(word)) {
                all = false;
                break;
            }
        if (all) {
            if (ASelect) {
                // With the signal connected this acts like a click: the variant, floor and view
                // follow the node found.
                setCurrentItem(node);
                scrollToItem(node);
            }
            return node;
        }
    }
    return nullptr;
}
