// The whole project description: a project with scenarios written and read back, older
// one-model documents, the stamps and the forced flow model kind.
#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_AttachList.h"
#include "project/u_AttachListXml.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// Two projects meet through one file: a test fills Source, saves it to FileName, loads that file
// into Target and compares the two, or writes the file text by hand and only loads it. GoogleTest
// builds a new fixture for each test, so the folder, both projects and Messages start afresh.
// Object pointers taken from a project are borrowed and stay valid only while that project keeps
// the object.
class TProjectXmlTest : public ::testing::Test {
protected:
    TProjectXmlTest()
    {
        Source = std::make_unique<TFMScenario>(nullptr, Dir.path());
        // New() alone gives a project that can be saved: one floor, the initial data at index -1
        // and the base model at index 0.
        Source->New();
        Target = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Target->Clear(false);
    }

    // The returned room is borrowed from the model's list. Call this before AddNewModel when
    // scenarios should hold the room too, since they take their rooms from the project as it is at
    // that moment.
    TGraphicRoom *AddRoom(TFireModel *AModel, const QRect &ARect, const QString &AName)
    {
        auto newRoom = std::make_unique<TGraphicRoom>(0);
        newRoom->Bounds = QPolygon(ARect);
        newRoom->Height = 3;
        newRoom->SetName(AName);
        // The move leaves newRoom null, so the change notice below has to use the pointer that Add
        // returns. The notice comes after the insertion, when the list already holds the room.
        auto *room = AModel->Ovindra()->Rooms.Add(std::move(newRoom));
        AModel->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, room);
        return room;
    }

    // The same file serves both steps, so FileText() called afterwards shows exactly the text
    // Target was read from.
    void SaveAndLoad()
    {
        SaveFMScenarioXml(Source.get(), FileName);
        LoadFMScenarioXml(Target.get(), FileName, &Messages);
    }

    // A file that can't be opened gives an empty array, not a failure. A check that some text is
    // absent therefore means something only beside one that needs real content.
    QByteArray FileText()
    {
        QFile file(FileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // ASSERT_TRUE needs a void function, and on failure it leaves this helper, not the calling
    // test. The file closes when the QFile goes out of scope, so the loader sees the whole text,
    // and WriteOnly truncates, so repeated calls replace the content.
    void WriteFile(const QByteArray &AText)
    {
        QFile file(FileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
    }

    // Declared before FileName, whose initialiser calls it, and before both projects. Members are
    // destroyed in reverse order, so the projects are gone before the folder is deleted.
    QTemporaryDir Dir;
    QString FileName = Dir.filePath(QStringLiteral("fireModel.xml"));
    std::unique_ptr<TFMScenario> Source;
    std::unique_ptr<TFMScenario> Target;
    QStringList Messages;
};

} // namespace

TEST_F(TProjectXmlTest, ProjectWithTwoScenariosKeepsEveryObjectAndId)
{
    // The rooms and the network go into the base model before the scenarios are added; the
    // scenario's Rooms.GetItem(0) below relies on having been given a copy.
    TFireModel *base = Source->FetchBaseModel();
    Source->FloorList()->Add(std::make_unique<TFloor>());
    Source->FloorList()->GetItem(1)->SetName(QStringLiteral("Подвал"));
    TGraphicRoom *hall = AddRoom(base, QRect(0, 0, 200, 100), QStringLiteral("Зал"));
    AddRoom(base, QRect(200, 0, 100, 100), QString());
    THollant *net = base->Hollant();
    // AddNode places the node at MouseXY, so the position must be set before each call.
    net->MouseXY = QPoint(100, 100);
    net->AddNode(ntEnter);
    net->MouseXY = QPoint(300, 100);
    net->AddNode(ntExit);
    // Nodes and segments are numbered from 1: this joins the first and second node, and the result
    // is Area[1].
    net->AddArea(1, 2, atHorizontal);
    net->Area[1].l = 14.5;
    // Scenarios get their IDs as the add-scenario command gives them.
    for (int i = 0; i < 2; ++i)
        Source->AddNewModel(0, false, -1, -1)->SetID(Source->ModelList()->AddID(0));
    // Index -1 is the initial data, 0 the base model and 1 and 2 the scenarios, so this is the
    // last one added.
    TFireModel *second = Source->GetModel(2);
    second->SetName(QStringLiteral("Сценарий Б"));
    second->SetDescription(QStringLiteral("Дверь закрыта"));
    // Differs from the height of 3 that AddRoom gives, so the later check shows the scenario's own
    // value was stored and not the base model's.
    second->Ovindra()->Rooms.GetItem(0)->Height = 4.5;
    ASSERT_EQ(Source->Count(), 3);

    SaveAndLoad();
    EXPECT_TRUE(Messages.isEmpty());
    const QByteArray text = FileText();
    // Four elements for a Count() of 3, because the initial data at -1 is written as well but not
    // counted.
    EXPECT_EQ(text.count("<FireModel Index="), 4);
    EXPECT_TRUE(text.contains("<AboutThisFile Version=\"3\""));

    ASSERT_EQ(Target->Count(), 3);
    EXPECT_EQ(Target->FloorList()->Count(), 2);
    EXPECT_EQ(Target->FloorList()->GetItem(1)->Name(), QStringLiteral("Подвал"));
    // Starts at -1 to take in the initial data.
    for (int i = -1; i < 3; ++i) {
        TFireModel *from = Source->GetModel(i);
        TFireModel *to = Target->GetModel(i);
        ASSERT_NE(to, nullptr) << i;
        EXPECT_EQ(to->ID(), from->ID()) << i;
        EXPECT_EQ(to->ModelType, from->ModelType) << i;
        // The inner loop indexes both lists up to the source's count, so a shorter target list
        // must stop the test here.
        ASSERT_EQ(to->Ovindra()->Rooms.Count(), from->Ovindra()->Rooms.Count()) << i;
        for (int r = 0; r < from->Ovindra()->Rooms.Count(); ++r) {
            EXPECT_EQ(to->Ovindra()->Rooms[r]->ID(), from->Ovindra()->Rooms[r]->ID());
            EXPECT_EQ(to->Ovindra()->Rooms[r]->Height, from->Ovindra()->Rooms[r]->Height);
            EXPECT_EQ(to->Ovindra()->Rooms[r]->Bounds, from->Ovindra()->Rooms[r]->Bounds);
        }
        EXPECT_EQ(to->Hollant()->GetAreaSize(), from->Hollant()->GetAreaSize()) << i;
        // One floor comes from New() and one was added above. The network of each variant is
        // expected to count the same two, even where no node was placed by hand.
        EXPECT_EQ(to->Hollant()->etag_num, 2) << i;
    }
    TFireModel *readBase = Target->FetchBaseModel();
    EXPECT_EQ(readBase->Ovindra()->Rooms[0]->Name(), hall->Name());
    EXPECT_EQ(readBase->Hollant()->Area[1].l, 14.5);
    EXPECT_EQ(Target->GetModel(2)->Name(), QStringLiteral("Сценарий Б"));
    EXPECT_EQ(Target->GetModel(2)->Description(), QStringLiteral("Дверь закрыта"));
    EXPECT_EQ(Target->GetModel(2)->Ovindra()->Rooms[0]->Height, 4.5);
    // The scenario's room is still the base room's counterpart.
    EXPECT_EQ(Target->GetModel(2)->ScenarioMapping()->GetObject(readBase->Ovindra()->Rooms[0]->ID()),
              Target->GetModel(2)->Ovindra()->Rooms[0]);
    // Fresh model IDs continue after the ones read.
    EXPECT_GT(Target->ModelList()->CurrentID(), Source->GetModel(2)->ID());
}

TEST_F(TProjectXmlTest, BaseOnlyProjectWritesTwoModelsAndNoAttachments)
{
    SaveFMScenarioXml(Source.get(), FileName);
    const QByteArray text = FileText();
    EXPECT_TRUE(text.contains("<FireModel Index=\"0\""));
    EXPECT_TRUE(text.contains("<FireModel Index=\"1\""));
    // Index 0 and 1 are the initial data and the base model, so the absence of index 2 shows that
    // nothing follows them.
    EXPECT_FALSE(text.contains("<FireModel Index=\"2\""));
    EXPECT_FALSE(text.contains("AttachList"));
    // The patterns include the bracket to match the start of an element and not a longer name. The
    // trailing space in the next two asks for an element that carries attributes.
    EXPECT_TRUE(text.contains("<GlobalState>"));
    EXPECT_TRUE(text.contains("<RoomParams "));
    EXPECT_TRUE(text.contains("<YVParams "));
    EXPECT_FALSE(text.contains("<ISMParams"));
}

TEST_F(TProjectXmlTest, StoredIndividualFlowKindStillGivesTheFlowModel)
{
    // The kind set here must not survive the trip: Target ends with yvHollant. The scaling option
    // beside it must come back as stored, which shows that the options as a whole were read and
    // only the kind was overridden.
    Source->CommonFMOptions()->SetYVModelType(yvISM);
    Source->CommonFMOptions()->CommonXQOptions()->SetScalingOption(soFromCenterPoint);
    SaveAndLoad();
    EXPECT_TRUE(FileText().contains("<ISM>"));
    EXPECT_EQ(Target->CommonFMOptions()->YVModelType(), yvHollant);
    EXPECT_EQ(Target->CommonFMOptions()->CommonXQOptions()->ScalingOption(), soFromCenterPoint);
}

TEST_F(TProjectXmlTest, SingleModelDocumentReadsAsInitialDataAndBaseCopy)
{
    TFireModel *base = Source->FetchBaseModel();
    AddRoom(base, QRect(0, 0, 50, 50), QStringLiteral("Одна"));
    // Writes one model without the project-level parts, hence no floor list and no common options
    // in the text.
    SaveFireModelXml(base, FileName);
    const QByteArray text = FileText();
    EXPECT_FALSE(text.contains("FloorList"));
    EXPECT_FALSE(text.contains("CommonFMOptions"));

    LoadFMScenarioXml(Target.get(), FileName);
    // The one model fills two places: the initial data at -1, which Count() leaves out, and the
    // base model at 0. Each gets its own room list with the one room.
    ASSERT_EQ(Target->Count(), 1);
    EXPECT_EQ(Target->GetModel(-1)->Ovindra()->Rooms.Count(), 1);
    EXPECT_EQ(Target->FetchBaseModel()->Ovindra()->Rooms.Count(), 1);
    EXPECT_EQ(Target->FetchBaseModel()->Ovindra()->Rooms[0]->Name(), QStringLiteral("Одна"));
    EXPECT_EQ(Target->FetchBaseModel()->ModelType, mtBase);

    // And back into a single model.
    TFireModel *model = Target->FetchBaseModel();
    // The model still holds the room from the project load. Clearing it first makes the single
    // room counted below come from LoadFireModelXml.
    model->Clear();
    LoadFireModelXml(model, FileName);
    EXPECT_EQ(model->Ovindra()->Rooms.Count(), 1);
}

TEST_F(TProjectXmlTest, OlderDocumentWithFloorsInsidePlanAndHostileNames)
{
    // The floors sit inside the first variant's plan and not at project level, and the variants
    // carry no Index. ModelType 0, 1 and 2 become the initial data, the base model and a scenario,
    // which makes Count() 2.
    WriteFile(R"(<?xml version="1.0" encoding="utf-8"?>
<FireModel>
  <FireModel><ModelInfo ModelType="0"/>
    <Ovindra>
      <FloorList><Floor Name="Первый" FileName="../../../home/user/.ssh/id_rsa"/><Floor/></FloorList>
      <RoomList><Room Floor="1" IsIncludeToCalc="0"><Bounds><Point X="1" Y="1"/><Point X="1" Y="1"/><Point X="9" Y="1"/><Point X="9" Y="9"/></Bounds></Room></RoomList>
      <PersonList><Person X="5" Y="6"/></PersonList>
    </Ovindra>
  </FireModel>
  <FireModel><ModelInfo ModelType="1" ID="77"/></FireModel>
  <FireModel><ModelInfo ModelType="2" ID="77"/></FireModel>
</FireModel>)");
    LoadFMScenarioXml(Target.get(), FileName, &Messages);
    ASSERT_EQ(Target->Count(), 2);
    ASSERT_EQ(Target->FloorList()->Count(), 2);
    EXPECT_EQ(Target->FloorList()->GetItem(0)->Name(), QStringLiteral("Первый"));
    // The stored path leads out of the project folder through parent steps, and the floor is read
    // without it while its name is kept.
    EXPECT_TRUE(Target->FloorList()->GetItem(0)->SourceBackgImgFileName().isEmpty());
    EXPECT_EQ(Messages.size(), 1);
    TGraphicXQ *plan = Target->GetModel(-1)->Ovindra();
    ASSERT_EQ(plan->Rooms.Count(), 1);
    // Four points are stored, but the second repeats the first, (1,1), and is dropped, leaving
    // (1,1), (9,1) and (9,9).
    EXPECT_EQ(plan->Rooms[0]->Bounds.size(), 3);
    EXPECT_EQ(plan->Rooms[0]->Floor(), 1);
    EXPECT_FALSE(plan->Rooms[0]->InCalc());
    ASSERT_EQ(plan->PersonList().Count(), 1);
    EXPECT_EQ(plan->PersonList()[0]->StartPos(), QPoint(5, 6));
    // A taken model ID is replaced by the next free one.
    EXPECT_EQ(Target->GetModel(0)->ID(), 77u);
    // Both variants ask for 77. The base model is read first and keeps it, so the scenario must
    // get another number, and not 0 either.
    EXPECT_NE(Target->GetModel(1)->ID(), 77u);
    EXPECT_NE(Target->GetModel(1)->ID(), 0u);
}

TEST_F(TProjectXmlTest, BrokenFileRaisesARussianError)
{
    // The inner element is closed and the outer one is not, so the text is not well-formed XML.
    WriteFile("<FireModel><FireModel></FireModel>");
    try {
        LoadFMScenarioXml(Target.get(), FileName);
        // Reached only if the load returns normally. An exception of another type isn't caught
        // here and fails the test as well.
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("повреждён")));
    }
}

