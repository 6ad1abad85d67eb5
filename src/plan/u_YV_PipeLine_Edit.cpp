// Editing of the path network: adding, checks, deleting, selection, hit tests, moving, floors,
// calculation point names and hint texts. Indexes taken from segments are checked before use.
#include "plan/u_YV_PipeLine.h"

#include "base/FloatUtils.h"
#include "base/u_ScopeGuards.h"
#include "base/u_YV_DrawingSets.h"

#include <QSet>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

} // namespace

// ---- Adding ---------------------------------------------------------------------------------------

QPoint TPipeLine::SnapToGrid(const QPoint &APos)
{
    // Integer division truncates toward zero, as the stored plans expect.
    return QPoint((APos.x() / GridStep) * GridStep + 2, (APos.y() / GridStep) * GridStep + 2);
}

// Appends one node of the given kind on the active floor at the mouse position, snapped only while
// Fasten is on. Records count from 1, slot 0 being a placeholder, so the new node's number is
// GetNodeSize() after the call.
void TPipeLine::AddNode(quint8 AKind)
{
    SetNeedSave(true);
    TNode node;
    node.Init();
    node._type = AKind;
    node.etag = activ_etag;
    const QPoint pos = Fasten ? SnapToGrid(MouseXY) : MouseXY;
    node.X = pos.x();
    node.Y = pos.y();
    // moveAN and moveCirc compute positions from OldX and OldY, not from X and Y, so both pairs
    // must agree from the start or the first drag would begin at a wrong place.
    node.OldX = pos.x();
    node.OldY = pos.y();
    node.activ = true;
    node.Route.Create();
    node.EnterSet.Create();
    Node.push_back(std::move(node));
}

// Stores the end nodes as given. Whether two nodes may be joined is answered separately by
// not2startorend, pathCheck and doubleEnterCheck.
void TPipeLine::AddArea(int ATop1, int ATop2, quint8 AType)
{
    SetNeedSave(true);
    TArea area;
    area.Top1 = ATop1;
    area.Top2 = ATop2;
    area._type = AType;
    area.etag = activ_etag;
    area.activ = true;
    Area.push_back(std::move(area));
    // The segment is already in the list here, so GetAreaSize() is its own index and the label is
    // tied to the right record.
    MarkAddDefault(GetAreaSize());
}

// Refuses a pair of two entrances or two exits, and an index outside the list. An entrance with an
// exit, or either with another kind of node, passes.
bool TPipeLine::not2startorend(int n1, int n2) const
{
    if (!IsValidNode(n1) || !IsValidNode(n2))
        return false;
    const quint8 t1 = Node[n1]._type;
    const quint8 t2 = Node[n2]._type;
    return !((t1 == ntEnter && t2 == ntEnter) || (t1 == ntExit && t2 == ntExit));
}

// True while no segment joins the two nodes. Both orders of the ends are compared, so a segment
// 3-5 also blocks a request for 5-3.
bool TPipeLine::pathCheck(int n1, int n2) const
{
    for (int i = 1; i <= GetAreaSize(); ++i) {
        const TArea &a = Area[i];
        if ((a.Top1 == n1 && a.Top2 == n2) || (a.Top1 == n2 && a.Top2 == n1))
            return false;
    }
    return true;
}

// Lets an entrance have a single segment: the answer turns false as soon as one touches it at
// either end. Other kinds of node, and invalid indexes, pass at once.
bool TPipeLine::doubleEnterCheck(int nodeIndex) const
{
    if (!IsValidNode(nodeIndex) || Node[nodeIndex]._type != ntEnter)
        return true;
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].Top1 == nodeIndex || Area[i].Top2 == nodeIndex)
            return false;
    return true;
}

// ---- Deleting -------------------------------------------------------------------------------------

void TPipeLine::DeleteArea(int n)
{
    if (!IsValidArea(n))
        return;
    // Erasing moves every later segment down by one index, so indexes held by a caller go stale.
    // MarkDelete gets the old index to bring the labels in line.
    Area.erase(Area.begin() + n);
    MarkDelete(n);
    DoObjectChange(ct_Delete, it_YVArea);
}

