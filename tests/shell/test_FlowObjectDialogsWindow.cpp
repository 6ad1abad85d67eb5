// A double click on the plan of the running main window opens the dialog of the object under
// the mouse: the stair dialog on the fire plan, the segment popup on the path network.
#include "ShellFixture.h"
#include "shell/PropsPrompts.h"

#include "plan/u_GraphicXQ.h"
#include "plan/u_XqIsmClasses.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_ModelViewer.h"
#include "shell/ui/props/DlgProps.h"
#include "shell/ui/props/u_StairWayParams.h"
#include "shell/ui/props/u_YV_AreaParam.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

namespace {

// Press, release and the double click as the window system sends them.
void DoubleClickAt(QWidget *w, const QPoint &pos)
{
    // Qt reports in buttons the state after the event, so a release passes NoButton there while
    // the button that caused it is still the left one.
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    // Qt sends the double click in place of the second press, so the sequence has one plain press,
    // two releases and the double click between them. Dropping a release would leave the widget in
    // the middle of a drag.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
}

class TPlanDoubleClick : public TShellTest {
protected:
    void TearDown() override
    {
        // The hook set in the test refers to locals of the test body, which are gone by now. It is
        // dropped before the base teardown so that nothing run there can call it.
        prompts.Run = nullptr;
        TShellTest::TearDown();
    }
    TFMScenario &Project() { return *Window().FireModelScenario(); }
    TModelViewer &Viewer() { return *Window().findChild<TModelViewer *>(QStringLiteral("ModelViewer")); }
};

} // namespace

TEST_F(TPlanDoubleClick, OpensTheStairDialogAndTheSegmentPopup)
{
    Start();
    Window().resize(1200, 900);
    Window().show();
    QApplication::setActiveWindow(&Window());
    QApplication::processEvents();
    TFireModel *base = Project().BaseModel();
    base->CommonOptions()->SetYVModelType(yvISM);
    auto stair = std::make_unique<TStairWay>(0);
    // Objects go around the plan point under the middle of the view.
    const QPoint middle(Viewer().viewport()->width() / 2, Viewer().viewport()->height() / 2);
    QPoint at;
    // The view point is turned into plan coordinates, which come back through the two references
    // into at.
    Viewer().ControlToBitmap(middle.x(), middle.y(), at.rx(), at.ry());
    // Half the size is taken off each side, so the stair is centred on at: with at = (500, 400)
    // the rectangle starts at (470, 385) and is 60 by 30.
    stair->Bounds = QPolygon(QRect(at - QPoint(30, 15), QSize(60, 30)));
    stair->SetPLength(3);
    stair->SetHeight(1.5);
    TStairWay *s = base->Ovindra()->StairList().Add(std::move(stair));

    THollant *net = base->Hollant();
    // Nodes are numbered from 1, and the number is taken before the nodes are added: in an empty
    // network the two become 1 and 2, the ends passed to AddArea.
    const int first = net->GetNodeSize() + 1;
    for (int k = 0; k < 2; ++k) {
        TNode node;
        node.Init();
        node._type = k == 0 ? ntEnter : ntExit;
        node.etag = 1;
        // The nodes lie at x - 100 and x + 100, both 100 below the stair's centre, so the middle
        // of the segment is straight under it and clear of the stair.
        node.X = at.x() - 100 + 200 * k;
        node.Y = at.y() + 100;
        net->Node.push_back(std::move(node));
    }
    net->AddArea(first, first + 1, atHorizontal);
    net->Area.back().l = 10;
    net->Area.back().Sh = 2;
    Project().OnTreeViewUpdate(&Project(), TTDItemTypes());

    Act("act_ViewOvindra")->trigger();
    Actions().UpdateActions();
    QApplication::processEvents();
    QString opened;
    // Runs in place of the stair dialog's modal loop. It notes the title and the slope, then
    // answers Rejected, so the stair must keep its length of 3.
    prompts.Run = RunProps([&](QDialog &, TPropsFormBase &AForm) {
        if (auto *f = dynamic_cast<TfrmStairWayParams *>(&AForm))
            opened = f->windowTitle() + QStringLiteral(" ") + f->ceSlope->text();
        return int(QDialog::Rejected);
    });
    ASSERT_EQ(Project().ActiveModel(), base);
    ASSERT_EQ(base->DrawType(), dtOvindra);
    DoubleClickAt(Viewer().viewport(), middle);
    // Length 3 and height 1.5 give atan(1.5 / 3), about 26.57 degrees. Comparing the beginning
    // leaves the digits after 26 open.
    EXPECT_TRUE(opened.startsWith(QStringLiteral("Лестница 26"))) << opened.toStdString();
    EXPECT_EQ(s->PLength(), 3);

    // The network is shown under the flow evacuation model.
    base->CommonOptions()->SetYVModelType(yvHollant);
    Act("act_ViewHollant")->trigger();
    Actions().UpdateActions();
    QApplication::processEvents();
    opened.clear();
    // Must be queued before the double click: the popup's modal loop holds that call until the
    // popup closes, and the timer fires inside the loop. With no such popup, opened stays empty
    // and the check below fails.
    QTimer::singleShot(0, [&] {
        if (auto *popup = qobject_cast<TFpar *>(QApplication::activeModalWidget())) {
            opened = popup->windowTitle();
            popup->reject();
        }
    });
    ASSERT_EQ(base->DrawType(), dtHollant);
    DoubleClickAt(Viewer().viewport(), middle + QPoint(0, 100));
    EXPECT_TRUE(opened.startsWith(QStringLiteral("Участок №"))) << opened.toStdString();
    EXPECT_EQ(net->Area.back().l, 10);
}