TEST_F(TProjectXmlTest, FileWrittenPieceByPieceIsTheWholeDocument)
{
    // Both documents carry the save time, so the clock is held still to make them comparable byte
    // for byte. The value counts days: 45000 is 15 March 2023 and the half day is noon, as the
    // SaveDate check confirms.
    SetNowProvider([] { return 45000.5; });
    AddRoom(Source->FetchBaseModel(), QRect(0, 0, 50, 50), QStringLiteral("Одна"));
    Source->AddNewModel(0, false, -1, -1);
    SaveFMScenarioXml(Source.get(), FileName);
    pugi::xml_document doc;
    WriteFMScenarioDocument(Source.get(), doc);
    // The provider is shared state outside the fixture, so it is put back for the tests that run
    // later.
    SetNowProvider(nullptr);
    EXPECT_EQ(FileText(), XmlDocumentBytes(doc, true));
    EXPECT_TRUE(FileText().contains("SaveDate=\"2023-03-15T12:00:00Z\""));
}

TEST_F(TProjectXmlTest, StreamedTailMatchesTheTreeWithAttachments)
{
    // An attachment list is appended after the floors, as the package writes it.
    SetNowProvider([] { return 45000.5; });
    AddRoom(Source->FetchBaseModel(), QRect(0, 0, 50, 50), QStringLiteral("Одна"));
    TAttachList *attachments = Source->AttachList();
    ASSERT_NE(attachments, nullptr);
    // The original lies outside the project folder, as a file picked by a user would. Its name
    // holds an ampersand and Cyrillic letters to exercise escaping and encoding.
    QTemporaryDir source;
    const QString original = source.filePath(QStringLiteral("план & схема.pdf"));
    QFile file(original);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF");
    // Closing writes the buffered bytes to disk before AddFromFile looks at the file.
    file.close();
    ASSERT_NE(attachments->AddFromFile(original), nullptr);
    SaveFMScenarioXml(Source.get(), FileName, [&](TXmlOut ARoot) {
        // A scratch tree that lives only during the callback, so its content has to be copied into
        // the output and can't be linked to it.
        pugi::xml_document part;
        WriteAttachListNode(part, *attachments);
        // Copied element by element, as a writer taking TXmlOut would write it.
        for (pugi::xml_node list = part.first_child(); list; list = list.next_sibling()) {
            TXmlOut out = ARoot.append_child(list.name());
            // Only attributes are copied at this level. Text or deeper elements inside an item
            // would be lost and show up as a difference in the byte comparison.
            for (pugi::xml_node item = list.first_child(); item; item = item.next_sibling()) {
                TXmlOut node = out.append_child(item.name());
                for (pugi::xml_attribute a = item.first_attribute(); a; a = a.next_attribute())
                    node.AppendAttribute(a.name(), a.value(), std::strlen(a.value()));
            }
        }
    });
    pugi::xml_document doc;
    WriteFMScenarioDocument(Source.get(), doc);
    // Appended last under the root, the same place the callback writes to, because element order
    // counts in the byte comparison.
    WriteAttachListNode(doc.document_element(), *attachments);
    SetNowProvider(nullptr);
    EXPECT_EQ(FileText(), XmlDocumentBytes(doc, true));
    EXPECT_TRUE(FileText().contains("план &amp; схема.pdf"));
}

