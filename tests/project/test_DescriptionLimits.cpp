// A project description is bounded as a whole, whichever way it is read (variant by variant, or
// whole when it cannot be split: here a DOCTYPE line sends it there): one size for the text, its
// values together over all variants, the tree of a variant read on its own and of a description read
// whole, and what the objects of all variants take together. The inputs are made here.
#include "base/HeapProbe.h"
#include "base/u_Errors.h"
#include "base/xml/u_XmlDocument.h"
#include "plan/u_GraphicXQ.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr qint64 MiB = 1024 * 1024;
const QByteArray Doctype = "<!DOCTYPE FireModel>\n";

// A description of the initial data, a base model and the variants AVariants (the insides of their
// elements), with AFloors in its floor list; APrologue before the root.
QByteArray Description(const QList<QByteArray> &AVariants, const QByteArray &AFloors = "<Floor/>",
                       const QByteArray &APrologue = QByteArray())
{
    qsizetype size = APrologue.size() + AFloors.size() + 400;
    for (const QByteArray &variant : AVariants)
        size += variant.size() + 60;
    QByteArray text;
    text.reserve(size);
    text.append("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n")
        .append(APrologue)
        .append("<FireModel><AboutThisFile Version=\"3\"/>"
                "<FireModel Index=\"0\"><ModelInfo ModelType=\"0\"/></FireModel>"
                "<FireModel Index=\"1\"><ModelInfo ModelType=\"1\"/></FireModel>");
    for (qsizetype i = 0; i < AVariants.size(); ++i)
        text.append("<FireModel Index=\"")
            .append(QByteArray::number(i + 2))
            .append("\"><ModelInfo ModelType=\"2\"/>")
            .append(AVariants[i])
            .append("</FireModel>");
    return text.append("<FloorList>").append(AFloors).append("</FloorList></FireModel>\n");
}

// A room list of ACount rooms, each with AValue as the value of an attribute ANote (none when
// empty).
QByteArray Rooms(int ACount, const QByteArray &AValue = QByteArray(), const QByteArray &ANote = "Note")
{
    const QByteArray room =
        AValue.isEmpty() ? QByteArray("<Room/>") : "<Room " + ANote + "=\"" + AValue + "\"/>";
    return "<Ovindra><RoomList>" + room.repeated(ACount) + "</RoomList></Ovindra>";
}

class TDescriptionLimitsTest : public testing::Test {
protected:
    TDescriptionLimitsTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
    }

    QString Write(const QByteArray &AText)
    {
        QFile file(FileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(AText), AText.size());
        return FileName;
    }

    // The file read into a fresh project within AMaxObjects; the reason it is refused, empty when
    // read.
    QString Read(qint64 AMaxObjects = MaxDocumentObjectBytes)
    {
        Project->Clear(false);
        TXmlReadContext context;
        context.MaxObjectBytes = AMaxObjects;
        try {
            LoadFMScenarioXml(Project.get(), FileName, context);
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }
    QString Read(const QByteArray &AText)
    {
        Write(AText);
        return Read();
    }

    QString FileRefused(const QString &AReason) const
    {
        return QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(FileName, AReason);
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    const QString FileName = Files.filePath(QStringLiteral("fireModel.xml"));
    std::unique_ptr<TFMScenario> Project;
};

} // namespace

// The size is checked before anything is read: a description of the limit (blank to its end) is
// read, a byte more is refused unread, whichever way it would be read.
TEST_F(TDescriptionLimitsTest, TheTextHasOneLimitOnEveryPath)
{
    const QString over = FileRefused(QStringLiteral("файл размером %1 МБ больше допустимых %2 МБ")
                                         .arg((MaxPackageDescriptionBytes + MiB) / MiB)
                                         .arg(MaxPackageDescriptionBytes / MiB));
    for (const QByteArray &prologue : {QByteArray(), Doctype}) {
        SCOPED_TRACE(prologue.isEmpty() ? "split" : "whole");
        Write(Description({}, "<Floor/>", prologue));
        ASSERT_TRUE(QFile::resize(FileName, MaxPackageDescriptionBytes + 1)); // sparse: nothing to read
        EXPECT_EQ(Read(), over);
    }
    // Variant by variant, nothing after the root is looked at.
    Write(Description({}));
    ASSERT_TRUE(QFile::resize(FileName, MaxPackageDescriptionBytes));
    EXPECT_EQ(Read(), QString());
    EXPECT_EQ(Project->Count(), 1);
}