// Removes the node's segments first, then closes the gap in the node numbers that the remaining
// segments hold, and only then erases the record.
void TPipeLine::DeleteNode(int n)
{
    if (!IsValidNode(n))
        return;
    int i = 1;
    // The index stays put after a deletion because the next segment has moved into that place;
    // stepping on would skip it.
    while (i <= GetAreaSize()) {
        if (Area[i].Top1 == n || Area[i].Top2 == n)
            DeleteArea(i);
        else
            ++i;
    }
    // Segments refer to nodes by index, and nodes after n are about to move down by one. With n =
    // 3, a segment 2-5 becomes 2-4. No end equals n any more, since those segments are gone.
    for (int k = 1; k <= GetAreaSize(); ++k) {
        if (Area[k].Top1 > n)
            --Area[k].Top1;
        if (Area[k].Top2 > n)
            --Area[k].Top2;
    }
    // Done must run while the record still exists; LoadFromFile does the same for the nodes it
    // replaces.
    Node[n].Done();
    Node.erase(Node.begin() + n);
    DoObjectChange(ct_Delete, it_YVNode);
}

// Deletes selected segments, then selected nodes. DeleteNode also takes the segments attached to
// its node, so unselected segments can go as well.
void TPipeLine::DeleteSelect()
{
    SetNeedSave(true);
    // Records before the scan position are unselected already, so going on from there finds
    // the same records as a scan restarted from 1.
    int i = 1;
    while (i <= GetAreaSize()) {
        if (Area[i].select)
            DeleteArea(i);
        else
            ++i;
    }
    i = 1;
    while (i <= GetNodeSize()) {
        if (Node[i].select)
            DeleteNode(i);
        else
            ++i;
    }
}

// ---- Selecting ------------------------------------------------------------------------------------

void TPipeLine::UnSelect()
{
    for (TArea &a : Area)
        a.select = false;
    for (TNode &n : Node)
        n.select = false;
    MarkUnselect();
}

namespace {

// The corners may come in any order, as the frame can be dragged in any direction. Points on the
// border are outside: for corners (10,10) and (50,40), x = 10 fails and x = 11 passes. A frame
// without width or height holds nothing.
bool StrictlyInside(int x, int y, const QPoint &a, const QPoint &b)
{
    return std::min(a.x(), b.x()) < x && x < std::max(a.x(), b.x()) && std::min(a.y(), b.y()) < y &&
           y < std::max(a.y(), b.y());
}

} // namespace

bool TPipeLine::NodeInRamka(int i) const
{
    if (!IsValidNode(i))
        return false;
    return StrictlyInside(Node[i].X, Node[i].Y, MouseXYDwn, MouseXY);
}

// Both ends must lie inside the frame; a segment that merely crosses it does not count.
bool TPipeLine::AreaInRamka(int i) const
{
    if (!IsValidArea(i))
        return false;
    return NodeInRamka(Area[i].Top1) && NodeInRamka(Area[i].Top2);
}

// ---- Hit tests ------------------------------------------------------------------------------------

int TPipeLine::MouseOnNode() const
{
    // Without DrawingSets the size comes from a default-constructed settings object, so the hit
    // test still works.
    const int s = DrawingSets ? DrawingSets->ShUz : TYV_DrawingSets().ShUz;
    const int h = s / 2;
    // Where nodes overlap, the one with the lowest index wins. 0 means no hit, which is free to
    // use because records start at 1.
    for (int i = 1; i <= GetNodeSize(); ++i) {
        const TNode &n = Node[i];
        if (n.etag != activ_etag)
            continue;
        // dx and dy are measured from the corner of a square of side s centred on the node, with 2
        // units of tolerance around it. For s = 10 the mouse hits from X - 7 to X + 7. The 64-bit
        // type keeps the subtraction from overflowing on extreme coordinates.
        const qint64 dx = qint64(MouseXY.x()) - n.X + h;
        const qint64 dy = qint64(MouseXY.y()) - n.Y + h;
        if (dx >= -2 && dx <= s + 2 && dy >= -2 && dy <= s + 2)
            return i;
    }
    return 0;
}

