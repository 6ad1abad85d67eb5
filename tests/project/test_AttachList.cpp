// Attachments: unique stored names, the embeddable types, change detection by the stored file's
// time, copies, moves, the desktop opener and the description element.
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "common/HostServicesScope.h"
#include "project/u_AttachList.h"
#include "project/u_AttachListXml.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Creates missing folders and overwrites an existing file, so asking for the same source again
// just rewrites it. Returning the name lets a call stand as an argument.
QString WriteFile(const QString &AFileName, const QByteArray &AData)
{
    QDir().mkpath(QFileInfo(AFileName).path());
    QFile file(AFileName);
    file.open(QIODevice::WriteOnly);
    file.write(AData);
    return AFileName;
}

// Sources are written under src/ and the list stores into Attachments/, both inside Dir. The two
// never share a path, so a number added to a stored name comes from the list's own files.
class TAttachListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Built here rather than in a member initialiser, so that the temporary folder has been
        // checked before its path is used.
        List = std::make_unique<TAttachList>(Dir.filePath(QStringLiteral("Attachments")));
    }
    THostServicesScope Host;

    QString Source(const QString &AName, const QByteArray &AData = "data")
    {
        return WriteFile(Dir.filePath(QStringLiteral("src/") + AName), AData);
    }

    QTemporaryDir Dir;
    std::unique_ptr<TAttachList> List;
};

} // namespace

TEST_F(TAttachListTest, AddingAFileTwiceGivesUniqueStoredNames)
{
    TAttachItem *first = List->AddFromFile(Source(QStringLiteral("a.pdf")));
    TAttachItem *second = List->AddFromFile(Source(QStringLiteral("a.pdf")));
    TAttachItem *third = List->AddFromFile(Source(QStringLiteral("a.pdf")));
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->FileName(), QStringLiteral("a.pdf"));
    EXPECT_EQ(second->FileName(), QStringLiteral("a_0.pdf"));
    EXPECT_EQ(third->FileName(), QStringLiteral("a_1.pdf"));
    // Name stays "a" although the stored file is a_0.pdf: it follows the source file. AddAs below
    // differs, as its source is the stored file and both names become a_2.
    EXPECT_EQ(second->Name(), QStringLiteral("a"));
    EXPECT_EQ(second->AttachType(), attNone);
    EXPECT_EQ(second->FileExt(), QStringLiteral("PDF"));
    EXPECT_TRUE(QFileInfo(List->GetFileName(second)).isFile());
    EXPECT_TRUE(List->IsChanged());

    // A missing file and an empty name give a null result and add no item, so the count stays at
    // 3.
    EXPECT_EQ(List->AddFromFile(Dir.filePath(QStringLiteral("missing.txt"))), nullptr);
    EXPECT_EQ(List->AddFromFile(QString()), nullptr);
    EXPECT_EQ(List->Count(), 3);

    // A copy takes the full name and type, and the copy's own name.
    first->SetFullName(QStringLiteral("Схема"));
    first->SetAttachType(attApp2);
    TAttachItem *copy = List->AddAs(first);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->FileName(), QStringLiteral("a_2.pdf"));
    EXPECT_EQ(copy->Name(), QStringLiteral("a_2"));
    EXPECT_EQ(copy->FullName(), QStringLiteral("Схема"));
    EXPECT_EQ(copy->AttachType(), attApp2);
}

TEST(UniqueAttachFileName, NumbersFromZeroKeepingTheExtension)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("plan.png"));
    // A free name comes back unchanged. Numbers are found by looking at the disk, so the test has
    // to create each file before asking for the next name.
    EXPECT_EQ(UniqueAttachFileName(name), name);
    WriteFile(name, "x");
    EXPECT_EQ(UniqueAttachFileName(name), dir.filePath(QStringLiteral("plan_0.png")));
    WriteFile(dir.filePath(QStringLiteral("plan_0.png")), "x");
    EXPECT_EQ(UniqueAttachFileName(name), dir.filePath(QStringLiteral("plan_1.png")));
    // Without an extension the number simply goes to the end of the name.
    WriteFile(dir.filePath(QStringLiteral("notes")), "x");
    EXPECT_EQ(UniqueAttachFileName(dir.filePath(QStringLiteral("notes"))),
              dir.filePath(QStringLiteral("notes_0")));
}

