// The background picture edit window drops the clicks and keys queued while the outside editor
// had the screen, once the picture has been taken back.
#include "common/HostServicesScope.h"
#include "common/RecordingPrompts.h"
#include "plan/u_BackImageList.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/ui/u_BackImageEditForm.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

// The plan window behind the edit window: notes every event it is given.
class TPlanStandIn : public QWidget {
public:
    QList<QEvent::Type> Seen;

protected:
    bool event(QEvent *AEvent) override
    {
        // Noted before the base class handles it, so an event counts as seen whether or not the
        // widget accepts it.
        Seen << AEvent->type();
        return QWidget::event(AEvent);
    }
};

// An event type of the test's own that is not input. Its arrival shows that the queue was not
// simply emptied.
const QEvent::Type RepaintLater = static_cast<QEvent::Type>(QEvent::User + 11);

} // namespace

TEST(BackImageEditInput, InputQueuedDuringTheEditIsDroppedOtherEventsStay)
{
    QTemporaryDir dir;
    auto project = std::make_unique<TFMScenario>(nullptr, dir.path());
    project->New();
    QImage picture(8, 6, QImage::Format_ARGB32);
    picture.fill(qRgb(255, 0, 0));
    project->BackImages()->SetImage(0, picture);

    TPlanStandIn plan;
    plan.setMouseTracking(true);
    plan.show();
    // Lets the events caused by showing the window arrive, then forgets them, so Seen covers only
    // what follows.
    QApplication::processEvents();
    plan.Seen.clear();

    QString edited;
    THostServicesScope host;
    // Plays the desktop: reports the file as opened and keeps its path, which the handler below
    // needs to write the changed picture back.
    HostServices().OpenWithDesktop = [&](const QUrl &AUrl) {
        edited = AUrl.toLocalFile();
        return true;
    };
    TRecordingPrompts prompts;
    // Plays the user while the edit window is running: starts the edit, changes the file, then
    // leaves input waiting for the plan window.
    prompts.OnRun<TBackImageEditForm>([&](TBackImageEditForm &AForm) {
        AForm.EditButton()->click();
        // The user paints in the outside editor and clicks around; the clicks queue up here.
        QImage blue(12, 9, QImage::Format_ARGB32);
        // 12 by 9 instead of 8 by 6, so the size alone tells later whether the new picture was
        // taken.
        blue.fill(qRgb(0, 0, 255));
        EXPECT_TRUE(blue.save(edited, "BMP"));
        QFile file(edited);
        file.open(QIODevice::ReadWrite);
        // Moves the file's time three seconds ahead, so it differs from the earlier one even where
        // file times are coarse. Qt needs the file open for this.
        file.setFileTime(QDateTime::currentDateTime().addSecs(3), QFileDevice::FileModificationTime);
        const QPointF at(3, 3);
        // postEvent() only queues the event and takes ownership of it, hence the plain new;
        // sendEvent() would deliver it at once.
        for (QEvent::Type t :
             {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick})
            QCoreApplication::postEvent(
                &plan, new QMouseEvent(t, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(
            &plan, new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        QCoreApplication::postEvent(&plan, new QWheelEvent(at, at, QPoint(), QPoint(0, -120), Qt::NoButton,
                                                           Qt::NoModifier, Qt::NoScrollPhase, false));
        QCoreApplication::postEvent(&plan, new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
        QCoreApplication::postEvent(&plan, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier));
        QCoreApplication::postEvent(&plan, new QEvent(RepaintLater));
        return int(QDialog::Accepted);
    });
    TBackImageEditForm::Execute(nullptr, project->BaseModel(), -1);
    // Delivers whatever is still queued. Without this the plan would have received nothing yet,
    // and the checks for absent input would prove nothing.
    QApplication::processEvents();

    EXPECT_EQ(project->BackImages()->GetImage(0)->size(), QSize(12, 9)) << "the picture is taken first";
    // The temporary file handed to the editor is gone once the window has finished.
    EXPECT_FALSE(QFileInfo::exists(edited));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseMove, QEvent::Wheel, QEvent::KeyPress, QEvent::KeyRelease})
        EXPECT_FALSE(plan.Seen.contains(t)) << int(t);
    EXPECT_TRUE(plan.Seen.contains(RepaintLater));
}