// Walks each candidate segment point by point and returns the first one that passes within w of
// the mouse on both axes, or 0.
int TPipeLine::MouseOnArea() const
{
    const int w = DrawingSets ? DrawingSets->ShUch : TYV_DrawingSets().ShUch;
    const qint64 mx = MouseXY.x();
    const qint64 my = MouseXY.y();
    for (int i = 1; i <= GetAreaSize(); ++i) {
        const TArea &a = Area[i];
        if (!IsValidNode(a.Top1) || !IsValidNode(a.Top2))
            continue;
        const TNode &n1 = Node[a.Top1];
        const TNode &n2 = Node[a.Top2];
        // One end on the active floor is enough, so segments leading to another floor can be hit
        // from either of the two.
        if (n1.etag != activ_etag && n2.etag != activ_etag)
            continue;
        // No visited point can be near the mouse when the segment's box is not.
        if (std::max(n1.X, n2.X) <= mx - w || std::min(n1.X, n2.X) >= mx + w ||
            std::max(n1.Y, n2.Y) <= my - w || std::min(n1.Y, n2.Y) >= my + w)
            continue;
        const qint64 dx = qint64(n2.X) - n1.X;
        const qint64 dy = qint64(n2.Y) - n1.Y;
        const int sx = Sign(dx);
        const int sy = Sign(dy);
        const qint64 ax = std::abs(dx);
        const qint64 ay = std::abs(dy);
        const qint64 m = std::max(ax, ay);
        // An integer line walk: the longer axis steps every time, the shorter one when its sum
        // exceeds m. From (0,0) to (4,2), m is 4 and the points are (0,0), (1,0), (2,1), (3,1),
        // (4,2). The sums start at ax and ay, so the longer axis moves from the first step.
        qint64 ex = ax;
        qint64 ey = ay;
        qint64 x = n1.X;
        qint64 y = n1.Y;
        // The bound is inclusive so that the far end is tested too. For two nodes at the same
        // place m is 0 and just that point is tested.
        for (qint64 k = 0; k <= m; ++k) {
            if (mx - w < x && x < mx + w && my - w < y && y < my + w)
                return i;
            ex += ax;
            ey += ay;
            if (ex > m) {
                ex -= m;
                x += sx;
            }
            if (ey > m) {
                ey -= m;
                y += sy;
            }
        }
    }
    return 0;
}

// The hit tests read MouseXY, so the position asked about is put there for the time of the call
// and the real one restored before returning. A node takes precedence over a segment under the
// same point.
QString TPipeLine::GetHintText(const QPoint &APos)
{
    const QPoint saved = MouseXY;
    MouseXY = APos;
    QString result;
    if (const int node = MouseOnNode(); node > 0)
        result = GetNodeHintText(node);
    else if (const int area = MouseOnArea(); area > 0)
        result = GetAreaHintText(area);
    MouseXY = saved;
    return result;
}

// ---- Moving ---------------------------------------------------------------------------------------

std::vector<int> TPipeLine::MovedNodes() const
{
    // Selected nodes take priority: if there are any, the ends of selected segments are not added.
    // Otherwise those ends are collected.
    std::vector<int> result;
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].select)
            result.push_back(i);
    if (!result.empty())
        return result;
    // Indexed by node number, slot 0 included. It keeps a node shared by two selected segments
    // from entering the list twice.
    std::vector<bool> taken(Node.size(), false);
    for (int i = 1; i <= GetAreaSize(); ++i) {
        if (!Area[i].select)
            continue;
        for (int end : {Area[i].Top1, Area[i].Top2})
            if (IsValidNode(end) && !taken[end]) {
                taken[end] = true;
                result.push_back(end);
            }
    }
    return result;
}