TEST(IsEmbeddableExt, KnowsTheFifteenTypesInAnyCase)
{
    for (const char *ext : {"wmf", "emf", "ico", "tiff", "tif", "png", "gif", "jpeg", "jpg", "bmp", "doc",
                            "docx", "rtf", "txt", "xls", "xlsx"})
        EXPECT_TRUE(IsEmbeddableExt(QStringLiteral("/d/a.") + QLatin1String(ext))) << ext;
    EXPECT_TRUE(IsEmbeddableExt(QStringLiteral("A.XLSX")));
    // What counts is the text after the last dot: "a.png.zip" is a zip, and "png" alone has no
    // extension at all.
    for (const char *name : {"a.pdf", "a", "a.", "a.png.zip", "png", "a.xlsm"})
        EXPECT_FALSE(IsEmbeddableExt(QLatin1String(name))) << name;
    EXPECT_EQ(AttachTypeName(attNone), QStringLiteral("Прочее"));
    EXPECT_EQ(AttachTypeName(attApp1), QStringLiteral("Приложение 1"));
    EXPECT_EQ(AttachTypeName(attApp2), QStringLiteral("Приложение 2"));
    // A value outside the enumeration gives an empty string.
    EXPECT_EQ(AttachTypeName(TAttachType(7)), QString());
}

TEST_F(TAttachListTest, AnOpenedItemWhoseFileWasSavedCountsAsChanged)
{
    TAttachItem *opened = List->AddFromFile(Source(QStringLiteral("a.docx")));
    TAttachItem *untouched = List->AddFromFile(Source(QStringLiteral("b.txt")));
    // Adding files marks the list as changed; this clears the mark, so what follows shows the
    // effect of opening alone.
    List->Saved();
    EXPECT_FALSE(List->IsChanged());

    QStringList started;
    // Stands in for the desktop and records the path, so no program is started. It refers to the
    // local list "started" and must not be called after this test's body ends.
    HostServices().OpenWithDesktop = [&](const QUrl &AUrl) {
        started << AUrl.toLocalFile();
        return true;
    };
    ASSERT_TRUE(List->Open(opened));
    EXPECT_EQ(started, QStringList{List->GetFileName(opened)});
    EXPECT_FALSE(List->IsChanged()); // opened, not yet saved by the program

    // The outside program saves the file: its modification time moves on.
    QFile file(List->GetFileName(opened));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // QFile can set times only while the file is open. Five seconds ahead makes the new time
    // differ from the recorded one even where the file system stores times coarsely.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    // A file never opened for editing does not count, whatever its time.
    QFile other(List->GetFileName(untouched));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        other.setFileTime(QDateTime::currentDateTime().addSecs(9), QFileDevice::FileModificationTime));
    other.close();
    EXPECT_TRUE(List->IsChanged());
    EXPECT_TRUE(opened->Changed());
    EXPECT_FALSE(untouched->Changed());
    // Saving takes the current file time as the new reference: the file is still dated five
    // seconds ahead, but no longer counts as changed.
    List->Saved();
    EXPECT_FALSE(List->IsChanged());

    // A missing stored file is neither opened nor handed to the desktop.
    QFile::remove(List->GetFileName(untouched));
    started.clear();
    EXPECT_FALSE(List->Open(untouched));
    EXPECT_TRUE(started.isEmpty());
    // A refusal of the desktop is reported.
    HostServices().OpenWithDesktop = [](const QUrl &) { return false; };
    // The handler's false comes back as the result of Open, although the stored file exists.
    EXPECT_FALSE(List->Open(opened));
}

