// What a project description may become: an element of an unknown name is no object; a file with
// more objects of a kind than a project may hold is refused naming the count and the limit, before
// any of them is made; a variant nested deeper than a description may be is refused in words; and
// the open project stays as it was.
#include "base/FileUtils.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A description of the initial data and a base model whose element holds AInside, the floors
// AFloors and, at the root, AMore.
QByteArray Description(const QByteArray &AInside, const QByteArray &AFloors = "<Floor/>",
                       const QByteArray &AMore = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FireModel><AboutThisFile Version=\"3\"/>"
           "<FireModel Index=\"0\"><ModelInfo ModelType=\"0\"/></FireModel>"
           "<FireModel Index=\"1\"><ModelInfo ModelType=\"1\"/>" +
           AInside + "</FireModel>" + AMore + "<FloorList>" + AFloors + "</FloorList></FireModel>\n";
}

class TProjectLimitsTest : public testing::Test {
protected:
    TProjectLimitsTest()
    {
        Project = std::make_unique<TFMScenario>(nullptr, Temp.path());
        Project->New();
    }

    // The description read into a fresh project; the reason it is refused, empty when read.
    QString Read(const QByteArray &AText)
    {
        const QString name = Files.filePath(QStringLiteral("fireModel.xml"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AText);
        file.close();
        Project->Clear(false);
        try {
            LoadFMScenarioXml(Project.get(), name);
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir Temp;
    QTemporaryDir Files;
    std::unique_ptr<TFMScenario> Project;
};

} // namespace

TEST_F(TProjectLimitsTest, AnElementOfAnUnknownNameIsNoObject)
{
    const QByteArray inside =
        "<Ovindra><RoomList><a/><Room Name=\"Зал\"><Bounds><Point X=\"1\" Y=\"2\"/><q X=\"5\" Y=\"5\"/>"
        "<Point X=\"9\" Y=\"2\"/></Bounds><CalcPoints><b/><CalcPoint Name=\"1\"/></CalcPoints></Room><Rooms/>"
        "</RoomList><DoorList><Door Width=\"0.9\"/><Window/></DoorList></Ovindra>"
        "<Hollant><Nodes><Node PosX=\"7\"/><Nodes/><Node PosX=\"8\"/></Nodes><Areas><x/><Area Top1=\"1\" "
        "Top2=\"2\"/></Areas></Hollant>";
    ASSERT_EQ(Read(Description(inside, QByteArray("<a/>").repeated(1000) +
                                           "<Floor Name=\"Подвал\"/><b><Floor/></b>")),
              QString());
    ASSERT_EQ(Project->FloorList()->Count(), 1);
    EXPECT_EQ(Project->FloorList()->GetItem(0)->GetName(), QStringLiteral("Подвал"));
    TGraphicXQ *plan = Project->BaseModel()->Ovindra();
    ASSERT_EQ(plan->Rooms.Count(), 1);
    TGraphicRoom *room = plan->Rooms.GetItem(0);
    EXPECT_EQ(room->GetName(), QStringLiteral("Зал"));
    EXPECT_EQ(room->Bounds, QPolygon({QPoint(1, 2), QPoint(9, 2)}));
    ASSERT_EQ(room->CalcPointList()->Count(), 1);
    EXPECT_EQ(room->CalcPointList()->GetItem(0)->GetName(), QStringLiteral("1"));
    ASSERT_EQ(plan->Doors.Count(), 1);
    EXPECT_DOUBLE_EQ(plan->Doors.GetItem(0)->Width, 0.9);
    THollant *net = Project->BaseModel()->Hollant();
    ASSERT_EQ(net->GetNodeSize(), 2);
    EXPECT_EQ(net->Node[1].X, 7);
    EXPECT_EQ(net->Node[2].X, 8);
    ASSERT_EQ(net->GetAreaSize(), 1);
    EXPECT_EQ(net->Area[1].Top2, 2);
}

TEST_F(TProjectLimitsTest, MoreObjectsOfAKindThanAProjectHoldsAreRefusedByTheirCount)
{
    const auto many = [](const char *AElement, int ACount) {
        return ("<" + QByteArray(AElement) + "/>").repeated(ACount);
    };
    const auto refused = [](const char *APlural, int ACount, int AMax) {
        return QStringLiteral("Число %1 в файле (%2) больше допустимого (%3).")
            .arg(QString::fromUtf8(APlural))
            .arg(ACount)
            .arg(AMax);
    };
    const QByteArray points =
        ("<Room><CalcPoints>" + many("CalcPoint", 25001) + "</CalcPoints></Room>").repeated(2);
    const struct {
        const char *Name;
        QByteArray Text;
        QString Reason;
    } cases[] = {
        {"floors", Description(QByteArray(), many("Floor", 201)), refused("этажей", 201, 200)},
        {"variants", Description(QByteArray(), "<Floor/>", many("FireModel", 199)),
         refused("вариантов модели", 201, 200)},
        {"rooms", Description("<Ovindra><RoomList>" + many("Room", 50001) + "</RoomList></Ovindra>"),
         refused("помещений", 50001, 50000)},
        {"unions",
         Description("<Ovindra><RoomUnionList>" + many("RoomUnion", 50001) + "</RoomUnionList></Ovindra>"),
         refused("объединений помещений", 50001, 50000)},
        {"doors", Description("<Ovindra><DoorList>" + many("Door", 80001) + "</DoorList></Ovindra>"),
         refused("проёмов", 80001, 80000)},
        {"points over the variant's rooms",
         Description("<Ovindra><RoomList>" + points + "</RoomList></Ovindra>"),
         refused("расчётных точек", 50002, 50000)},
        {"nodes", Description("<Hollant><Nodes>" + many("Node", 100001) + "</Nodes></Hollant>"),
         refused("узлов сети путей эвакуации", 100001, 100000)},
        {"segments", Description("<Hollant><Areas>" + many("Area", 100001) + "</Areas></Hollant>"),
         refused("участков пути", 100001, 100000)},
        {"persons", Description("<ISM><PersonList>" + many("Person", 200001) + "</PersonList></ISM>"),
         refused("людей", 200001, 200000)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Read(c.Text), c.Reason) << c.Name;
    // At the limit the file is read.
    EXPECT_EQ(Read(Description(QByteArray(), many("Floor", 200), many("FireModel", 198))), QString());
    EXPECT_EQ(Project->FloorList()->Count(), 200);
    EXPECT_EQ(Project->Count(), 199);
}

TEST_F(TProjectLimitsTest, AVariantNestedDeeperThanADescriptionIsRefusedInWords)
{
    const QByteArray deep = QByteArray("<x>").repeated(100) + QByteArray("</x>").repeated(100);
    EXPECT_EQ(
        Read(Description(deep)),
        QStringLiteral("Элемент «FireModel» не прочитан: вложенность элементов XML глубже допустимых 64 "
                       "уровней."));
    // An older one-model file is held to the same depth, as it is split and when it is read whole.
    EXPECT_EQ(Read("<FireModel><Ovindra>" + deep + "</Ovindra></FireModel>"),
              QStringLiteral(
                  "Элемент «Ovindra» не прочитан: вложенность элементов XML глубже допустимых 64 уровней."));
    const QString name = Files.filePath(QStringLiteral("fireModel.xml"));
    EXPECT_EQ(
        Read("<!DOCTYPE FireModel><FireModel><Ovindra>" + deep + "</Ovindra></FireModel>"),
        QStringLiteral("Файл \"%1\" не прочитан: вложенность элементов XML глубже допустимых 64 уровней.")
            .arg(name));
}

// The package a user opens: the project that once opened with a million floors (its description
// repeats "<a/>" where the floors go, 6 KB packed) opens with its one floor; one over a limit is
// refused naming the file and the count, and the open project stays as it was.
TEST_F(TProjectLimitsTest, APackageOverALimitLeavesTheOpenProjectAsItWas)
{
    ASSERT_EQ(Project->FloorList()->Count(), 1);
    Project->FloorList()->GetItem(0)->SetName(QStringLiteral("Мой этаж"));
    const auto package = [&](const QString &AName, const QByteArray &ADescription) {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("fireModel.xml")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ADescription);
        file.close();
        const QString name = Files.filePath(AName);
        ZipDirectory(folder.path(), name);
        return name;
    };
    const QString over =
        package(QStringLiteral("over.fmt"), Description(QByteArray(), QByteArray("<Floor/>").repeated(201)));
    try {
        Project->LoadFromFile(over);
        ADD_FAILURE() << "opened";
    } catch (const EQvError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Ошибка при открытии файла: %1\nЧисло этажей в файле (201) больше "
                                 "допустимого (200).")
                      .arg(QDir::toNativeSeparators(over)));
    }
    ASSERT_EQ(Project->FloorList()->Count(), 1);
    EXPECT_EQ(Project->FloorList()->GetItem(0)->GetName(), QStringLiteral("Мой этаж"));

    const QString unknown =
        package(QStringLiteral("unknown.fmt"),
                Description(QByteArray(), QByteArray("<a/>").repeated(1048577) + "<Floor/>"));
    EXPECT_LT(QFileInfo(unknown).size(), 16 * 1024);
    Project->LoadFromFile(unknown);
    EXPECT_EQ(Project->FloorList()->Count(), 1);
}
