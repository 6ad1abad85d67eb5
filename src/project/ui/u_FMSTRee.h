#pragma once
// The project tree beside the plan viewer: one node per model variant, under it the fire part and
// the evacuation part, under each part one node per floor and under each floor the groups of plan
// objects with one node per object. Nodes below a model are built when first expanded. Selecting a
// node activates its model, floor and plan view and selects the object in the plan; the plan's
// selection is followed back. Captions carry counts and calculation progress; the fire or
// evacuation part is green when it holds results, a model grey when it is not calculated.
// GUI thread only.
#include "base/u_BaseObjects.h"
#include "base/u_ModelTypes.h"

#include <QPoint>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class QMenu;
class TFireModel;
class TFMScenario;

// What a node stands for. Group nodes carry none.
class TFMSTreeData {
public:
    TFMSTreeData(int AModelIndex, int AFloorIndex, TTDItemType AItemType, int AItemIndex)
        : ModelIndex(AModelIndex), FloorIndex(AFloorIndex), ItemType(AItemType), ItemIndex(AItemIndex)
    {
    }
    TFMSTreeData(int AModelIndex, int AFloorIndex, TTDItemType AItemType, int AItemIndex,
                 TClonableObject *AObject)
        : ModelIndex(AModelIndex), FloorIndex(AFloorIndex), ItemType(AItemType), ItemIndex(AItemIndex),
          ItemObject(AObject)
    {
    }

    // 0 the base model, 1.. the scenarios.
    int ModelIndex;
    // -1 above floor level.
    int FloorIndex;
    TTDItemType ItemType;
    // The object's index; -2 on a model or part node whose children are not built yet.
    int ItemIndex;
    // The object of a fire-plan or individual-flow object node (not owned).
    TClonableObject *ItemObject = nullptr;
};

class TFMSTRee : public QTreeWidget {
public:
    // Runs the view command of a plan view ("Всё (только просмотр)", "План модели пожара",
    // "План модели эвакуации"); without a handler the active model's view is set directly.
    using TDrawTypeCommand = std::function<void(TDrawType ADrawType)>;

    explicit TFMSTRee(QWidget *AParent = nullptr, bool AWidthOriginalData = false);
    ~TFMSTRee() override;

    TDrawTypeCommand OnDrawTypeCommand;
    // The plan popup menu of the command module (not owned).
    void SetPlanPopupMenu(QMenu *AMenu) { FPopupMenu = AMenu; }
    // Runs before the popup opens, with the node under the click already selected: the command
    // module's filter of the popup items.
    std::function<void()> OnPopup;

    TFMScenario *Model() const { return FModel; }
    // The data of a node; nullptr for a group node or none.
    static TFMSTreeData *NodeData(const QTreeWidgetItem *ANode);
    // The node of model AIndex; nullptr outside the list.
    QTreeWidgetItem *ModelNode(int AIndex) const;
    int ModelNodeCount() const { return static_cast<int>(FModelNodeList.size()); }

    // Frees every node.
    void Clear();
    // Rebuilds the whole tree for a project (nullptr: empty). AItemTypes does not narrow it.
    void SetFireModelScenario(TFMScenario *AFMScenario, TTDItemTypes AItemTypes = TTDItemTypes());
    // The next node after ANode (the first node when nullptr) in depth-first order, building
    // lazy children on the way, whose upper-cased caption holds every word of AStr; words are
    // split at spaces, a word in double quotes keeps its spaces. nullptr when none.
    QTreeWidgetItem *SearchByText(QTreeWidgetItem *ANode, const QString &AStr, bool ASelect);
    // The upper-cased words of a search text.
    static QStringList SearchWords(const QString &AStr);