// Values within their own limit of a megabyte, spread over variants each within its own limits,
// are bounded together: over the limit refused before a variant is read, on both paths; under it
// read whole. (Values the reader takes no string of count all the same.)
TEST_F(TDescriptionLimitsTest, ValuesAreBoundedTogetherOverAllVariants)
{
    const QByteArray value = QStringLiteral("Ж").toUtf8().repeated(500'000); // 1,000,000 bytes
    ASSERT_LT(41 * qint64(value.size()) + 100, MaxDescriptionValueBytes);
    ASSERT_GT(42 * qint64(value.size()), MaxDescriptionValueBytes);
    const QByteArray name = QStringLiteral("Зал").toUtf8();
    const QByteArray six = Rooms(6, value);
    const auto variants = [&](int AValues) {
        QList<QByteArray> list{Rooms(1, name, "Name")};
        for (int i = 0; i < AValues; i += 6)
            list << (AValues - i >= 6 ? six : Rooms(AValues - i, value));
        return list;
    };
    const QString over = FileRefused(
        QStringLiteral("значения XML вместе больше допустимых %1 МБ").arg(MaxDescriptionValueBytes / MiB));
    for (const QByteArray &prologue : {QByteArray(), Doctype}) {
        SCOPED_TRACE(prologue.isEmpty() ? "split" : "whole");
        EXPECT_EQ(Read(Description(variants(42), "<Floor/>", prologue)), over);
        EXPECT_EQ(Project->Count(), 0) << "nothing of it read";
        EXPECT_EQ(Read(Description(variants(41), "<Floor/>", prologue)), QString());
        ASSERT_EQ(Project->Count(), 9);
        EXPECT_EQ(Project->GetModel(1)->Ovindra()->Rooms.GetItem(0)->GetName(), QString::fromUtf8(name));
        EXPECT_EQ(Project->GetModel(8)->Ovindra()->Rooms.Count(), 5);
    }
}

// A tree takes its text and 64 bytes an element: a variant read on its own (here the floor list)
// may take 128 MB, a description read whole its limit of text. Empty elements are the cheapest text
// for a tree; a file of a few megabytes could take gigabytes.
TEST_F(TDescriptionLimitsTest, TreesAreBoundedByWhatTheyTake)
{
    // "<FloorList>" and its end tag, and N elements of 4 bytes: 23 + 4 N bytes and N + 1 elements.
    const auto tree = [](qint64 N) { return 23 + 4 * N + (N + 1) * XmlNodeBytes; };
    qint64 most = (128 * MiB - 23 - XmlNodeBytes) / (4 + XmlNodeBytes);
    ASSERT_LE(tree(most), 128 * MiB);
    ASSERT_GT(tree(most + 1), 128 * MiB);
    EXPECT_EQ(Read(Description({}, QByteArray("<a/>").repeated(most))), QString());
    EXPECT_EQ(Read(Description({}, QByteArray("<a/>").repeated(most + 1))),
              QStringLiteral("Элемент «FloorList» не прочитан: документ XML занял бы в памяти больше "
                             "допустимых 128 МБ."));

    // Read whole, the description may take its limit of text.
    EXPECT_EQ(Read(Description({}, QByteArray("<a/>").repeated(2'900'000), Doctype)), QString());
    EXPECT_EQ(Read(Description({}, QByteArray("<a/>").repeated(3'000'000), Doctype)),
              FileRefused(QStringLiteral("документ XML занял бы в памяти больше допустимых %1 МБ")
                              .arg(MaxPackageDescriptionBytes / MiB)));
}

// Forty million empty elements are 160 MB of text, a package of 156 KB, and would be a tree of
// 2.7 GB. Directly under the root (the older one-model form, or beside the variants) each is a child
// of the split's list, which is bounded as it grows: the file is refused within a few hundred
// megabytes and seconds, as it is under the floor list or read whole after a DOCTYPE.
TEST_F(TDescriptionLimitsTest, MillionsOfEmptyElementsAreRefusedWithinMemoryAndTime)
{
    if (!heapprobe::ResetPeakResident())
        GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    constexpr int Chunks = 40;
    const QByteArray chunk = QByteArray("<a/>").repeated(1'000'000);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const QByteArray models = "<AboutThisFile Version=\"3\"/>"
                              "<FireModel Index=\"0\"><ModelInfo ModelType=\"0\"/></FireModel>"
                              "<FireModel Index=\"1\"><ModelInfo ModelType=\"1\"/></FireModel>";
    const QString tree = FileRefused(QStringLiteral("документ XML занял бы в памяти больше допустимых %1 МБ")
                                         .arg(MaxPackageDescriptionBytes / MiB));
    struct TShape {
        const char *Name;
        QByteArray Before, After; // around the elements
        QString Reason;
    };
    const TShape shapes[] = {
        {"one-model form", head + "<FireModel><AboutThisFile Version=\"3\"/>", "</FireModel>\n", tree},
        {"beside the variants", head + "<FireModel>" + models,
         "<FloorList><Floor/></FloorList></FireModel>\n", tree},
        {"under the floor list", head + "<FireModel>" + models + "<FloorList>", "</FloorList></FireModel>\n",
         QStringLiteral(
             "Элемент «FloorList» не прочитан: документ размером 153 МБ больше допустимых 128 МБ.")},
        {"read whole", head + Doctype + "<FireModel>" + models,
         "<FloorList><Floor/></FloorList></FireModel>\n", tree},
    };
    for (const TShape &shape : shapes) {
        SCOPED_TRACE(shape.Name);
        {
            QFile file(FileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(shape.Before);
            for (int i = 0; i < Chunks; ++i)
                ASSERT_EQ(file.write(chunk), chunk.size());
            file.write(shape.After);
            ASSERT_LT(file.size(), MaxPackageDescriptionBytes);
        }
        const long long before = heapprobe::ResidentBytes();
        ASSERT_TRUE(heapprobe::ResetPeakResident());
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(Read(), shape.Reason);
#if !defined(__SANITIZE_ADDRESS__)
        // The sanitizers slow a read several times over: the time is held in a build without them.
        EXPECT_LT(timer.elapsed(), 10'000);
#endif
        EXPECT_LT(heapprobe::PeakResidentBytes() - before, 300 * MiB);
        EXPECT_EQ(Project->Count(), 0) << "nothing of it read";
    }
}

// What the objects of all variants take is counted together, before the objects of a list are made,
// with the tree alive while they are read and the strings its long values may become (twice their
// bytes, kept; a value of 64 bytes or more is long): each variant within its own limits, the
// description over what they may take together is refused, whichever way it is read.
TEST_F(TDescriptionLimitsTest, ObjectsOfAllVariantsAreChargedTogetherWithTheirTrees)
{
    // The most is taken while the last variant is read: every object, twice every long value, and
    // the tree of that variant (split: ALastTree, its text and nodes counted here, and the split's
    // list, 64 bytes for the root and three entries for each of its AChildren) or of the whole
    // description.
    const auto peak = [&](qint64 AObjects, qint64 ALongValues, bool AWhole, qint64 ALastTree, int AChildren) {
        TXmlCost whole;
        const QByteArray text = [&] {
            QFile file(FileName);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        EXPECT_EQ(XmlOverLimits(text.constData(), size_t(text.size()), FireModelDescriptionLimits(), &whole),
                  QString());
        EXPECT_EQ(whole.LongValues, ALongValues);
        if (AWhole)
            return AObjects + whole.Tree + 2 * ALongValues;
        TXmlFileChildren file(FileName, FireModelVariantLimits(), FireModelDescriptionLimits());
        EXPECT_TRUE(file.Split());
        qint64 values = 0;
        for (const TXmlFileChildren::TChild &child : file.Children())
            values += child.Cost.LongValues;
        EXPECT_EQ(values, ALongValues);
        EXPECT_EQ(file.Children().size(), size_t(AChildren));
        const qint64 list = XmlNodeBytes + AChildren * 3 * qint64(sizeof(TXmlFileChildren::TChild));
        return AObjects + 2 * ALongValues + ALastTree + list;
    };
    // A variant's tree: its text, each element at XmlNodeBytes and each attribute at XmlAttributeBytes.
    const auto variantTree = [](int AIndex, const QByteArray &AInside, qint64 AElements, qint64 AAttributes) {
        const QByteArray text = "<FireModel Index=\"" + QByteArray::number(AIndex) +
                                "\"><ModelInfo ModelType=\"2\"/>" + AInside + "</FireModel>";
        return text.size() + AElements * XmlNodeBytes + AAttributes * XmlAttributeBytes;
    };
    const QString over = QStringLiteral("Объекты файла заняли бы в памяти больше допустимых %1 МБ.");
    for (const QByteArray &prologue : {QByteArray(), Doctype}) {
        const bool whole = !prologue.isEmpty();
        SCOPED_TRACE(whole ? "whole" : "split");
        // Names of 64 bytes and of 63.
        const QByteArray name = QStringLiteral("Ж").toUtf8().repeated(32);
        const QByteArray shorter = name.chopped(2) + "z";
        const QByteArray rooms =
            "<Ovindra><RoomList>" + QByteArray("<Room Name=\"" + name + "\"/>").repeated(500) +
            QByteArray("<Room Name=\"" + shorter + "\"/>").repeated(500) + "</RoomList></Ovindra>";
        Write(Description(QList<QByteArray>(9, rooms), "<Floor/>", prologue));
        // FireModel, ModelInfo, Ovindra, RoomList and 1,000 rooms; Index, ModelType and 1,000 names.
        const qint64 all = peak(11 * xmlobjects::Variants.Bytes + xmlobjects::Floors.Bytes +
                                    9 * 1000 * xmlobjects::Rooms.Bytes,
                                9 * 500 * 64, whole, variantTree(10, rooms, 1004, 1002), 13);
        EXPECT_EQ(Read(all), QString());
        EXPECT_EQ(Project->Count(), 10);
        EXPECT_EQ(Project->GetModel(9)->Ovindra()->Rooms.GetItem(999)->GetName(), QString::fromUtf8(shorter));
        EXPECT_EQ(Read(all - 1), over.arg((all - 1) >> 20));

        // The vertices of outlines count too.
        QByteArray points;
        for (int i = 0; i < 100'000; ++i)
            points += "<Point X=\"" + QByteArray::number(i) + "\" Y=\"0\"/>";
        const QByteArray outline =
            "<Ovindra><RoomList><Room><Bounds>" + points + "</Bounds></Room></RoomList></Ovindra>";
        Write(Description({outline}, "<Floor/>", prologue));
        const qint64 room = peak(3 * xmlobjects::Variants.Bytes + xmlobjects::Floors.Bytes +
                                     xmlobjects::Rooms.Bytes + 100'000 * xmlobjects::VertexBytes,
                                 0, whole, variantTree(2, outline, 100'006, 200'002), 5);
        EXPECT_EQ(Read(room), QString());
        EXPECT_EQ(Project->GetModel(1)->Ovindra()->Rooms.GetItem(0)->Bounds.size(), 100'000);
        EXPECT_EQ(Read(room - 1), over.arg((room - 1) >> 20));
    }
}