// The result tells whether the mouse has left the press point, not whether anything moved: with
// nothing selected it is still true.
bool TPipeLine::moveAN()
{
    if (MouseXY == MouseXYDwn)
        return false;
    const std::vector<int> moved = MovedNodes();
    if (moved.empty())
        return true;
    // The displacement of the last moved node against where it was before this call.
    const QPoint before(Node[moved.back()].X, Node[moved.back()].Y);
    const QRect plan = GetMaxBitmapRect();
    // The offset covers the whole drag since the press and is added to OldX and OldY. Repeated
    // calls during one drag therefore do not add up.
    QPoint offset = MouseXY - MouseXYDwn;

    // Places the moved nodes; gives the bounds of the snapped positions and the smallest
    // unsnapped coordinates.
    QPoint lowest;
    auto place = [&](const QPoint &AOffset) {
        QRect bounds;
        bool first = true;
        for (int i : moved) {
            TNode &n = Node[i];
            const QPoint u = QPoint(n.OldX, n.OldY) + AOffset;
            // Snapping applies here whatever Fasten says, unlike in AddNode and moveCirc.
            const QPoint p = SnapToGrid(u);
            n.X = p.x();
            n.Y = p.y();
            if (first) {
                // A rectangle built from one point twice has left() equal to right(), so the
                // bounds are true coordinates. A default QRect would pull 0 into them, hence the
                // special first pass.
                bounds = QRect(p, p);
                lowest = u;
            } else {
                bounds = QRect(QPoint(std::min(bounds.left(), p.x()), std::min(bounds.top(), p.y())),
                               QPoint(std::max(bounds.right(), p.x()), std::max(bounds.bottom(), p.y())));
                lowest = QPoint(std::min(lowest.x(), u.x()), std::min(lowest.y(), u.y()));
            }
            first = false;
        }
        return bounds;
    };
    // Whole grid steps, so that the snapped nodes keep their relative places.
    auto steps = [](int AExcess) { return (AExcess + GridStep - 1) / GridStep * GridStep; };

    const QRect bounds = place(offset);
    // A correction rounds the overshoot up to whole grid steps. With a GridStep of 10 and a plan
    // top of 0, an unsnapped y of -14 snaps to -8, which is outside; steps(14) gives 20, y becomes
    // 6 and snaps to 2.
    if (bounds.left() < plan.left() || bounds.right() > plan.right() || bounds.top() < plan.top() ||
        bounds.bottom() > plan.bottom()) {
        // Pass 2 shortens the drag by the overshoot. Snapping truncates toward zero, so at the
        // left and top edges the unsnapped positions are brought to the edge: a node just
        // outside would otherwise snap outside again.
        if (bounds.left() < plan.left())
            offset.rx() += steps(plan.left() - lowest.x());
        else if (bounds.right() > plan.right())
            offset.rx() -= steps(bounds.right() - plan.right());
        // The top is tested before the bottom, as the left is before the right, so a group that
        // overhangs on both sides is corrected at the top.
        if (bounds.top() < plan.top())
            offset.ry() += steps(plan.top() - lowest.y());
        else if (bounds.bottom() > plan.bottom())
            offset.ry() -= steps(bounds.bottom() - plan.bottom());
        place(offset);
    }
    // Labels follow what the last node really moved after snapping and the edge correction, not
    // the mouse. A drag too short to reach the next grid cell leaves them alone.
    const QPoint shift = QPoint(Node[moved.back()].X, Node[moved.back()].Y) - before;
    if (!shift.isNull())
        MarkMoveOwnedBy(shift);
    return true;
}

// Turns the moved nodes around the press point. The angle is the direction from that point to the
// mouse, measured from the x axis, and is applied to the old positions, so repeated calls do not
// add up.
void TPipeLine::moveCirc()
{
    const std::vector<int> moved = MovedNodes();
    const double px = MouseXYDwn.x();
    const double py = MouseXYDwn.y();
    const double a0 = std::atan2(double(MouseXY.y()) - py, double(MouseXY.x()) - px);
    for (int i : moved) {
        TNode &n = Node[i];
        const double ox = n.OldX;
        const double oy = n.OldY;
        // Polar form about the centre. With centre (100,100), a node at (110,100) and the mouse at
        // (100,150), r is 10, the angle a quarter turn, and the node lands on (100,110). With the
        // mouse on the centre, atan2 gives 0 and nothing turns.
        const double r = std::hypot(ox - px, oy - py);
        const double a = std::atan2(oy - py, ox - px) + a0;
        QPoint p(int(Round(r * std::cos(a) + px)), int(Round(r * std::sin(a) + py)));
        if (Fasten)
            p = SnapToGrid(p);
        n.X = p.x();
        n.Y = p.y();
    }
}

// ---- Direction and flags ----------------------------------------------------------------------------

