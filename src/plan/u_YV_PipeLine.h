#pragma once
// The evacuation path network of one model variant: nodes (entries holding people, exits,
// ordinary junctions) joined by path segments, drawn floor by floor. Nodes and segments are
// value records in 1-based arrays (element 0 exists and is never used), so that segments can
// refer to their end nodes by index as the file formats do.
// GUI thread only.
#include "base/uResultInfo.h"
#include "base/u_BaseObjects.h"
#include "base/u_ModelTypes.h"
#include "plan/MarkUtils.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class TYV_DrawingSets;
class TFloorList;

// ---- Auxiliary containers -----------------------------------------------------------------

class TIntList : public QList<int> {
public:
    using QList<int>::QList;
    void DeleteLast()
    {
        if (!isEmpty())
            removeLast();
    }
};

class TDoubleList : public QList<double> {
public:
    using QList<double>::QList;
    // Clears AStrings and adds every value as text in the default number format.
    void AssignTo(QStringList &AStrings) const;
};

// int -> int, used as a set of keys; the values carry nothing.
class TIntDict : public QHash<int, int> {
public:
    using QHash<int, int>::QHash;
    // The keys in ascending order, so that texts built from the set do not depend on hashing.
    QList<int> SortedKeys() const;
};

// (a, b) -> segment index.
class TPointDict {
public:
    void AddOrSetValue(const QPoint &AKey, int AValue) { FItems.insert(Key(AKey), AValue); }
    bool TryGetValue(const QPoint &AKey, int &AValue) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    void Reserve(int ACount) { FItems.reserve(ACount); }

private:
    static quint64 Key(const QPoint &P) { return (quint64(quint32(P.x())) << 32) | quint32(P.y()); }
    QHash<quint64, int> FItems;
};

using TIntArray = std::vector<int>;