TEST_F(TAttachListTest, SwapDeleteCopyAndLoopByType)
{
    TAttachItem *a = List->AddFromFile(Source(QStringLiteral("a.png"), "A"));
    TAttachItem *b = List->AddFromFile(Source(QStringLiteral("b.pdf"), "B"));
    TAttachItem *c = List->AddFromFile(Source(QStringLiteral("c.doc"), "C"));
    a->SetAttachType(attApp1);
    c->SetAttachType(attApp1);
    List->Saved();

    // Swap exchanges what the two items hold, not their places: the pointer a now describes b.pdf,
    // and b has taken over a.png with its type. Pointers kept across a swap therefore describe the
    // other attachment.
    List->Swap(a, b);
    EXPECT_EQ(a->FileName(), QStringLiteral("b.pdf"));
    EXPECT_EQ(b->FileName(), QStringLiteral("a.png"));
    EXPECT_EQ(b->AttachType(), attApp1);
    EXPECT_TRUE(a->Changed() && b->Changed());
    EXPECT_TRUE(List->IsChanged());

    EXPECT_TRUE(List->IsEmpty(attApp1)); // true when one exists
    EXPECT_FALSE(List->IsEmpty(attApp2));
    QStringList app1;
    // Items come in list order. After the swap the second item is a.png and the third c.doc; the
    // first, now b.pdf, has another type and is skipped.
    List->Loop(attApp1, [&](TAttachItem *AItem, bool &) { app1 << AItem->FileName(); });
    EXPECT_EQ(app1, (QStringList{QStringLiteral("a.png"), QStringLiteral("c.doc")}));
    QStringList first;
    // Two items match, but setting AStop ends the loop after the first.
    List->Loop(attApp1, [&](TAttachItem *AItem, bool &AStop) {
        first << AItem->FileName();
        AStop = true;
    });
    EXPECT_EQ(first.size(), 1);

    const QString target = Dir.filePath(QStringLiteral("pkg/Attachments"));
    // Neither pkg nor its subfolder exists yet, so CopyTo has to create the path.
    EXPECT_TRUE(List->CopyTo(target));
    QStringList copied = QDir(target).entryList(QDir::Files);
    copied.sort();
    EXPECT_EQ(copied,
              (QStringList{QStringLiteral("a.png"), QStringLiteral("b.pdf"), QStringLiteral("c.doc")}));

    // The path is fetched before Delete takes the item off the list; afterwards the test uses this
    // string and leaves c alone.
    const QString stored = List->GetFileName(c);
    // Clears the change left by the swap, so that IsChanged further down proves the effect of
    // Delete.
    List->Saved();
    EXPECT_TRUE(List->Delete(c));
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_EQ(List->Count(), 2);
    EXPECT_TRUE(List->IsChanged());
    // A stored file gone missing stops the copy of the whole list.
    QFile::remove(List->GetFileName(a));
    EXPECT_FALSE(List->CopyTo(Dir.filePath(QStringLiteral("pkg2"))));
}

TEST_F(TAttachListTest, TheDescriptionElementKeepsOnlyBareFileNames)
{
    TAttachItem *a = List->AddFromFile(Source(QStringLiteral("a.png")));
    a->SetFullName(QStringLiteral("План этажа"));
    a->SetAttachType(attApp2);
    List->AddFromFile(Source(QStringLiteral("b.pdf")));
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("FireModel");
    WriteAttachListNode(root, *List);
    const pugi::xml_node element = XmlChild(root, "AttachList");
    ASSERT_TRUE(element);
    EXPECT_EQ(XmlElementCount(element), 2);
    EXPECT_FALSE(element.last_child().attribute("FullName")); // only when not empty

    // A second list over the same folder, filled from the element alone. Reading does not mark it
    // as changed, since it then matches what was saved.
    TAttachList read(Dir.filePath(QStringLiteral("Attachments")));
    TXmlReadContext context;
    ReadAttachListNode(element, read, context);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.Item(0)->FullName(), QStringLiteral("План этажа"));
    EXPECT_EQ(read.Item(0)->AttachType(), attApp2);
    EXPECT_EQ(read.Item(1)->FileName(), QStringLiteral("b.pdf"));
    EXPECT_FALSE(read.IsChanged());

    // The first two names carry a path, one in each slash style, and the first also has an unknown
    // type.
    pugi::xml_document hostile;
    XmlParseDocument(hostile, QByteArray(R"(<AttachList>
        <AttachItem Name="x" FileName="../../etc/passwd" AttachType="9"/>
        <AttachItem Name="y" FileName="C:\Windows\win.ini"/>
        <AttachItem Name="z" FileName="ok.txt" AttachType="1"/></AttachList>)"));
    ReadAttachListNode(hostile.document_element(), read, context);
    // Reading replaces the earlier contents: 3 items, not 2 + 3. An item with a refused name stays
    // in the list with an empty FileName, and type 9 falls back to attNone.
    ASSERT_EQ(read.Count(), 3);
    EXPECT_EQ(read.Item(0)->FileName(), QString());
    EXPECT_EQ(read.Item(0)->AttachType(), attNone);
    EXPECT_EQ(read.Item(1)->FileName(), QString());
    EXPECT_EQ(read.Item(2)->FileName(), QStringLiteral("ok.txt"));
    EXPECT_EQ(read.Item(2)->AttachType(), attApp1);
    EXPECT_FALSE(context.Messages.isEmpty());
    // An item without a file name has no path either. Joining the empty name to the folder would
    // yield the attachments folder itself, and opening or deleting the item would then act on
    // that.
    EXPECT_EQ(read.GetFileName(read.Item(0)), QString());

    // Nothing is written for an empty list.
    TAttachList empty(Dir.path());
    pugi::xml_document none;
    WriteAttachListNode(none.append_child("FireModel"), empty);
    EXPECT_FALSE(XmlChild(none.document_element(), "AttachList"));
}