void TPipeLine::ChangeAreaDirection(int AreaIndex)
{
    if (IsValidArea(AreaIndex))
        std::swap(Area[AreaIndex].Top1, Area[AreaIndex].Top2);
}

void TPipeLine::ChangeSelectedAreaDirection()
{
    // Wraps all the reversals into one undo step.
    UndoStartChange(this);
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].select)
            ChangeAreaDirection(i);
    UndoEndChange(false);
}

void TPipeLine::RemoveDashOnSelected()
{
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].select)
            Area[i].IsWidthChecked = true;
}

void TPipeLine::SetDefaultNodeNum()
{
    for (int i = 1; i <= GetNodeSize(); ++i)
        Node[i].number = DefaultNodeNumber();
}

bool TPipeLine::EditObject(TTDItemType AObjectType, int AObjectIndex)
{
    // Without an editor attached no undo step is opened at all.
    if (!OnObjectEdit)
        return false;
    // A refused edit and an editor that fails both roll the step back.
    TUndoChangeScope change(*this, this);
    TTDItemType type = AObjectType;
    // The editor and the change notice receive the narrower type for entrances and exits, so
    // handlers must expect it_YVEnter and it_YVExit besides it_YVNode.
    if (type == it_YVNode && IsValidNode(AObjectIndex)) {
        if (Node[AObjectIndex]._type == ntEnter)
            type = it_YVEnter;
        else if (Node[AObjectIndex]._type == ntExit)
            type = it_YVExit;
    }
    bool changed = false;
    OnObjectEdit(type, AObjectIndex, changed);
    if (changed) {
        // The undo step is closed before the notice goes out, so listeners run outside it.
        change.End();
        DoObjectChange(ct_Change, type);
    }
    return changed;
}

// ---- Calculation point names ------------------------------------------------------------------------

QString TPipeLine::GetNewCalcPointName() const
{
    QSet<QString> names;
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].HasCalcPoint())
            names.insert(Area[i].CalcPoint);
    // Starts just after the number of distinct names and goes up past those taken. Names "1" and
    // "3" give 3, which is taken, so the result is "4"; a lone "7" gives "2". Gaps below the start
    // are not looked for.
    qint64 n = names.size() + 1;
    while (names.contains(QString::number(n)))
        ++n;
    return QString::number(n);
}

// True when the segment's name is unique or it has none. Case is ignored, so "a1" and "A1" clash.
bool TPipeLine::CheckCalcPoint(int AAreaIndex) const
{
    if (!IsValidArea(AAreaIndex) || !Area[AAreaIndex].HasCalcPoint())
        return true;
    const QString &name = Area[AAreaIndex].CalcPoint;
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (i != AAreaIndex && Area[i].CalcPoint.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool TPipeLine::ResetAllCalcPoint()
{
    UndoStartChange(this);
    bool any = false;
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].HasCalcPoint()) {
            Area[i].CalcPoint.clear();
            any = true;
        }
    // The step was opened before it was known whether anything would change; cancelling it avoids
    // an empty entry in the undo list.
    if (!any) {
        UndoCancelChange(false, true);
        return false;
    }
    UndoEndChange(false);
    DoObjectChange(ct_Change, it_YVArea);
    SetNeedSave(true);
    return true;
}

// ---- Node editor data ------------------------------------------------------------------------------

bool TPipeLine::IsSelectedEnterNodesMMEqual() const
{
    // -1 stands for "none met yet" and cannot clash with a group, which LoadFromFile keeps between
    // 0 and 10. With no entrance selected, or one, the answer is true.
    int first = -1;
    for (int i = 1; i <= GetNodeSize(); ++i) {
        const TNode &n = Node[i];
        if (!n.select || n._type != ntEnter)
            continue;
        if (first < 0)
            first = n.MM;
        else if (n.MM != first)
            return false;
    }
    return true;
}

bool TPipeLine::IsSelectedEnterNodesPlChEqual() const
{
    // A separate flag is needed because 0 is a possible area. The values are compared exactly,
    // without a tolerance.
    bool found = false;
    double first = 0;
    for (int i = 1; i <= GetNodeSize(); ++i) {
        const TNode &n = Node[i];
        if (!n.select || n._type != ntEnter)
            continue;
        if (!found) {
            first = n.Plch;
            found = true;
        } else if (n.Plch != first) {
            return false;
        }
    }
    return true;
}