// A pointer that owns its object and copies it with the record that holds it, so that node
// records keep value semantics without two records sharing one list.
template <typename T> class TOwnedPtr {
public:
    TOwnedPtr() = default;
    TOwnedPtr(const TOwnedPtr &AOther) : FPtr(AOther.FPtr ? std::make_unique<T>(*AOther.FPtr) : nullptr) {}
    TOwnedPtr(TOwnedPtr &&) noexcept = default;
    TOwnedPtr &operator=(const TOwnedPtr &AOther)
    {
        if (this != &AOther)
            FPtr = AOther.FPtr ? std::make_unique<T>(*AOther.FPtr) : nullptr;
        return *this;
    }
    TOwnedPtr &operator=(TOwnedPtr &&) noexcept = default;

    void Create() { FPtr = std::make_unique<T>(); }
    void Reset() { FPtr.reset(); }
    T *get() const { return FPtr.get(); }
    T *operator->() const { return FPtr.get(); }
    T &operator*() const { return *FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    std::unique_ptr<T> FPtr;
};

// ---- Records --------------------------------------------------------------------------------

// The flow calculation's record of one flow at one node: twelve 8-byte slots, as the older
// network files lay it out.
struct TParams {
    double D = 0;     // density on the first segment of a flow, else 0
    double Sh = 0;    // segment width, m
    double t = 0;     // time on the segment including the delay, min
    double tz = 0;    // delay before entering the segment, min
    double tsk = 0;   // congestion time in front of the segment, min
    double v = 0;     // speed, m/min
    double q = 0;     // intensity, m/min
    double l = 0;     // segment length, m
    double Plchl = 0; // projection area of one person, m2
    double tob = 0;   // time from the start of the evacuation, min
    qint32 num = 0;
    qint32 Npot = 0; // flow number
    qint32 Lud = 0;  // persons in the flow
    quint8 MM = 0;
};
static_assert(sizeof(TParams) == 96, "TParams keeps its twelve 8-byte slots");

// The node label that stands for "no name": the node is shown by its index.
inline const QString &DefaultNodeNumber()
{
    static const QString text = QStringLiteral("<По умолчанию>");
    return text;
}

// Node kinds.
enum : quint8 { ntEnter = 1, ntExit = 2, ntNode = 3 };

struct TNode {
    qint32 ExitIndex = 0;
    TOwnedPtr<TIntDict> EnterSet; // entries whose routes pass here; built by BuildStruct
    TOwnedPtr<TIntList> Route;    // entry nodes: the node indexes from the entry to its exit
    qint32 X = 0;
    qint32 Y = 0;
    quint8 _type = 0;
    quint8 etag = 0; // floor number, 1-based
    qint32 H = 0;    // persons (entry nodes)
    quint8 MM = 0;   // mobility group 0..10
    double Plch = 0; // projection area of one person, m2
    QString number;
    qint32 numinarray = 0;
    bool activ = false;
    qint32 Size = 0;
    bool select = false;
    std::vector<TParams> Params;
    std::vector<quint8> ParamFlags;
    qint32 OldX = 0;
    qint32 OldY = 0;
    QString Id;
    TIntArray AreaIndexes;

    // The values of a new node, apart from those AddNode sets.
    void Init();
    // Releases the route lists.
    void Done();
    // The most flow records one node may be asked for. It is the flow calculation's budget for a
    // whole network (MaxFlowRecords, flow/engine/u_YV_CalculateL.h), since no node holds more
    // than a run makes; a count read from outside beyond it is damage.
    static constexpr int MaxFlowSlots = 500000;

    // Size := n (negative counts as 0) as files and the clipboard carry it, allocating nothing:
    // the per-flow arrays stay empty (one unused entry) until a calculation writes its records.
    // A count from outside may be anything, and sizing the arrays at once made a small file
    // take gigabytes.
    void StoreSize(int n);
    // Size := n; both per-flow arrays get n + 1 entries, existing ones kept, new ones zero. For
    // the records of a calculation, so n is within MaxFlowSlots.
    void SetSize(int n);
    // Flow records the node holds: those a calculation wrote, 0 when none. Loops over Params use
    // this, not Size, which may be a stored count without records.
    int FlowCount() const { return Params.empty() ? 0 : static_cast<int>(Params.size()) - 1; }
    // Row 0 long names, row 1 short names; empty outside the table.
    QString GetMMGroupName(int ARow) const;
    static QString MMGroupName(int ARow, int AMM);
    // An entry node of the groups M1..M4.
    bool IsMGN() const { return _type == ntEnter && MM >= 1 && MM <= 4; }
};

// Segment kinds.
enum : quint8 {
    atHorizontal = 1,
    atStairDown = 2,
    atStairUp = 3,
    atDoorway = 4,
    atRampDown = 5,
    atRampUp = 6
};

struct TArea {
    qint32 Top1 = 0;
    qint32 Top2 = 0;
    QString Top1Id;
    QString Top2Id;
    quint8 etag = 0;
    double l = 0;
    double Sh = 0;
    quint8 _type = 0;
    bool IsWidthChecked = false;
    QString CalcPoint;
    bool activ = false;
    bool select = false;
    double Tob = 0;
    double CongestionTime = 0;
    qint32 numinarray = 0;

    void Init() { *this = TArea(); }
    bool HasCalcPoint() const { return !CalcPoint.isEmpty(); }
    // The user-facing name of the kind; empty outside 1..6.
    QString GetAreaType() const { return AreaTypeName(_type); }
    static QString AreaTypeName(int AType);
};

using TNodeArray = std::vector<TNode>;
using TAreaArray = std::vector<TArea>;

// Segments sorted for reports.
class TAreaList : public QList<TArea> {
public:
    using QList<TArea>::QList;
    // Two integer names compare as numbers, anything else as upper-cased text.
    struct TAreaListByCalcPointComparer {
        int Compare(const TArea &ALeft, const TArea &ARight) const;
        bool operator()(const TArea &ALeft, const TArea &ARight) const { return Compare(ALeft, ARight) < 0; }
    };
    void SortByCalcPoint();
};

// A floor record of the network.
struct TEtag {
    quint8 Number = 0;
    QString Name;
    // Name, or "Этаж № " + Number (which is then kept as the name).
    QString CaptionText();
};
QString DefaultEtagName(int ANumber);

// One row of the flow calculation's report: one segment and flow.
class TReport {
public:
    QString Inp;
    QString Outp;
    qint32 InpIndex = 0;
    qint32 OutpIndex = 0;
    bool first = false;
    bool input = false;
    quint8 type_ = 0;
    quint8 MM = 0;
    QList<qint32> PotIn;
    QList<double> qIn;
    QList<double> ShIn;
    qint32 Npot = 0;
    qint32 Lud = 0;
    double qbuf = 0;
    double D = 0;
    double Sh = 0;
    double t = 0;
    double tt = 0;
    double tz = 0;
    double tsk = 0;
    double v = 0;
    double q = 0;
    double l = 0;
    double Plch = 0;
    double tob = 0;

    int sizeinnnode() const { return Fsizeinnnode; }
    // Also sizes PotIn, qIn and ShIn to AValue + 1.
    void setSize(int AValue);

private:
    qint32 Fsizeinnnode = 0;
};

// Result stamps of the flow calculation.
class TYvResultInfo : public TResultInfo {
public:
    bool raz_vr = true;
    double TotalEvacTimeMinutes = 0;
    void AssignTo(TResultInfo *ADest) const override;
};

// Opens the property editor of a node or segment; sets AChanged when something changed.
using TYVObjectEditEvent = std::function<void(TTDItemType AObjectType, int AObjectIndex, bool &AChanged)>;

class TPipeLine;

// The length and width label of a segment; its owner is the network, its sub-index the
// segment's index. A stored position is absolute (plan pixels).
class TMarkArea : public TMark {
public:
    using TMark::TMark;

protected:
    // Length " / " width, a zero width shown as "?".
    QString DoGetText(void *AOwner, int ASubIndex) const override;
    // The middle of the segment, when it lies in the plan area.
    bool DoPointLink(void *AOwner, int ASubIndex, QPoint &APoint) const override;
    bool DoGetPosition(void *AOwner, int ASubIndex, const QSize &ASize, QPoint &AStorePos,
                       QPoint &ADrawPos) const override;
    bool DoSetupFont(void *AOwner, int ASubIndex, TFontPrm &AFont) const override;
    // Shown on the segment's own floor.
    bool DoIsVisible(void *AOwner, int ASubIndex) const override;
    bool DoCanPlace(void *AOwner, int ASubIndex, const QPoint &AStorePos, const QPoint &ADrawPos,
                    const QSize &ASize) const override;

private:
    static const TArea *SegmentOf(void *AOwner, int ASubIndex);
};

class TMarkAreaList : public TMarkList<TMarkArea> {};

// ---- The network ------------------------------------------------------------------------------

class TPipeLine : public TClonableObject {
public:
    static constexpr int MaxEtag = 255;
    static constexpr int BigDataLimit = 300;
    static constexpr int GridStep = 5;

    TPipeLine(TYV_DrawingSets *ADrawingSets, TFloorList *AFloorList);
    ~TPipeLine() override;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    // Copies another network (an assertion for anything else).
    void Assign(const TClonableObject *ASource) override;
    // Empties the network; the floor count and the copy buffer stay.
    virtual void Clear();
    void FreeMemory();

    // ---- Fields read and written by the editor, the painter and the file formats ----
    TObjectChangeEvent OnObjectChange;
    TYVObjectEditEvent OnObjectEdit;
    TYV_DrawingSets *DrawingSets = nullptr; // not owned
    quint8 activ_etag = 0;
    quint8 etag_num = 0;
    QString FileName; // the file of the last ".yvt" load or save
    TNodeArray Node;
    TAreaArray Area;
    std::unique_ptr<TMarkAreaList> MarkArea;
    TNodeArray NodeCopy;
    TAreaArray AreaCopy;
    QList<QPoint> MarkCopy;
    QPoint CopyPos;
    std::vector<std::unique_ptr<TReport>> Report;
    quint8 _New = 0;
    bool Fasten = true;
    qint32 lineOut = 0;
    QPoint MouseXYDwn;
    QPoint MouseXY;
    qint32 NodeInMove = 0;
    quint8 Cr_Num = 0;
    bool Num_visible = true;
    bool ramka = false;
    qint32 WSpaceG = 0;
    qint32 WSpaceV = 0;
    double DefaultLineWidth = 0;

    // Per-floor tables, indexed by floor number 1..255 (entry 0 unused).
    std::array<std::shared_ptr<QImage>, MaxEtag + 1> bt;
    std::array<QPoint, MaxEtag + 1> btOffsets;
    std::array<float, MaxEtag + 1> RotationList{};
    std::array<TEtag, MaxEtag + 1> EtagList;

    bool NeedSave() const { return FNeedSave; }
    void SetNeedSave(bool AValue) { FNeedSave = AValue; }
    TYvResultInfo *ResultInfo() const { return FResultInfo.get(); }
    TFloorList *FloorList() const { return FFloorList; }
    void SetFloorList(TFloorList *AValue) { FFloorList = AValue; }
    int SelectedAreaCount() const;
    int SelectedNodeCount() const;
    int SelectedEnterNodesCount() const;

    // ---- Sizes and tests ----
    int GetNodeSize() const { return static_cast<int>(Node.size()) - 1; }
    int GetAreaSize() const { return static_cast<int>(Area.size()) - 1; }
    int GetReportSize() const { return Report.empty() ? 0 : static_cast<int>(Report.size()) - 1; }
    bool IsValidNode(int AIndex) const { return AIndex >= 1 && AIndex <= GetNodeSize(); }
    bool IsValidArea(int AIndex) const { return AIndex >= 1 && AIndex <= GetAreaSize(); }
    bool IsEmpty() const { return GetNodeSize() <= 0; }
    // Big networks draw no hover highlight.
    bool IsBigData() const { return GetAreaSize() > BigDataLimit || GetNodeSize() > BigDataLimit; }
    // Releases the cached floor image.
    void RotationChanged();

    // ---- Copies of records ----
    void CopyNodeFrom(const TNode &ASrc, int AIndex);
    void CopyAreaFrom(const TArea &ASrc, int AIndex);
    // Appends an entry node (a horizontal segment 1-1) and copies ASrc into it.
    void AddBy_Node(const TNode &ASrc);
    void AddBy_Area(const TArea &ASrc);

    // ---- Labels ----
    QString GetNodeNumString(int AIndex) const;
    QString GetAreaNumString(int AIndex) const;
    QString GetNodeFullName(int AIndex, bool AWithFloor);
    QString GetAreaFullName(int AIndex, bool AWithFloor);
    QString GetEtagCaption(int AEtag);
    // Entry nodes of groups 1.. move one group up (older projects); True when any changed.
    bool ConvertMMGroup();

    // ---- Editing ----
    static QPoint SnapToGrid(const QPoint &APos);
    void AddNode(quint8 AKind);
    void AddArea(int ATop1, int ATop2, quint8 AType);
    bool not2startorend(int n1, int n2) const;
    bool pathCheck(int n1, int n2) const;
    bool doubleEnterCheck(int nodeIndex) const;
    void DeleteArea(int n);
    void DeleteNode(int n);
    void DeleteSelect();
    void UnSelect();
    bool AreaInRamka(int i) const;
    bool NodeInRamka(int i) const;
    int MouseOnNode() const;
    int MouseOnArea() const;
    QString GetHintText(const QPoint &APos);
    bool moveAN();
    void moveCirc();
    void ChangeAreaDirection(int AreaIndex);
    void ChangeSelectedAreaDirection();
    void RemoveDashOnSelected();
    void SetDefaultNodeNum();
    bool EditObject(TTDItemType AObjectType, int AObjectIndex);
    QString GetNewCalcPointName() const;
    bool CheckCalcPoint(int AAreaIndex) const;
    bool ResetAllCalcPoint();
    bool IsSelectedEnterNodesMMEqual() const;
    bool IsSelectedEnterNodesPlChEqual() const;
    int GetFirstSelectedEnterNodesMM() const;
    double GetFirstSelectedEnterNodesPlCh() const;
    QString GetNodeHintText(int AIndex);
    QString GetAreaHintText(int AIndex);
    void AddEtag();
    void DeleteEtag(int AEtag);
    bool MoveEtag(int AEtag, int AEtagTag, bool AOnlyCheck);
    // Replaces floor record Index.
    void ChangeEtag(const TEtag &NewEtag, int Index);
    // The active floor's background: no offset, no rotation, the cached image released.
    void ResetBackgroundProperties();
    // Drops the active floor's background reference, then ResetBackgroundProperties.
    void RemoveBackground();

    // ---- Routes and counts ----
    void BuildStruct();
    int CalcPersonCount(int SourceNodeIndex) const;
    int CalcPersonCountInEtag(int EtagNumber) const;
    int PersonCountInAllEnterNodes() const;
    int MGNCount() const;
    double CalcMaxCongestionTime2(int Top1, int Top2) const;
    double MaxCongestionTimeAll() const;
    // 0 when vr_sk is off; else the largest tsk of the rows with exactly this (InpIndex, OutpIndex).
    double MaxCongestionTimeInReport(int InpIndex, int OutpIndex) const;
    // The first row between the two nodes in either direction; nullptr when none.
    TReport *FindNodeReportData(int NodeIndex1, int NodeIndex2) const;
    // The first entry row (first set) that starts or ends at the node; nullptr when none.
    TReport *FindEnterNodeReportData(int NodeIndex) const;
    void ClearReport();
    int ExitNode(int SourceNodeIndex) const;
    QString EnterNodesAsString(int SourceNodeIndex) const;
    void GetEnterAreasWithCalcPoints(TIntList *AreaIndexList, int AreaTop1, int AreaTop2) const;
    // Lengths in proportion to a reference segment; False (nothing changed) when the reference
    // has no drawn length or no length, or an index is outside the network.
    bool SetupAreaLength(int cbAreaForScaleItemIndex, int cbWithNumberItemIndex, bool rbAll,
                         bool rbAllWithZero, bool rbWithNumber, bool CBActivEtag, bool CBdver, bool CBgor,
                         bool CBLesB, bool CBlesT);
    void GetAreaWidthNoRepeating(TDoubleList &AList) const;
    void GetAreaWidthNoRepeating(QStringList &AList) const;
    // The segment of a node pair (either order) as of the last BuildStruct; 0 when none.
    int AreaOfPair(int a, int b) const;

    // ---- Copy buffer (filled from the selection, pasted at the mouse) ----
    // Copies the selected segments with their end nodes and label positions into the buffer.
    void CopySelect();
    // Appends the buffer at MouseXY on the active floor, kept inside the plan area; empties it.
    void PasteSelect();

    // ---- Old ".yvt" network file ----
    // Messages of the file operations (Russian); nothing is shown without a handler.
    std::function<void(const QString &)> OnFileMessage;
    // The network of the 5,000-room project of the benchmarks (10,001 nodes, 10,000 segments)
    // takes under 1 MB as such a file: a larger file, or more nodes or segments, is refused.
    static constexpr qint64 MaxFileBytes = qint64(64) << 20;
    static constexpr int MaxFileNodes = 100000;
    static constexpr int MaxFileSegments = 100000;
    // False when the name is empty, the file is missing, too large or damaged; a damaged file
    // leaves the network as it was.
    bool LoadFromFile(const QString &fileName);
    // Writes the latest layout and the floor bitmaps beside it.
    bool SaveToFile(const QString &fileName);

    // ---- Drawing ----
    // Paints floor AEtag (1-based) on an ARGB32 image whose pixel (0, 0) is the plan point AOrigin;
    // outside IsFull only what meets ARect (plan coordinates).
    void Draw(QImage &ABmp32, int AEtag, bool IsFull, const QRect &ARect, const QPoint &AOrigin = QPoint());
    // 0xAARRGGBB by segment kind.
    quint32 GetColorByAreaType(int AreaType) const;
    // What the drawing of floor AFloorIndex (1-based) covers.
    QRect CalcExportRect(int AFloorIndex);
    QSize CalcCorrectSize() const;
    QSize CalcCorrectSizeWithMargins() const;
    void SetupCorrectSizeWithMargins();

protected:
    void DoObjectChange(TChangeType AChangeType, TTDItemType AObjectType);

private:
    std::vector<int> MovedNodes() const;
    bool BlocksEtagMove(const TArea &AArea, int AEtag, int AEtagTag) const;
    int NodeEtag(int AIndex) const { return IsValidNode(AIndex) ? Node[AIndex].etag : 0; }
    void ResetEtagEntry(int AEtag, bool AKeepNumber);
    // The segment labels follow the segment array.
    void MarkAddDefault(int AAreaIndex);
    void MarkDelete(int AAreaIndex);
    void MarkClear();
    void MarkUnselect();
    void MarkMoveOwnedBy(const QPoint &AOffset);
    void MarkAssignFrom(const TPipeLine &ASource);

    TFloorList *FFloorList = nullptr; // not owned
    std::unique_ptr<TPointDict> FAreaDict;
    std::unique_ptr<QImage> FEtagImage;
    std::unique_ptr<TYvResultInfo> FResultInfo;
    bool FNeedSave = false;
};