    // Follows a selection made in the plan (the project's tree-select event).
    void TreeViewXQSelectedUpdate(TFireModel *ASender, TTDItemType AItemType, int AItemIndex);
    // Rebuilds one group after its objects changed (the project's node-update event).
    void TreeViewNodeUpdate(TTDItemType AItemType);
    void TreeViewDrawTypeUpdate(TDrawType ADrawType);
    void TreeViewFloorUpdate(TDrawType ADrawType, int AFloorIndex);
    // The progress caption of a model node; a run that waits for its turn says so.
    void UpdateScenarioProgress(TFireModel *AFireModel, int Progress, bool IsTerminted, bool IsError,
                                bool IsStopped = false, bool IsWaiting = false);
    // Runs the selection handling for the selected node, when there is one.
    void Change();
    // Find mode: following the plan's selection goes down to the object's node ("Найти в
    // дереве"); the normal short mode stops at the part node.
    void SetShortSelectUpdate(bool AValue) { FShortSelectUpdate = AValue; }

    // Builds the children of a lazy node; nothing for a built one.
    void ExpandNode(QTreeWidgetItem *ANode);
    // The hint of a node: the model's hint text of its item.
    QString NodeHint(const QTreeWidgetItem *ANode) const;
    // The text colour of a node: green for a part holding results, grey for a model left out of
    // the calculation; invalid for the default colour.
    QColor NodeColor(const QTreeWidgetItem *ANode) const;
    // What a double click does: selects the node's item and runs its edit command.
    void DoDblClick();

protected:
    bool event(QEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    // The menu key and Shift+F10 open the popup at the selected node.
    void keyPressEvent(QKeyEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
    class TDelegate;

    void AttachChange(bool AAttach);
    void OnCurrentChanged();
    void SelectNode(QTreeWidgetItem *ANode);
    void ShowNode(QTreeWidgetItem *ANode);
    TFireModel *NodeModel(const QTreeWidgetItem *ANode) const;
    QTreeWidgetItem *ModelNodeOf(QTreeWidgetItem *ANode) const;
    QTreeWidgetItem *PartNode(QTreeWidgetItem *AModelNode, bool AEvac);
    QTreeWidgetItem *FloorNode(QTreeWidgetItem *APartNode, int AFloorIndex);
    void StoreSelectedFrom(QTreeWidgetItem *ANode);
    QTreeWidgetItem *AddNode(QTreeWidgetItem *AParent, const QString &ACaption, TFMSTreeData *AData);
    void BuildModel(QTreeWidgetItem *ANode);
    void BuildPart(QTreeWidgetItem *ANode, bool AEvac);
    void FillXqFloor(QTreeWidgetItem *AFloorNode, TFireModel *AModel, int AModelIndex, int AFloor);
    void FillYvFloor(QTreeWidgetItem *AFloorNode, TFireModel *AModel, int AModelIndex, int AFloor);
    void FillIsmFloor(QTreeWidgetItem *AFloorNode, TFireModel *AModel, int AModelIndex, int AFloor);
    void FillXqRooms(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor);
    void FillXqDoors(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor, bool AWindows);
    void FillXqCalcPoints(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor);
    void FillYvAreas(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor,
                     bool ACalcPoints);
    void FillYvNodes(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor);
    void FillIsmGroup(QTreeWidgetItem *AGroup, TFireModel *AModel, int AModelIndex, int AFloor,
                      int AGroupIndex);
    static void ClearChildren(QTreeWidgetItem *ANode);
    static void SetGroupCaption(QTreeWidgetItem *AGroup, const QString &ACaption, int ACount);
    QTreeWidgetItem *NextNode(QTreeWidgetItem *ANode);

    TFMScenario *FModel = nullptr; // not owned
    bool fWidthOriginalData = false;
    std::vector<QTreeWidgetItem *> FModelNodeList; // not owning
    bool FShortSelectUpdate = true;
    QPoint MouseCurrPos;
    QPoint HintPos;
    QMenu *FPopupMenu = nullptr; // not owned
    bool FChangeAttached = false;
    QMetaObject::Connection FChangeConnection;
};