int TPipeLine::GetFirstSelectedEnterNodesMM() const
{
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].select && Node[i]._type == ntEnter)
            return Node[i].MM;
    return -1;
}

// Gives 0 when no entrance is selected, which a caller cannot tell from an area of 0; the group
// counterpart returns -1 instead.
double TPipeLine::GetFirstSelectedEnterNodesPlCh() const
{
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].select && Node[i]._type == ntEnter)
            return Node[i].Plch;
    return 0;
}

// ---- Hint texts ----------------------------------------------------------------------------------

QString TPipeLine::GetNodeHintText(int AIndex)
{
    if (!IsValidNode(AIndex))
        return QString();
    const TNode &n = Node[AIndex];
    QStringList lines;
    lines << QStringLiteral("Узел № ") + GetNodeNumString(AIndex) << GetEtagCaption(n.etag);
    if (n._type == ntEnter) {
        lines << QStringLiteral("Людей: ") + QString::number(n.H)
              << QStringLiteral("Средняя площадь: ") + FloatToStr(n.Plch) << n.GetMMGroupName(0);
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString TPipeLine::GetAreaHintText(int AIndex)
{
    if (!IsValidArea(AIndex))
        return QString();
    const TArea &a = Area[AIndex];
    QStringList lines;
    lines << QStringLiteral("Участок № ") + GetAreaNumString(AIndex) + QStringLiteral(" (") +
                 a.GetAreaType() + QLatin1Char(')');
    const int f1 = NodeEtag(a.Top1);
    const int f2 = NodeEtag(a.Top2);
    if (f1 != f2) {
        // Picks the end away from the active floor. For a segment between floors 1 and 2, the hint
        // on floor 1 speaks of a descent from 2, and on floor 2 of a descent to 1. If neither end
        // is on the active floor, the first end's floor is named.
        const int other = f1 == activ_etag ? f2 : f1;
        const int remaining = f1 == activ_etag ? f1 : f2;
        lines << (other > remaining ? QStringLiteral("Спуск с ") : QStringLiteral("Спуск на ")) +
                     GetEtagCaption(other);
    }
    lines << QStringLiteral("Длина : ") + FloatToStr(a.l) << QStringLiteral("Ширина : ") + FloatToStr(a.Sh);
    lines << (a.HasCalcPoint() ? QStringLiteral("Расчетная точка: ") + a.CalcPoint
                               : QStringLiteral("Расчетная точка: нет"));
    return lines.join(QStringLiteral("\r\n"));
}

// ---- Floors ---------------------------------------------------------------------------------------

void TPipeLine::AddEtag()
{
    if (etag_num >= MaxEtag)
        return;
    SetNeedSave(true);
    ++etag_num;
    EtagList[etag_num] = TEtag{etag_num, DefaultEtagName(etag_num)};
}

// Uses the select flags as deletion marks, so the user's selection is lost. Segments with just one
// end on the floor go too.
void TPipeLine::DeleteEtag(int AEtag)
{
    if (AEtag < 1 || AEtag > etag_num)
        return;
    SetNeedSave(true);
    for (int i = 1; i <= GetNodeSize(); ++i)
        Node[i].select = Node[i].etag == AEtag;
    for (int i = 1; i <= GetAreaSize(); ++i) {
        TArea &a = Area[i];
        a.select = a.etag == AEtag || NodeEtag(a.Top1) == AEtag || NodeEtag(a.Top2) == AEtag;
    }
    DeleteSelect();
    // No node is left on the deleted floor, so moving the higher ones down cannot merge two
    // floors. Deleting floor 2 of 4 turns 3 into 2 and 4 into 3.
    for (int i = 1; i <= GetNodeSize(); ++i)
        if (Node[i].etag > AEtag && Node[i].etag > 1)
            --Node[i].etag;
    for (int i = 1; i <= GetAreaSize(); ++i)
        if (Area[i].etag > AEtag && Area[i].etag > 1)
            --Area[i].etag;
    const int oldCount = etag_num;
    // The per-floor tables follow the same shift. The entries past the new count still hold copies
    // of the last floor and are reset below.
    for (int k = AEtag; k < oldCount; ++k) {
        bt[k] = bt[k + 1];
        btOffsets[k] = btOffsets[k + 1];
        RotationList[k] = RotationList[k + 1];
        EtagList[k] = EtagList[k + 1];
    }
    --etag_num;
    for (int k = etag_num + 1; k <= oldCount; ++k)
        ResetEtagEntry(k, false);
}

// Tells whether a segment stands in the way of moving floor AEtag to place AEtagTag. One with
// exactly one end on the moving floor does; one lying wholly on it travels along.
bool TPipeLine::BlocksEtagMove(const TArea &AArea, int AEtag, int AEtagTag) const
{
    const int a = NodeEtag(AArea.Top1);
    const int b = NodeEtag(AArea.Top2);
    if ((a == AEtag) != (b == AEtag))
        return true;
    // Moving up puts the floor between the target and those above it. In a move from 1 to 3, old
    // floor 3 becomes 2, so a segment 3-4 would pass the moved floor and blocks. The downward case
    // below mirrors this.
    if (AEtagTag > AEtag)
        return (a == AEtagTag && b > AEtagTag) || (b == AEtagTag && a > AEtagTag);
    return (a == AEtagTag && b < AEtagTag) || (b == AEtagTag && a < AEtagTag);
}

bool TPipeLine::MoveEtag(int AEtag, int AEtagTag, bool AOnlyCheck)
{
    if (AEtag < 1 || AEtag > etag_num || AEtagTag < 1 || AEtagTag > etag_num || AEtag == AEtagTag)
        return false;
    // The check reports whether the move would cost any segment, and changes nothing. The real
    // move deletes the blocking segments without asking.
    if (AOnlyCheck) {
        for (int i = 1; i <= GetAreaSize(); ++i)
            if (BlocksEtagMove(Area[i], AEtag, AEtagTag))
                return false;
        return true;
    }
    SetNeedSave(true);
    int i = 1;
    // This must come before the renumbering, because BlocksEtagMove compares the old floor
    // numbers.
    while (i <= GetAreaSize()) {
        if (BlocksEtagMove(Area[i], AEtag, AEtagTag))
            DeleteArea(i);
        else
            ++i;
    }
    // The moved floor takes the target number and those in between close up by one. From 1 to 3: 1
    // becomes 3, 2 becomes 1, 3 becomes 2. From 4 to 2: 4 becomes 2, 2 becomes 3, 3 becomes 4.
    auto renumber = [&](quint8 &f) {
        if (f == AEtag)
            f = static_cast<quint8>(AEtagTag);
        else if (AEtagTag > AEtag && f > AEtag && f <= AEtagTag)
            --f;
        else if (AEtagTag < AEtag && f >= AEtagTag && f < AEtag)
            ++f;
    };
    for (int k = 1; k <= GetNodeSize(); ++k)
        renumber(Node[k].etag);
    for (int k = 1; k <= GetAreaSize(); ++k)
        renumber(Area[k].etag);
    // Rotating the range between the two places gives the tables the same order as renumber gives
    // the floors. Entries A, B, C become B, C, A for a move from 1 to 3.
    auto moveEntry = [&](auto &table) {
        if (AEtagTag > AEtag)
            std::rotate(table.begin() + AEtag, table.begin() + AEtag + 1, table.begin() + AEtagTag + 1);
        else
            std::rotate(table.begin() + AEtagTag, table.begin() + AEtag, table.begin() + AEtag + 1);
    };
    moveEntry(bt);
    moveEntry(btOffsets);
    moveEntry(RotationList);
    moveEntry(EtagList);
    return true;
}

void TPipeLine::ChangeEtag(const TEtag &NewEtag, int Index)
{
    if (Index >= 0 && Index <= MaxEtag)
        EtagList[Index] = NewEtag;
}

void TPipeLine::ResetBackgroundProperties()
{
    btOffsets[activ_etag] = QPoint(0, 0);
    RotationList[activ_etag] = 0;
    FEtagImage.reset();
}

// Clears the image together with its offset and rotation, so that they do not carry over to the
// next image on this floor.
void TPipeLine::RemoveBackground()
{
    bt[activ_etag].reset();
    ResetBackgroundProperties();
}
