// The pick lists of the survey tool: the relaxed JSON of the ".vks" files, the store that reads a
// file once for all its codes, and the lists that come with the program.
#include "DraftTestUtils.h"

#include "base/u_HostServices.h"
#include "common/HostServicesScope.h"
#include "draft/u_DraftDictionary.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The program runs from a folder of the test's own, whose "Data/" holds the files written.
class DraftDictionary : public TDraftFolderTest {
protected:
    // The base SetUp runs first because Path() is used right after it. ProgramFolder is a
    // function, not a stored string, so a test can point it at another folder midway. The ASSERT
    // inside SetUp keeps the test body from running when the folder can't be made.
    void SetUp() override
    {
        TDraftFolderTest::SetUp();
        HostServices().ProgramFolder = [this] { return Path(QStringLiteral("program/")); };
        ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("program/Data"))));
    }
    // Replaces a file of the same name. The bytes go out as given, and the QFile closes at the end
    // of the helper, so the text is complete on disk before a test asks for a code. A failed
    // ASSERT leaves only this helper; the calling test runs on.
    void WriteVks(const QString &AName, const QByteArray &AText)
    {
        QFile file(Path(QStringLiteral("program/Data/") + AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AText);
    }
    THostServicesScope Host;
};

TEST(DraftRelaxedJson, RepairsWhatTheSurveyToolWrites)
{
    // Bare names gain quotes, commas before a closing bracket go, and text outside the outer
    // brackets is dropped. Blanks vanish outside quotes and stay inside them ("a b"), while a line
    // break is removed even inside a string.
    const struct {
        const char *Text;
        const char *Repaired;
    } cases[] = {
        {R"([{Name:"X",List:["a","b",],},])", R"([{"Name":"X","List":["a","b"]}])"},
        {"header text\r\n[\r\n  {Name: STAIR, List: [\"Л 1\", \"Н2\"]}\r\n]\r\ntrailer",
         R"([{"Name":"STAIR","List":["Л 1","Н2"]}])"},
        {R"([{Name : "a b"}])", R"([{"Name":"a b"}])"},
        {"[\"line\nbreak\"]", R"(["linebreak"])"},
        {R"([{Name:bare word}])", R"([{"Name":"bareword}])"}, // a bare word before "}" stays open
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RepairRelaxedJson(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Repaired)) << c.Text;
}

TEST_F(DraftDictionary, AFileIsReadOnceForAllItsCodes)
{
    // One entry per shape: the plain pair, the other spelling of both names, MAN with two lists,
    // an entry without a name, and a List that is no array.
    WriteVks(QStringLiteral("ElementsData.vks"), R"([
        {Name: "Stair", List: ["Л1", "Л2",]},
        {nameForBlock: "LISTROOM", pickerData: ["Коридор", "Холл"]},
        {Name: "MAN", List1: ["Взрослый"], List2: ["М1", "М2"]},
        {List: ["no name"]},
        {Name: "HEIGHT", List: "not an array"},
    ])");
    // Kept as a reference because the address is compared below: the same address for "STAIR"
    // shows one stored list, found in any case of letters.
    const QStringList &stairs = TDraftDictionary::GetValueList(QStringLiteral("stair"));
    EXPECT_EQ(stairs, (QStringList{QStringLiteral("Л1"), QStringLiteral("Л2")}));
    EXPECT_EQ(&TDraftDictionary::GetValueList(QStringLiteral("STAIR")), &stairs);
    // With the file gone, the codes asked for below can only come from what the first request
    // read.
    QFile::remove(Path(QStringLiteral("program/Data/ElementsData.vks")));
    EXPECT_EQ(TDraftDictionary::GetValueName(QStringLiteral("listroom"), 1), QStringLiteral("Холл"));
    // MAN is split: List1 answers to MANPROJECTION and List2 to MANMOBILITY, so MAN itself has no
    // list.
    EXPECT_EQ(TDraftDictionary::GetValueList(QStringLiteral("MANPROJECTION")),
              QStringList{QStringLiteral("Взрослый")});
    EXPECT_EQ(TDraftDictionary::GetValueName(QStringLiteral("MANMOBILITY"), 1), QStringLiteral("М2"));
    EXPECT_TRUE(TDraftDictionary::GetValueList(QStringLiteral("MAN")).isEmpty());
    // The file has no usable list for HEIGHT, and the answer stays empty; the shipped list is not
    // put in its place.
    EXPECT_TRUE(TDraftDictionary::GetValueList(QStringLiteral("HEIGHT")).isEmpty());
    // The indexes just outside a list of two, whose valid ones are 0 and 1.
    for (int index : {-1, 2})
        EXPECT_EQ(TDraftDictionary::GetValueName(QStringLiteral("STAIR"), index), QString()) << index;
}