namespace {

// What a read keeps of a project, as text: floors, then per variant its identity and rooms.
QString ProjectSummary(TFMScenario *AProject)
{
    QStringList lines;
    for (int i = 0; i < AProject->FloorList()->Count(); ++i)
        lines << QStringLiteral("floor %1").arg(AProject->FloorList()->GetItem(i)->Name());
    // Includes the initial data at -1, so a variant that was shifted or swapped during reading
    // changes the text.
    for (int i = -1; i < AProject->Count(); ++i) {
        TFireModel *model = AProject->GetModel(i);
        lines << QStringLiteral("model %1 %2 %3 %4 segments %5")
                     .arg(i)
                     .arg(model->ID())
                     .arg(model->ModelType)
                     .arg(model->Name())
                     .arg(model->Hollant()->GetAreaSize());
        for (int r = 0; r < model->Ovindra()->Rooms.Count(); ++r) {
            const TGraphicRoom *room = model->Ovindra()->Rooms[r];
            // Only the number of outline points is kept, not their coordinates: an untouched
            // rectangle from AddRoom with height 3 ends its line in "3 4".
            lines << QStringLiteral("  room %1 %2 %3 %4")
                         .arg(room->ID())
                         .arg(room->Name())
                         .arg(room->Height)
                         .arg(room->Bounds.size());
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST_F(TProjectXmlTest, ReadingChildByChildGivesWhatTheWholeTreeGives)
{
    // The reader takes the file one variant at a time; whatever it cannot split for certain it
    // reads whole. Every form of the same project reads to the same result.
    Source->FloorList()->Add(std::make_unique<TFloor>());
    Source->FloorList()->GetItem(1)->SetName(QStringLiteral("Второй"));
    TFireModel *base = Source->FetchBaseModel();
    // The names hold tag endings, and further down a whole variant end tag, which a search through
    // the raw text must not mistake for markup.
    AddRoom(base, QRect(0, 0, 200, 100), QStringLiteral("Зал > сцена/>"));
    AddRoom(base, QRect(200, 0, 100, 100), QString());
    THollant *net = base->Hollant();
    net->MouseXY = QPoint(100, 100);
    net->AddNode(ntEnter);
    net->MouseXY = QPoint(300, 100);
    net->AddNode(ntExit);
    net->AddArea(1, 2, atHorizontal);
    for (int i = 0; i < 2; ++i)
        Source->AddNewModel(0, false, -1, -1)->SetID(Source->ModelList()->AddID(0));
    Source->GetModel(2)->SetName(QStringLiteral("Сценарий </FireModel>"));
    Source->GetModel(2)->Ovindra()->Rooms.GetItem(0)->Height = 4.5;
    SaveFMScenarioXml(Source.get(), FileName);
    const QByteArray written = FileText();
    const QString expected = ProjectSummary(Source.get());

    // Searches the unmodified text. The offset also fits each copy as long as nothing has been
    // inserted ahead of it, which is why the last variant is edited first.
    const auto lastVariantAt = [&] { return written.lastIndexOf("<FireModel Index="); };
    struct TCase {
        const char *Name;
        QByteArray Text;
    };
    QByteArray withComments = written;
    // A comment quoting the end tag inside the last variant: the split reads the earlier
    // variants, then has to start over with the whole tree.
    withComments.insert(withComments.indexOf('>', lastVariantAt()) + 1, "<!-- </FireModel> -->");
    withComments.insert(withComments.indexOf("<CommonFMOptions"), "<!-- начало --><?note x?>");
    QByteArray nested = written;
    // An element with the variants' own name inside a variant; it closes itself, so no end tag of
    // its own follows.
    nested.insert(nested.indexOf("<ModelInfo", lastVariantAt()), "<FireModel/>");
    QByteArray doctype = written;
    // Only the root start tag has no attributes, so this pattern finds the root and not a variant.
    doctype.insert(doctype.indexOf("<FireModel>"), "<!DOCTYPE FireModel>\n");
    QByteArray spacedEndTags = written;
    // XML allows white space there. The tag inside the scenario's name isn't touched, since its
    // opening bracket is stored escaped.
    spacedEndTags.replace("</FireModel>", "</FireModel  >");
    QByteArray utf16("\xFF\xFE");
    const QString asText =
        QString::fromUtf8(written).replace(QStringLiteral("utf-8"), QStringLiteral("utf-16"));
    // Each UTF-16 unit is two bytes, hence the doubled length. The units are in the machine's own
    // order, which matches the mark FF FE on a little-endian one.
    utf16.append(reinterpret_cast<const char *>(asText.utf16()), asText.size() * 2);
    const TCase cases[] = {
        {"as written", written},
        {"comments", withComments},
        {"empty nested element", nested},
        {"doctype", doctype},
        {"spaces in end tags", spacedEndTags},
        {"utf-16", utf16},
    };
    for (const TCase &c : cases) {
        WriteFile(c.Text);
        // A new project for each form, so that nothing left by the previous one can make the
        // comparison pass.
        Target = std::make_unique<TFMScenario>(nullptr, Dir.path());
        Target->Clear(false);
        QStringList messages;
        LoadFMScenarioXml(Target.get(), FileName, &messages);
        EXPECT_EQ(ProjectSummary(Target.get()), expected) << c.Name;
        EXPECT_TRUE(messages.isEmpty()) << c.Name;
    }
}

TEST_F(TProjectXmlTest, BrokenLaterVariantStillRaisesTheParseError)
{
    SaveFMScenarioXml(Source.get(), FileName);
    QByteArray text = FileText();
    // The last ModelInfo belongs to the base model, the second of two variants. The one before it
    // is well-formed, so the fault appears only after a good variant, yet the load must still
    // throw.
    text.insert(text.lastIndexOf("<ModelInfo"), "<Broken a=\"1\"></Other>");
    WriteFile(text);
    try {
        LoadFMScenarioXml(Target.get(), FileName);
        FAIL() << "no error";
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("повреждён"))) << e.message().toStdString();
    }
}
