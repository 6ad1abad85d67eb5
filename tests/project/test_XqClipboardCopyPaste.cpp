// The fire-plan copy buffer through the system clipboard: copying replaces the clipboard's text
// with the buffer's document, pasting fills a buffer from it.
#include "base/u_Errors.h"
#include "plan/GraphicXQTestUtils.h"
#include "plan/u_GraphicCopy.h"
#include "project/u_XqClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

QClipboard &SystemClipboard()
{
    return *QGuiApplication::clipboard();
}

void AddCopiedDoor(TGraphicCopy &ABuffer, const QPolygon &AOutline)
{
    auto door = std::make_unique<TGraphicDoor>(ptDoor);
    door->Bounds = AOutline;
    ABuffer.Doors().Add(std::move(door));
}

} // namespace

TEST(XqClipboard, CopySelectedToClipboardReplacesTheClipboardsTextWithTheBuffersDocument)
{
    EXPECT_FALSE(CopySelectedToClipboard(nullptr));
    SystemClipboard().setText(QStringLiteral("до копирования"));
    ASSERT_EQ(SystemClipboard().text(), QStringLiteral("до копирования")) << "the platform keeps a clipboard";

    TGraphicCopy buffer;
    AddCopiedDoor(buffer, RectOutline(10, 20, 30, 4));
    buffer.SetBoundsRect(QRect(5, 6, 40, 30));
    ASSERT_TRUE(CopySelectedToClipboard(&buffer));
    const QString text = SystemClipboard().text();
    EXPECT_TRUE(text.contains(QStringLiteral("<SelectedXQClipboardCopy>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<BoundsRect>"))) << text.toStdString();

    // The text read back gives the door and the bounds.
    TPlanFixture target;
    TGraphicCopy back;
    QRect bounds;
    TXqClipboardLists lists = ClipboardLists(back, bounds);
    ASSERT_TRUE(XqClipboardFromText(target.Plan.get(), text, lists));
    ASSERT_EQ(back.Doors().Count(), 1);
    EXPECT_EQ(back.Doors()[0]->Bounds, RectOutline(10, 20, 30, 4));
    EXPECT_EQ(bounds, QRect(5, 6, 40, 30));
}

TEST(XqClipboard, PasteFromClipboardFillsTheBufferFromTheClipboardsDocument)
{
    TPlanFixture target;
    EXPECT_FALSE(PasteFromClipboard(target.Plan.get(), nullptr));

    TGraphicCopy source;
    AddCopiedDoor(source, RectOutline(100, 50, 20, 6));
    AddCopiedDoor(source, RectOutline(200, 50, 20, 6));
    source.SetBoundsRect(QRect(100, 50, 121, 7));
    ASSERT_TRUE(CopySelectedToClipboard(&source));

    TGraphicCopy buffer;
    AddCopiedDoor(buffer, RectOutline(1, 1, 5, 5)); // emptied first
    ASSERT_TRUE(PasteFromClipboard(target.Plan.get(), &buffer));
    ASSERT_EQ(buffer.Doors().Count(), 2);
    EXPECT_EQ(buffer.Doors()[0]->Bounds, RectOutline(100, 50, 20, 6));
    EXPECT_EQ(buffer.Doors()[1]->Bounds, RectOutline(200, 50, 20, 6));
    EXPECT_EQ(buffer.BoundsRect(), QRect(100, 50, 121, 7));

    // Ordinary text, and our document without objects: nothing pasted, the buffer empty.
    for (const QString &text :
         {QStringLiteral("Просто текст"), QStringLiteral("<SelectedXQClipboardCopy/>")}) {
        SystemClipboard().setText(text);
        EXPECT_FALSE(PasteFromClipboard(target.Plan.get(), &buffer)) << text.toStdString();
        EXPECT_TRUE(buffer.IsEmpty()) << text.toStdString();
    }
    // A text that names the document but is none reaches the parser, whose error the caller gets.
    SystemClipboard().setText(QStringLiteral("SelectedXQClipboardCopy <"));
    EXPECT_THROW(PasteFromClipboard(target.Plan.get(), &buffer), EQvError);
}