TEST_F(DraftDictionary, CodesKeepTheListTheyWereFirstReadWith)
{
    // A code without a list gives an empty list and an empty name, not an error.
    EXPECT_TRUE(TDraftDictionary::GetValueList(QStringLiteral("FireProtectionSystems")).isEmpty());
    EXPECT_EQ(TDraftDictionary::GetValueName(QStringLiteral("FireProtectionSystems"), 0), QString());
    // The program's folder had no file when the code was first asked for: the shipped list, and a
    // later file is not read for it.
    const QStringList heating = TDraftDictionary::GetValueList(QStringLiteral("HEATING"));
    EXPECT_FALSE(heating.isEmpty());
    // The text starts with the UTF-8 mark, which the reader has to skip when it reads this file
    // further down.
    WriteVks(QStringLiteral("ProjectData.vks"), "\xEF\xBB\xBF[{Name: HEATING, List: [\"Печное\"]}]");
    EXPECT_EQ(TDraftDictionary::GetValueList(QStringLiteral("HEATING")), heating);
    // Run from another folder (without files: the shipped list) and back, the program reads the file.
    HostServices().ProgramFolder = [this] { return Path(QStringLiteral("other/")); };
    EXPECT_EQ(TDraftDictionary::GetValueList(QStringLiteral("HEATING")), heating);
    HostServices().ProgramFolder = [this] { return Path(QStringLiteral("program/")); };
    // Changing the folder makes the program look again, so the file written above, passed over
    // until now, gives its list.
    EXPECT_EQ(TDraftDictionary::GetValueList(QStringLiteral("HEATING")),
              QStringList{QStringLiteral("Печное")});
    // A damaged file gives empty lists too.
    WriteVks(QStringLiteral("ElementsData.vks"), "[{Name: STAIR, List: [\"a\"]");
    // The closing "]" is missing. STAIR has not been asked for in this test before, so the damaged
    // file is what answers, not a list kept from earlier.
    EXPECT_TRUE(TDraftDictionary::GetValueList(QStringLiteral("STAIR")).isEmpty());
}

TEST_F(DraftDictionary, ACodeInBothFilesKeepsItsFirstList)
{
    WriteVks(QStringLiteral("ElementsData.vks"), R"([{Name: OPENING, List: ["Окно"]}])");
    WriteVks(QStringLiteral("ProjectData.vks"),
             R"([{Name: FIRESPACING, List: ["Да"]}, {Name: OPENING, List: ["x"]}])");
    // Asking for FIRESPACING first brings in the whole of ProjectData.vks, OPENING with "x"
    // included. That is why "x" wins below over the "Окно" of ElementsData.vks; asking in another
    // order would test something else.
    EXPECT_EQ(TDraftDictionary::GetValueName(QStringLiteral("FIRESPACING"), 0), QStringLiteral("Да"));
    EXPECT_EQ(TDraftDictionary::GetValueList(QStringLiteral("OPENING")), QStringList{QStringLiteral("x")});
    // True tells that the text was read, not that its lists were taken: OPENING keeps "x".
    EXPECT_TRUE(TDraftDictionaryJSON::LoadText(QStringLiteral("[{Name: OPENING, List: [\"y\"]}]")));
    EXPECT_EQ(TDraftDictionary::GetValueList(QStringLiteral("OPENING")), QStringList{QStringLiteral("x")});
    // An object without the enclosing array is refused.
    EXPECT_FALSE(TDraftDictionaryJSON::LoadText(QStringLiteral("{Name: OPENING}")));
}

TEST(DraftDictionaryShipped, EveryCodeHasAListInTheProgramsFiles)
{
    // The program's folder holds none of the files.
    THostServicesScope host;
    QTemporaryDir empty;
    // QTemporaryDir::path() has no slash at its end, so one is added, as in the fixture's folders.
    // The lambda refers to a local, so it may be called only while this test runs.
    HostServices().ProgramFolder = [&empty] { return empty.path() + QLatin1Char('/'); };
    for (const char *code : {"EVACUATION",
                             "HEIGHT",
                             "LISTROOM",
                             "MANPROJECTION",
                             "MANMOBILITY",
                             "OPENING",
                             "STAIR",
                             "CONSTRUCTIONS",
                             "FUNCTIONALTYPE",
                             "AUTOMATICSETFIREFIGHTING",
                             "AUTONOMOUSSETFIREFIGHTING",
                             "TYPESFIREDETECTORS",
                             "ALERTANDEVACUATIONSYSTEM",
                             "SMOKEVENTILATIONSYSTEMS",
                             "INTERNALFIREPIPE",
                             "OUTDOORFIREPIPE",
                             "PRIMARYEXTINGUISHINGMEDIA",
                             "HEATING",
                             "POWERSUPPLY",
                             "VENTILATION",
                             "FIRESPACING"}) {
        const QStringList &list = TDraftDictionary::GetValueList(QString::fromLatin1(code));
        EXPECT_FALSE(list.isEmpty()) << code;
        // An empty text would cut a pick list short, since GetDictNames of a layer stops at the
        // first one.
        EXPECT_FALSE(list.contains(QString())) << code;
    }
    EXPECT_EQ(TDraftDictionary::GetValueName(QStringLiteral("MANPROJECTION"), 0),
              QStringLiteral("Взрослый в летней одежде (0,1 м²)"));
}

} // namespace
