// Writes the seed corpora of the fuzz harnesses with the program's own writers: a few small
// models (the sample office floor of the painter tests, an empty plan, a zone-model run of one
// room) saved in every format a reader takes.
//   qv_fuzz_seeds <folder>          writes <folder>/<reader>/<seed> (tests/fuzz/corpus)
//   qv_fuzz_seeds --check r1,r2,..  writes into a temporary folder and fails unless every named
//                                   reader got a seed
#include "FuzzFixtures.h"
#include "common/AppFolders.h"
#include "common/ZipByHand.h"
#include "common/ZipTwins.h"

#include "base/FileUtils.h"
#include "base/StreamUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Cp1251.h"
#include "base/u_GlobalState.h"
#include "base/u_IniFile.h"
#include "base/u_YV_DrawingSets.h"
#include "draft/u_DraftLayers.h"
#include "fire/test_ReportXmlModel.h"
#include "fire/uZoneMathResultStreamSerializer.h"
#include "fire/u_ReportXml.h"
#include "plan/u_BackImageList.h"
#include "plan/u_GraphicCopy.h"
#include "plan/u_YV_PipeLine.h"
#include "project/SampleFloor.h"
#include "project/u_AttachList.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_UnionModel.h"
#include "project/u_XMLIsmSerilizer.h"
#include "project/u_XqClipboard.h"
#include "report/PngChunks.h"
#include "report/RichTestFixtures.h"
#include "report/RtfReader.h"
#include "report/RtfWriter.h"
#include "risk/uGeneralProject.h"
#include "risk/uRClasses.h"
#include "risk/uScenario.h"
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"
#include "zone/ZoneTestModel.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPolygon>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

#include <pugixml.hpp>
#include <zip.h>

namespace {

QString g_out;

QString SeedPath(const char *AReader, const QString &AName)
{
    const QString dir = g_out + QLatin1Char('/') + QLatin1String(AReader);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + AName;
}

void WriteSeed(const char *AReader, const QString &AName, const QByteArray &ABytes)
{
    QFile file(SeedPath(AReader, AName));
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size())
        throw EQvError(QStringLiteral("Не удалось записать ") + file.fileName());
}

QByteArray FileBytes(const QString &AName)
{
    QFile file(AName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- fire plan and network ----

void PlanSeeds()
{
    TSampleFloor sample;
    sample.Build();
    sample.Plan->SaveToFile(SeedPath("xqt", QStringLiteral("office.xqt")));
    sample.Net->SaveToFile(SeedPath("yvt", QStringLiteral("office.yvt")));

    TPlanFixture empty;
    empty.Floors.Add(std::make_unique<TFloor>());
    empty.Plan->SetFloorCount(1);
    empty.Plan->SaveToFile(SeedPath("xqt", QStringLiteral("empty.xqt")));

    // Two floors, one room each.
    TPlanFixture two;
    two.Floors.Add(std::make_unique<TFloor>());
    two.Floors.Add(std::make_unique<TFloor>());
    two.Plan->SetFloorCount(2);
    two.AddRoom(QStringLiteral("Зал"), RectOutline(0, 0, 100, 80), 0);
    two.AddRoom(QStringLiteral("Холл"), RectOutline(0, 0, 60, 60), 1);
    two.Plan->SaveToFile(SeedPath("xqt", QStringLiteral("two_floors.xqt")));

    // The network clipboard: every segment of the sample selected and copied.
    for (int i = 1; i <= sample.Net->GetAreaSize(); ++i)
        sample.Net->Area[size_t(i)].select = true;
    sample.Net->MouseXY = QPoint(40, 40);
    sample.Net->CopySelect();
    WriteSeed("clip_net", QStringLiteral("office.xml"), sample.Net->BufferToText().toUtf8());
    WriteSeed("clip_net", QStringLiteral("empty.xml"),
              THollant(&sample.Sets, &sample.Floors).BufferToText().toUtf8());

    // The plan clipboard: rooms and doors of the sample, then persons with their safe area.
    TGraphicCopy buffer;
    for (int i = 0; i < 3; ++i)
        buffer.AddObject(sample.Plan->Rooms.GetItem(i));
    for (int i = 0; i < 3; ++i)
        buffer.AddObject(sample.Plan->Doors.GetItem(i));
    QRect bounds(QPoint(40, 40), QPoint(640, 360));
    const auto clipText = [&] {
        TXqClipboardLists lists = ClipboardLists(buffer, bounds);
        return XqClipboardText(lists).toUtf8();
    };
    WriteSeed("clip_plan", QStringLiteral("rooms_doors.xml"), clipText());
    qvfuzz::TFuzzPlan persons;
    buffer.Clear();
    buffer.AddObject(persons.Plan->SafeAreaList()[0]);
    for (int i = 0; i < persons.Plan->PersonList().Count(); ++i)
        buffer.AddObject(persons.Plan->PersonList()[i]);
    auto ramp = std::make_unique<TRamp>(0);
    ramp->Bounds = RectOutline(300, 300, 40, 20);
    buffer.AddObject(ramp.get());
    bounds = QRect(QPoint(0, 0), QPoint(400, 400));
    WriteSeed("clip_plan", QStringLiteral("persons.xml"), clipText());
}

// ---- individual-flow results ----

void IsmSeeds()
{
    qvfuzz::TFuzzPlan f;
    TXqPerson *walker = f.Plan->PersonList()[0];
    TXqPerson *idle = f.Plan->PersonList()[1];
    TXqHistoryList &h = walker->History();
    h.AddPoint(QPoint(10, 10), 0, false);
    h.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    h.AddPoint(QPoint(20, 10), 0.75, false);
    h.AddPoint(QPoint(30, 10), 0.5, false);
    h.AddHistory(0, 1, 2.5, 0.25, 0.1, false, true, idle);
    walker->SetState(psInEnd);
    TXqHistoryList &h2 = f.Plan->PersonList()[2]->History();
    h2.AddPoint(QPoint(50, 10), 0, false);
    h2.AddHistory(0, 0, 0, 0, 0, false, false, nullptr);
    h2.AddPoint(QPoint(50, 40), 1.5, true);
    h2.AddHistory(0, 1, 0, 0, 0, true, false, nullptr);
    TXMLIsmSerilizer(f.Plan.get()).SaveToFile(SeedPath("ismresult", QStringLiteral("IsmScen1.ismresult")));
}

// ---- zone-model result ----

void ZoneSeeds()
{
    // One fire room, run for two seconds; then a corridor of two rooms with an opening.
    TZoneMath one;
    one.ModelParams = TypicalModelParams();
    one.ModelParams.Tmodel = 2;
    one.ModelParams.step = 0.1;
    one.AddRoom(25, 20, 3, 50, 0, 1.7, QStringLiteral("Очаг"), 0, false, true, 0, 7);
    one.ochag_room = 0;
    SetProtectParams(one);
    if (!one.iCalc())
        throw EQvError(QStringLiteral("Расчет зонной модели не выполнен"));
    const auto save = [](TZoneMath &AModel, const QString &AName, bool AWithHash) {
        TZoneMathResultStreamSerializer s(&AModel);
        if (AWithHash)
            s.FMeta.FGraphicXqHash = QStringLiteral("0123456789abcdef");
        s.FMeta.FRoomCount = int32_t(AModel.Room.size());
        s.SaveToFile(SeedPath("zone_result", AName));
    };
    save(one, QStringLiteral("one_room.xqresult"), false);

    TModelParams p = TypicalModelParams();
    p.Tmodel = 2;
    p.step = 0.2;
    auto corridor = MakeCorridor(2, p);
    if (!corridor->iCalc())
        throw EQvError(QStringLiteral("Расчет зонной модели не выполнен"));
    save(*corridor, QStringLiteral("corridor.xqresult"), true);
}

// ---- short zone-model result ----

void ZoneShortSeeds()
{
    // The fire room with extinguishing and a calculation point, a corridor and an opening; then
    // a single room without points or openings.
    TShortResultModel two;
    TGraphicRoom *fire = two.AddPlanRoom(QStringLiteral("Очаг"), TShortResultModel::Rect(0, 0, 100, 50));
    fire->AutoPAvl = true;
    two.Plan->SetFireRoom(fire);
    TGraphicRoom *hall = two.AddPlanRoom(QStringLiteral("Коридор"), TShortResultModel::Rect(100, 0, 100, 50));
    two.AddRunRoom(fire, 50, 30, true, true, 1)->FDataList[0]->t_OFP_Roi[0] = 0.5;
    two.AddRunRoom(hall, 50, 30, false, false, 0)->FDataList[0]->Dist2Evak = 2;
    two.Run.AddProem(0, 1, 2, 0.9, 0, 0, 0, 100, 0, 11);
    two.Run.AddProem(1, 0, 2, 0.9, 0, 0, 0, 100, 0, 11);
    TXqXmlReport(&two.Run, two.Model.get(), nullptr, nullptr, false, 0)
        .GenerateReport(SeedPath("zone_short", QStringLiteral("two_rooms.xqshortexport")));
    // The same result as the assessment takes it into a scenario.
    TXqXmlReport(&two.Run, two.Model.get(), nullptr, nullptr, false, 0)
        .GenerateReport(SeedPath("risk_results", QStringLiteral("two_rooms.xqshortexport")));

    TShortResultModel one;
    TGraphicRoom *room = one.AddPlanRoom(QStringLiteral("1"), TShortResultModel::Rect(0, 0, 50, 50));
    one.Plan->SetFireRoom(room);
    one.AddRunRoom(room, 25, 20, true, false, 0);
    TXqXmlReport(&one.Run, one.Model.get(), nullptr, nullptr, false, 0)
        .GenerateReport(SeedPath("zone_short", QStringLiteral("one_room.xqshortexport")));
}

// ---- project, single-model document and package ----

void ProjectSeeds(const QString &ATemp)
{
    TFMScenario project(nullptr, ATemp);
    project.New();
    TFireModel *base = project.BaseModel();
    base->Ovindra()->AddFloor();
    project.FloorList()->GetItem(1)->SetName(QStringLiteral("Второй"));
    project.BackImages()->SetImage(0, QImage(8, 6, QImage::Format_ARGB32));
    for (int floor = 0; floor < 2; ++floor) {
        auto room = std::make_unique<TGraphicRoom>(floor);
        room->Bounds = QPolygon(QRect(10 + floor * 5, 10, 100, 80));
        room->Height = 3.5 + floor;
        TGraphicRoom *added = base->Ovindra()->Rooms.Add(std::move(room));
        base->Ovindra()->DoObjectChange(ct_Add, it_XQRoom, added);
    }
    if (!base->HollantNil()) {
        THollant *net = base->Hollant();
        net->activ_etag = 1;
        net->Fasten = false;
        net->MouseXY = QPoint(30, 30);
        net->AddNode(ntEnter);
        net->MouseXY = QPoint(200, 30);
        net->AddNode(ntExit);
        net->AddArea(1, 2, atHorizontal);
    }
    TFireModel *scenario = project.AddNewModel(0, true, -1, -1);
    scenario->SetID(project.ModelList()->AddID(scenario->ID()));
    scenario->SetName(QStringLiteral("Пожар в зале"));

    SaveFMScenarioXml(&project, SeedPath("firemodel_project", QStringLiteral("two_models.xml")));
    SaveFireModelXml(base, SeedPath("firemodel_package", QStringLiteral("base.xml")));
    project.SaveToFile(SeedPath("fmt", QStringLiteral("two_models.fmt")));

    TFMScenario empty(nullptr, ATemp);
    empty.New();
    SaveFMScenarioXml(&empty, SeedPath("firemodel_project", QStringLiteral("empty.xml")));
    SaveFireModelXml(empty.BaseModel(), SeedPath("firemodel_package", QStringLiteral("empty.xml")));
    empty.SaveToFile(SeedPath("fmt", QStringLiteral("empty.fmt")));

    // Hostile shapes: where the floors go, elements of no object's name (the project that once
    // opened with a million floors: 6 KB packed), and more floors than a project may hold; a
    // variant nested deeper than a description may be.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<FireModel><FireModel Index=\"0\">"
                            "<ModelInfo ModelType=\"0\"/></FireModel><FireModel Index=\"1\"><ModelInfo "
                            "ModelType=\"1\"/></FireModel>";
    const auto floors = [&](const QByteArray &AInside) {
        return head + "<FloorList>" + AInside + "<Floor Index=\"0\"/></FloorList></FireModel>\n";
    };
    QByteArray many;
    many.reserve(4 * 1048578);
    for (int i = 0; i < 1048577; ++i)
        many += "<a/>";
    WriteSeed("firemodel_project", QStringLiteral("floors_over_limit.xml"),
              floors(QByteArray("<Floor/>").repeated(200)));
    WriteSeed("firemodel_project", QStringLiteral("deep_variant.xml"),
              head + "<FireModel Index=\"2\"><Ovindra>" + QByteArray("<x>").repeated(100) +
                  QByteArray("</x>").repeated(100) + "</Ovindra></FireModel></FireModel>\n");
    const QString unknown = ATemp + QStringLiteral("/unknown.fmt");
    QFile::copy(SeedPath("fmt", QStringLiteral("empty.fmt")), unknown);
    {
        TZipArchive zip(unknown, TZipArchive::TMode::Update);
        zip.Write(QStringLiteral("fireModel.xml"), floors(many), 9);
        zip.Commit();
    }
    WriteSeed("fmt", QStringLiteral("unknown_floor_elements.fmt"), FileBytes(unknown));

    // One attached file named 10,000 times in the list.
    const QString attached = ATemp + QStringLiteral("/attached.bin");
    {
        QFile file(attached);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1 << 20, 'a')) != (1 << 20))
            throw EQvError(QStringLiteral("Не удалось записать вложение"));
    }
    TFMScenario listed(nullptr, ATemp);
    listed.New();
    const TAttachItem *first = listed.AttachList()->AddFromFile(attached);
    if (first == nullptr)
        throw EQvError(QStringLiteral("Вложение не добавлено"));
    for (int i = 1; i < 10'000; ++i) {
        auto item = std::make_unique<TAttachItem>();
        item->SetName(first->Name());
        item->SetFileName(first->FileName());
        listed.AttachList()->Add(std::move(item));
    }
    listed.SaveToFile(SeedPath("fmt", QStringLiteral("repeated_attachments.fmt")));
}

// ---- settings ----

void SettingsSeeds(const QString &ATemp)
{
    const QString name = ATemp + QStringLiteral("/settings.ini");
    {
        TGlobalState state(name);
        TRoomParams room = state.RoomParams();
        room.RoomColorTransp = 80;
        state.SetRoomParams(room);
        TISMParams ism;
        ism.MMColors[2] = 0x00FF00;
        state.SetISMParams(ism);
        state.SetBkgColor(0xEEEEEE);
        state.AddReopen(QStringLiteral("/home/user/Проекты/Школа.fmt"));
        state.ini->WriteString(QStringLiteral("View"), QStringLiteral("SEARCH"),
                               QStringLiteral("\"Зал\",Коридор"));
    }
    WriteSeed("settings", QStringLiteral("user.ini"), FileBytes(name));
    const QString sets = ATemp + QStringLiteral("/drawing.ini");
    TYV_DrawingSets drawing;
    drawing.SaveToFile(sets);
    WriteSeed("settings", QStringLiteral("drawing.ini"), FileBytes(sets));
    WriteSeed(
        "settings", QStringLiteral("hex_and_legacy.ini"),
        "[View]\r\nBkgColor=$00FFEEDD\r\nInvertMouseWheel=1\r\n; comment\r\n[Room]\r\nRoomColor=0x10\r\n");
}

// ---- reference dictionaries ----

void DictSeeds(const QString &ATemp)
{
    const QString common = ATemp + QStringLiteral("/dict/common");
    const QString user = ATemp + QStringLiteral("/dict/user");
    QDir().mkpath(common);
    {
        TTmaxItemList list;
        TXmlTmaxSerializer serializer(list, common, user + QStringLiteral("/Tmax"));
        serializer.Load();
        auto item = std::make_unique<TTmaxItem>();
        item->SetName(QStringLiteral("Московская обл."));
        item->SetPlace(QStringLiteral("Клин"));
        item->SetTmax(35.5);
        list.AddItem(std::move(item));
        serializer.Save();
        WriteSeed("dict", QStringLiteral("tmax.xml"), FileBytes(user + QStringLiteral("/Tmax/Main.xml")));
    }
    {
        TFPSItemList list;
        TXmlFPSSerializer serializer(list, common, user + QStringLiteral("/FPS"));
        serializer.Load();
        auto item = std::make_unique<TFPSItem>();
        item->SetName(QStringLiteral("Спринклерная установка"));
        item->SetTf(1000);
        item->SetPe(0.9);
        list.AddItem(std::move(item));
        serializer.Save();
        WriteSeed("dict", QStringLiteral("fps.xml"), FileBytes(user + QStringLiteral("/FPS/Main.xml")));
    }
    // Import lines: region;place;temperature, and a quoted field.
    WriteSeed("dict", QStringLiteral("import.txt"),
              QStringLiteral("Московская \"\"обл.\"\";Клин;35,5\nТверская;Тверь;34.25\n").toUtf8());
    // Lines ended every way, skipped lines, a line short of fields, a real time between failures
    // and a document beside the file that is not there.
    WriteSeed("dict", QStringLiteral("import_fields.txt"),
              QStringLiteral("А;Б;30\r\n\r;пропуск;1\rЖаркий;1000\nСистема;8760,5;;нет.pdf\n").toUtf8());
}

// ---- stream helpers ----

// The harness reads the first two bytes as five 3-bit steps (0 Bool, 1 Int, 2 Int64, 3 Double,
// 4 String, 5 embedded stream, 6 Base64 text, 7 plain string), then the stream.
QByteArray Steps(std::initializer_list<int> ASteps, const std::function<void(TStreamHelper &)> &AWrite)
{
    uint32_t bits = 0;
    int shift = 0;
    for (int step : ASteps) {
        bits |= uint32_t(step) << shift;
        shift += 3;
    }
    QByteArray bytes;
    bytes.append(char(bits & 0xFF));
    bytes.append(char((bits >> 8) & 0xFF));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TStreamHelper helper(&buffer);
    AWrite(helper);
    return bytes + buffer.data();
}

void StreamSeeds()
{
    WriteSeed("stream", QStringLiteral("numbers"), Steps({0, 1, 2, 3, 1}, [](TStreamHelper &h) {
                  h.WriteBool(true);
                  h.WriteInt(-7);
                  h.WriteInt64(TZoneMathResultStreamSerializer::Separator);
                  h.WriteDouble(1.5);
                  h.WriteInt(0x7FFFFFFF);
              }));
    WriteSeed("stream", QStringLiteral("strings"), Steps({4, 7, 4, 1, 1}, [](TStreamHelper &h) {
                  h.WriteString(QStringLiteral("Помещение 1"));
                  h.WriteString(QString());
                  h.WriteString(QStringLiteral("x"));
              }));
    WriteSeed("stream", QStringLiteral("embedded"), Steps({5, 2, 1, 1, 1}, [](TStreamHelper &h) {
                  QBuffer inner;
                  inner.open(QIODevice::ReadWrite);
                  TStreamHelper innerHelper(&inner);
                  innerHelper.WriteString(QStringLiteral("вложенный"));
                  innerHelper.WriteInt64(42);
                  inner.seek(0);
                  h.WriteStream(inner);
                  h.WriteInt64(TZoneMathResultStreamSerializer::Separator);
              }));
    QByteArray base64 = Steps({6, 1, 1, 1, 1}, [](TStreamHelper &) {});
    base64 += "0JrQvtGA0LjQtNC+0YA=\r\nAAEC";
    WriteSeed("stream", QStringLiteral("base64"), base64);
}

bool CheckAll(const QStringList &AReaders)
{
    bool ok = true;
    for (const QString &reader : AReaders) {
        const QDir dir(g_out + QLatin1Char('/') + reader);
        if (dir.entryList(QDir::Files).isEmpty()) {
            std::fprintf(stderr, "no seed for %s\n", qPrintable(reader));
            ok = false;
        }
    }
    return ok;
}

} // namespace

// ---- survey draft texts ----

// The harness takes the first byte as the kind: 0 "project.json", 1 a ".vks" pick list, 2 a ".dml" layer set.
void DraftSeeds(const QString &ATemp)
{
    const QByteArray project =
        R"json({"id": "d1", "floors": [{"ID": 1, "name": "Первый", "LayoutSrc": "plan.png?v=2",
 "width": 800, "height": 600, "data": {"ELSCALE": 1.5,
 "LISTROOM": [{"points": [{"x": 10, "y": 10}, {"x": 200, "y": 10}, {"x": 200, "y": 150}], "color": "HSL(120, 50%, 60%)",
   "height": 3.2, "width": 5, "depth": 6.5, "name": "T2", "commentary": {"text": ["сырость"], "photo": ["p/1.jpg"]}}],
 "DOOR": [{"points": [{"x": 200, "y": 80}], "width": 0.9, "direction": "LEFT", "isantifire": true, "color": "#ff0000"}],
 "MAN": [{"points": [{"x": 50, "y": 50}], "count": 12, "Projection": "T1", "mobility": "T0", "staff": false}],
 "SIZE": [{"points": [{"x": 10, "y": 10}, {"x": 200, "y": 10}], "size": "9,5 м"}]}}],
 "data": {"name": "Склад", "Address": "ул. Мира, 1", "Attic": true, "Heating": {"ID": 2},
 "WorkingHours": {"fullday": false, "from": "2024-01-01T08:00:00", "to": "18:00"},
 "Constructions": [{"ID": 1, "comment": {"text": ["кирпич"]}}], "commentaries": {"media": ["v/a.mov"]}}})json";
    WriteSeed("draft_json", QStringLiteral("project.json"), QByteArray(1, '\0') + project);
    // Nested deeper than a survey may be.
    WriteSeed("draft_json", QStringLiteral("deep.json"),
              QByteArray(1, '\0') + "{\"floors\":" + QByteArray("[").repeated(300) +
                  QByteArray("]").repeated(300) + "}");
    WriteSeed("draft_json", QStringLiteral("elements.vks"),
              QByteArray(1, '\1') + FileBytes(QStringLiteral(":/data/draft/ElementsData.vks")));
    WriteSeed("draft_json", QStringLiteral("relaxed.vks"),
              QByteArray(1, '\1') + QByteArray("[{Name:STAIR,List:[\"Л1\",\"Л2\",],},{nameForBlock: \"MAN\", "
                                               "List1: [\"a\"], List2: [\"b\"]}]"));
    TDraftParamLayerList layers;
    auto *rooms = dynamic_cast<TDraftParamLayer *>(layers.AddLayer(itRoom));
    rooms->Name = QStringLiteral("Высокие, \"большие\"");
    rooms->Visible = true;
    TDraftParamValue *height = rooms->AddParamValue(QStringLiteral("HEIGHT"));
    height->Option = poBT;
    height->SetValueLow(QStringLiteral("2.5"));
    height->SetValueHigh(QStringLiteral("4"));
    rooms->AddParamValue(QStringLiteral("NAMEINDEX"))->Excl = true;
    auto *notes = dynamic_cast<TDraftParamLayer *>(layers.AddLayer(itCommentary));
    notes->AddParamValue(QStringLiteral("COMMENT"))->SetValueLow(QStringLiteral("*ДВЕР+*"));
    layers.AddLayer(TDraftItemType::itNone)->Name = QStringLiteral("Все");
    const QString dml = ATemp + QStringLiteral("/set.dml");
    if (!layers.SaveToFile(dml))
        throw EQvError(QStringLiteral("Не удалось записать ") + dml);
    WriteSeed("draft_json", QStringLiteral("set.dml"), QByteArray(1, '\2') + FileBytes(dml));

    // The same draft as an archive, with the floor's plan and a comment's photo.
    const QString folder = ATemp + QStringLiteral("/draft_zip");
    QDir().mkpath(folder + QStringLiteral("/p"));
    QFile json(folder + QStringLiteral("/project.json"));
    if (!json.open(QIODevice::WriteOnly) || json.write(project) != project.size())
        throw EQvError(QStringLiteral("Не удалось записать ") + json.fileName());
    json.close();
    QImage plan(8, 6, QImage::Format_RGB32);
    plan.fill(Qt::white);
    plan.save(folder + QStringLiteral("/plan.png"), "PNG");
    plan.save(folder + QStringLiteral("/p/1.jpg"), "JPEG");
    ZipDirectory(folder, SeedPath("draft_zip", QStringLiteral("draft.zip")));
}

// ---- update answer and background pictures ----

void UpdateReplySeeds()
{
    // The answer the update server gives, and one with numbers and other spellings of the names.
    WriteSeed(
        "update_reply", QStringLiteral("answer.json"),
        R"({"Version": "2.4.0.6", "Url": "http://127.0.0.1/setup.exe", "MD5": "0123456789abcdef0123456789abcdef",
 "Size": 12345, "History": "Исправлено:\r\n- печать"})");
    WriteSeed(
        "update_reply", QStringLiteral("numbers.json"),
        R"({"version": 3, "URL": "a/b\\setup.msi", "md5": "AB", "SIZE": 1.5e3, "extra": [1, {"a": null}]})");
}

void BimgSeeds(const QString &ATemp)
{
    QImage picture(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(40 * x, 80 * y, 200, 255 - 50 * x));
    SaveBimgFile(picture, SeedPath("bimg", QStringLiteral("own.bimg")));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    WriteSeed("bimg", QStringLiteral("picture.png"), png.data());
    // Our layout's header claiming 16384 x 32767 pixels, over the picture limit, with one row.
    QByteArray huge = EncodeBimg(picture).left(54) + QByteArray(16384 * 4, '\x7f');
    qToLittleEndian<quint32>(16384, huge.data() + 18);
    qToLittleEndian<quint32>(quint32(-32767), huge.data() + 22);
    WriteSeed("bimg", QStringLiteral("huge_claim.bimg"), huge);

    // Assessment blocks: a zone-model source export of a plan with two rooms, and pictures.
    TFMScenario project(nullptr, ATemp + QStringLiteral("/blocks"));
    project.New();
    TGraphicXQ &plan = *project.BaseModel()->Ovindra();
    for (int i = 0; i < 2; ++i) {
        auto fresh = std::make_unique<TGraphicRoom>(0);
        fresh->Bounds = QPolygon(QRect(i * 100, 0, 100, 50));
        TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
        plan.SetupParent(room);
        room->SetID(plan.Mapping()->Add(room, 0));
    }
    const QString source = ATemp + QStringLiteral("/source.xqrepsrc");
    TXqXmlSouceReport(project.BaseModel(), true).GenerateReport(source);
    WriteSeed("blocks", QStringLiteral("source.xqrepsrc"), QByteArray(1, '\0') + FileBytes(source));
    WriteSeed("blocks", QStringLiteral("picture.png"), QByteArray(1, '\1') + png.data());
    for (const auto &[kind, format] : {std::pair<char, const char *>{'\2', "BMP"}, {'\3', "JPEG"}}) {
        QBuffer bytes;
        bytes.open(QIODevice::WriteOnly);
        picture.save(&bytes, format);
        WriteSeed("blocks", QStringLiteral("picture.") + QString::fromLatin1(format).toLower(),
                  QByteArray(1, kind) + bytes.data());
    }
}

// ---- RTF of the reports and the report texts ----

// Pictures as the report engine sizes them: a PNG declaring its resolution, one declaring none,
// one in a unit the decoder ignores, and a JPEG, which is no PNG.
void ReportPictureSeeds()
{
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(20, 120, 220));
    picture.setDotsPerMeterX(5906);
    picture.setDotsPerMeterY(11811);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    WriteSeed("report_picture", QStringLiteral("declared.png"), png.data());
    WriteSeed("report_picture", QStringLiteral("none.png"),
              EditPng(png.data(), [](QByteArray &AType, QByteArray &) {
                  if (AType == "pHYs")
                      AType.clear();
              }));
    WriteSeed("report_picture", QStringLiteral("unit.png"),
              EditPng(png.data(), [](QByteArray &AType, QByteArray &ABody) {
                  if (AType == "pHYs")
                      ABody = PhysBody(5906, 11811, 0);
              }));
    QBuffer jpeg;
    jpeg.open(QIODevice::WriteOnly);
    picture.save(&jpeg, "JPEG");
    WriteSeed("report_picture", QStringLiteral("photo.jpg"), jpeg.data());

    // The same put into a report: the extension's number, the template's page width in twips
    // (A4, eight little-endian bytes), then the file.
    const auto inserted = [](char AExt, qint64 APageWidth, const QByteArray &AFile) {
        QByteArray width(8, '\0');
        qToLittleEndian<qint64>(APageWidth, width.data());
        return QByteArray(1, AExt) + width + AFile;
    };
    WriteSeed("report_insert", QStringLiteral("declared.png"), inserted(0, 11906, png.data()));
    WriteSeed("report_insert", QStringLiteral("photo.jpg"), inserted(1, 11906, jpeg.data()));
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    picture.save(&bmp, "BMP");
    WriteSeed("report_insert", QStringLiteral("picture.bmp"), inserted(2, 16838, bmp.data()));
    // A placeable metafile's header, which Qt does not read: placed as a stand-in.
    WriteSeed("report_insert", QStringLiteral("drawing.wmf"),
              inserted(4, 11906, QByteArray::fromHex("d7cdc69a000000000000e803e80360000000000000")));
}

void RtfSeeds()
{
    // Pieces that once multiplied: a hundred tab stops held by every paragraph and group, cell
    // definitions repeated by every row.
    WriteSeed("rtf", QStringLiteral("many_tab_stops.rtf"),
              "{\\rtf1 \\pard" + QByteArray("\\tx100").repeated(100) + QByteArray("{a\\par}").repeated(50) +
                  "}");
    WriteSeed("rtf", QStringLiteral("row_definitions.rtf"),
              "{\\rtf1 \\trowd" + QByteArray("\\cellx100").repeated(200) + QByteArray("\\row").repeated(200) +
                  "}");
    // The builders' document and the same read and written back; a document in the style of
    // common word processors: character sets, Unicode with skip counts, a merged table, fields,
    // a metafile, an embedded object and binary picture data.
    const QByteArray built = richfix::BuilderRtf(richfix::PngPicture(8, 6));
    WriteSeed("rtf", QStringLiteral("builders.rtf"), built);
    WriteSeed("rtf", QStringLiteral("written.rtf"), rich::WriteRtf(rich::ReadRtf(built)));
    WriteSeed(
        "rtf", QStringLiteral("word.rtf"),
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;}{\\*\\unknown x}\\paperw11906\\paperh16838\n"
        "\\pard\\qc\\tqr\\tldot\\tx9000 {\\f0 Caf\\'e9}\\tab{\\f1\\uldb \\'cf\\'f0}{\\uc2\\u1046\\'c6\\'c6}"
        "{\\uc0\\u1047}{\\cf1\\super 2}\\par\n"
        "\\trowd\\trgaph108\\clvmgf\\clbrdrt\\brdrs\\brdrw10\\cellx2000\\clmgf\\cellx4000\\clmrg\\cellx6000\n"
        "\\pard\\intbl A\\cell B\\cell \\cell\\row\n"
        "\\trowd\\clvmrg\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl \\cell C\\cell D\\cell\\row\n"
        "\\pard {\\field{\\*\\fldinst {\\i EQ \\\\f(1;2)}}{\\fldrslt 1/2}}{\\*\\bkmkstart b}x{\\*\\bkmkend "
        "b}\\par\n"
        "\\pard {\\pict\\wmetafile8\\picw100\\pich50\\picwgoal567\\pichgoal283 0100090000035a00}"
        "{\\pict\\jpegblip\\picw1\\pich1\\bin3 {}\\}"
        "{\\object\\objemb\\objw500\\objh300{\\*\\objdata 0105}{\\result {\\pict\\emfblip\\picw10\\pich10 "
        "0102}}}\\par}");
}

// ---- rich text, assessment and survey texts beyond what they may become ----

void TextBoundSeeds()
{
    // One paragraph longer than the editor shows, a font name longer than any, a run of
    // characters Qt holds as objects, more boxes than are drawn, and tables over the shown cells
    // (rows of cells at edges of their own make a grid of rows times edges).
    WriteSeed("rtf", QStringLiteral("long_paragraph.rtf"), "{\\rtf1 " + QByteArray(16'385, 'a') + "}");
    WriteSeed("rtf", QStringLiteral("long_font_name.rtf"),
              "{\\rtf1{\\fonttbl{\\f0 " + QByteArray(1025, 'n') + ";}}\\f0 x\\par}");
    WriteSeed("rtf", QStringLiteral("control_characters.rtf"),
              "{\\rtf1 " + QByteArray("\\'01\\'02x").repeated(2000) + "\\par}");
    WriteSeed("rtf", QStringLiteral("boxes.rtf"),
              "{\\rtf1 " + QByteArray("{\\pict\\wmetafile8 0}").repeated(2001) + "\\par}");
    QByteArray grid = "{\\rtf1 \\trowd\\cellx500\\pard\\intbl a\\cell\\row ";
    for (int r = 1; r <= 101; ++r)
        grid += "\\trowd\\cellx" + QByteArray::number(r * 100) + "\\pard\\intbl " + QByteArray::number(r) +
                "\\cell\\row ";
    WriteSeed("rtf", QStringLiteral("shown_cells.rtf"), grid + "\\pard x\\par}");
    // Rich texts where the assessment may hold them: as attributes, in pieces, in a scenario.
    WriteSeed(
        "cmrep", QStringLiteral("rich_texts.cmrep"),
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Root TasksRtf=\"{\\rtf1 a}\"><ObjectDescriptionRtf>"
        "{\\rtf1 <![CDATA[b]]>}</ObjectDescriptionRtf><FireHazardRtf_0>c</FireHazardRtf_0><ScenarioList>"
        "<Scenario><ScenarioEvacDescriptionRtf>d</ScenarioEvacDescriptionRtf></Scenario></ScenarioList>"
        "</Root>\n");
    // A name longer than a survey's string may be.
    WriteSeed("draft_json", QStringLiteral("long_string.json"),
              QByteArray(1, '\0') + "{\"data\": {\"name\": \"" + QByteArray(65'537, 'x') + "\"}}");
}

// ---- report template ----

// A DOCX package of the given parts (name, bytes), with the content types and relationships the
// engine looks for. Stored without compression, so that the fuzzer's changes reach the XML; the
// program's own packer (compressed) when ADeflate.
QByteArray DocxPackage(const QString &ATemp, const QList<std::pair<QString, QByteArray>> &AParts,
                       bool ADeflate = false)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    QList<std::pair<QString, QByteArray>> parts = AParts;
    parts.append(
        {QStringLiteral("[Content_Types].xml"),
         head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"rels\" ContentType=\"application/"
                "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                "ContentType=\"application/xml\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
                "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"});
    parts.append(
        {QStringLiteral("_rels/.rels"),
         head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>"});
    const QString zipName = ATemp + QStringLiteral("/seed.docx");
    QFile::remove(zipName);
    if (ADeflate) {
        const QString dir = ATemp + QStringLiteral("/docx");
        QDir(dir).removeRecursively();
        for (const auto &p : parts) {
            const QString name = dir + QLatin1Char('/') + p.first;
            QDir().mkpath(QFileInfo(name).absolutePath());
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(p.second) != p.second.size())
                throw EQvError(QStringLiteral("Не удалось записать ") + name);
        }
        ZipDirectory(dir + QLatin1Char('/'), zipName);
        return FileBytes(zipName);
    }
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(zipName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw EQvError(QStringLiteral("Не удалось создать ") + zipName);
    for (const auto &p : parts) {
        zip_source_t *src = zip_source_buffer(zip, p.second.constData(), zip_uint64_t(p.second.size()), 0);
        const zip_int64_t index =
            src ? zip_file_add(zip, p.first.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 || zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) != 0) {
            if (src && index < 0)
                zip_source_free(src);
            zip_discard(zip);
            throw EQvError(QStringLiteral("Не удалось записать ") + zipName);
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        throw EQvError(QStringLiteral("Не удалось записать ") + zipName);
    }
    return FileBytes(zipName);
}

void DocxSeeds(const QString &ATemp)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    const QByteArray ns =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    auto run = [](const QByteArray &AText) {
        return "<w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r>";
    };
    auto para = [](const QByteArray &ARuns) { return "<w:p>" + ARuns + "</w:p>"; };
    // Placeholders split over runs, blocks, a table holding one, a header, a list, a style, a picture
    // and a table of contents.
    const QByteArray body =
        para("<w:pPr><w:pStyle w:val=\"Body\"/><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>"
             "</w:pPr>" +
             run("one {") + "<w:r><w:rPr><w:b/></w:rPr><w:t>X</w:t></w:r>" + run("}<w:tab/>")) +
        para(run("{If_A}gone") + "<w:r><w:br/></w:r>" + run("{EndIf_A} {If_B}kept{EndIf_B} {Del}")) +
        "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
        "<w:gridCol w:w=\"3000\"/></w:tblGrid><w:tr><w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/>"
        "<w:vMerge w:val=\"restart\"/></w:tcPr>" +
        para(run("{TOTALRISKTAB_NS,S,I}")) + "</w:tc><w:tc><w:tcPr><w:gridSpan w:val=\"1\"/></w:tcPr>" +
        para(run("b")) + para(QByteArray()) +
        "</w:tc></w:tr><w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr><w:p/></w:tc><w:tc>" + para(run("{X}")) +
        "</w:tc></w:tr></w:tbl>" +
        para("<w:r><w:drawing><wp:inline><wp:extent cx=\"9525\" cy=\"9525\"/><wp:docPr id=\"1\" name=\"p\"/>"
             "<a:graphic><a:graphicData><a:blip r:embed=\"rIdImg\"/></a:graphicData></a:graphic></wp:inline>"
             "</w:drawing></w:r>" +
             run("{Sub}")) +
        para("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TOC \\o </w:instrText></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>") +
        "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
        "<w:pgMar w:left=\"1701\" w:right=\"850\"/></w:sectPr>";
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray rels =
        head +
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rIdH\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
        "relationships/header\" Target=\"header1.xml\"/><Relationship Id=\"rIdImg\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
        "Target=\"media/image1.png\"/><Relationship Id=\"rIdN\" Type=\"http://schemas.openxmlformats.org/"
        "officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/></Relationships>";
    const QList<std::pair<QString, QByteArray>> fullParts = {
        {QStringLiteral("word/document.xml"),
         head + "<w:document " + ns + "><w:body>" + body + "</w:body></w:document>"},
        {QStringLiteral("word/_rels/document.xml.rels"), rels},
        {QStringLiteral("word/header1.xml"),
         head + "<w:hdr " + ns + ">" + para(run("Отчет {X}")) + "</w:hdr>"},
        {QStringLiteral("word/styles.xml"),
         head + "<w:styles " + ns +
             "><w:style w:type=\"paragraph\" w:styleId=\"Body\"><w:name w:val=\"Body\"/>"
             "</w:style></w:styles>"},
        {QStringLiteral("word/numbering.xml"),
         head + "<w:numbering " + ns +
             "><w:abstractNum w:abstractNumId=\"0\"><w:nsid w:val=\"00AA00AA\"/>"
             "<w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"decimal\"/></w:lvl></w:abstractNum><w:num "
             "w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"},
        {QStringLiteral("word/settings.xml"), head + "<w:settings " + ns + "/>"},
        {QStringLiteral("word/media/image1.png"), png}};
    WriteSeed("docx", QStringLiteral("template.docx"), DocxPackage(ATemp, fullParts));
    WriteSeed("docx", QStringLiteral("deflated.docx"), DocxPackage(ATemp, fullParts, true));
    // The main part alone: the harness makes the package around it.
    WriteSeed("docx", QStringLiteral("document.xml"), fullParts.front().second);
    // Tables and content controls nested 20,000 deep (packed, 3 KB each): the story's walk once ran
    // out of stack on them.
    const auto deep = [&](const QByteArray &AOpen, const QByteArray &AClose) {
        return head + "<w:document " + ns + "><w:body>" + AOpen.repeated(20000) + para(run("{T}")) +
               AClose.repeated(20000) + "</w:body></w:document>";
    };
    WriteSeed("docx", QStringLiteral("deep_tables.docx"),
              DocxPackage(ATemp,
                          {{QStringLiteral("word/document.xml"),
                            deep("<w:tbl><w:tr><w:tc>", "</w:tc></w:tr></w:tbl>")}},
                          true));
    WriteSeed("docx", QStringLiteral("deep_content_controls.docx"),
              DocxPackage(ATemp,
                          {{QStringLiteral("word/document.xml"),
                            deep("<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>")}},
                          true));
    // The smallest package the engine takes: a body without relationships.
    WriteSeed("docx", QStringLiteral("minimal.docx"),
              DocxPackage(ATemp, {{QStringLiteral("word/document.xml"), head + "<w:document " + ns +
                                                                            "><w:body>" + para(run("{T}")) +
                                                                            "</w:body></w:document>"}}));
}

// Documents put in where a project's attachment goes: the first byte "d" for a Word document, "r"
// for an RTF one, then the page width as the pictures have it (A4), then the file.
void ReportInsertDocumentSeeds()
{
    const auto inserted = [](char AKind, const QByteArray &AFile) {
        QByteArray width(8, '\0');
        qToLittleEndian<qint64>(11906, width.data());
        return QByteArray(1, AKind) + width + AFile;
    };
    WriteSeed("report_insert", QStringLiteral("attached.docx"),
              inserted('d', FileBytes(SeedPath("docx", QStringLiteral("template.docx")))));
    WriteSeed("report_insert", QStringLiteral("deep_tables.docx"),
              inserted('d', FileBytes(SeedPath("docx", QStringLiteral("deep_tables.docx")))));
    WriteSeed("report_insert", QStringLiteral("attached.rtf"),
              inserted('r', FileBytes(SeedPath("rtf", QStringLiteral("word.rtf")))));
    WriteSeed("report_insert", QStringLiteral("deep_groups.rtf"),
              inserted('r', "{\\rtf1 " + QByteArray("{").repeated(1001) + "x" +
                                QByteArray("}").repeated(1001) + "}"));
}

// ---- what a package may cost: parts never unpacked, two entries of one name, long blocks ----

// The package of ADocxParts with its first entry ANamed claiming AClaimed bytes unpacked (below
// 4 GiB): a part nothing parses, which must go into the report as it is stored.
QByteArray DocxClaimingEntry(const QString &ATemp, const QString &ANamed, qint64 AClaimed,
                             const QList<std::pair<QString, QByteArray>> &AParts)
{
    QList<std::pair<QString, QByteArray>> parts = {{ANamed, QByteArray(4096, '\0')}};
    parts += AParts;
    QByteArray bytes = DocxPackage(ATemp, parts);
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (!bytes.startsWith(QByteArray("PK\x03\x04", 4)) || central < 0)
        throw EQvError(QStringLiteral("Не удалось записать пакет с заявленным размером"));
    qToLittleEndian(quint32(AClaimed), bytes.data() + 22);
    qToLittleEndian(quint32(AClaimed), bytes.data() + central + 24);
    return bytes;
}

void DocxPackageBoundSeeds(const QString &ATemp)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
    const QByteArray ns = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const auto para = [](const QByteArray &AText) {
        return "<w:p><w:r><w:t xml:space=\"preserve\">" + AText + "</w:t></w:r></w:p>";
    };
    const auto document = [&](const QByteArray &ABody) {
        return head + "<w:document " + ns + "><w:body>" + ABody + "</w:body></w:document>";
    };
    // Two main parts: the first checked and filled, the second (tables nested 20,000 deep) the one
    // a report would have kept.
    const QString twins = ATemp + QStringLiteral("/twins.docx");
    if (!WriteZipWithTwins(twins,
                           {{QStringLiteral("[Content_Types].xml"),
                             head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                    "content-types\"><Default Extension=\"xml\" "
                                    "ContentType=\"application/xml\"/></Types>"},
                            {QStringLiteral("word/document.xml"), document(para("{T} {Sub} {X}"))},
                            {QStringLiteral("word/documenX.xml"),
                             document(QByteArray("<w:tbl><w:tr><w:tc>").repeated(20000) + para("x") +
                                      QByteArray("</w:tc></w:tr></w:tbl>").repeated(20000))}},
                           QStringLiteral("word/document.xml"), QStringLiteral("word/documenX.xml")))
        throw EQvError(QStringLiteral("Не удалось записать ") + twins);
    WriteSeed("docx", QStringLiteral("twin_main_parts.docx"), FileBytes(twins));
    // A part nothing parses claiming 1.9 GB, and a picture the main part shows claiming as much.
    const QByteArray picture =
        "<w:p><w:r><w:drawing><a:blip xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "r:embed=\"rIdBig\"/></w:drawing></w:r>" +
        para("{T}") + "</w:p>";
    const QByteArray rels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                   "relationships\"><Relationship Id=\"rIdBig\" "
                                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                   "relationships/image\" Target=\"media/big.png\"/></Relationships>";
    WriteSeed("docx", QStringLiteral("unparsed_part_claims_2gb.docx"),
              DocxClaimingEntry(ATemp, QStringLiteral("word/media/zeros.bin"), 1900'000'000,
                                {{QStringLiteral("word/document.xml"), document(para("{Sub} {X}"))}}));
    WriteSeed("docx", QStringLiteral("picture_claims_2gb.docx"),
              DocxClaimingEntry(ATemp, QStringLiteral("word/media/big.png"), 1900'000'000,
                                {{QStringLiteral("word/document.xml"), document(picture)},
                                 {QStringLiteral("word/_rels/document.xml.rels"), rels}}));
    // A block of 20,000 one-word paragraphs: joined pair by pair, its removal took twenty seconds.
    WriteSeed("docx", QStringLiteral("block_of_paragraphs.docx"),
              DocxPackage(ATemp,
                          {{QStringLiteral("word/document.xml"),
                            document(para("{T} {If_A}начало") + para("слово").repeated(20000) +
                                     para("конец{EndIf_A} {X}"))}},
                          true));
}

// The same put in where a project's attachment goes.
void ReportInsertPackageBoundSeeds()
{
    const auto inserted = [](const QByteArray &AFile) {
        QByteArray width(8, '\0');
        qToLittleEndian<qint64>(11906, width.data());
        return QByteArray(1, 'd') + width + AFile;
    };
    for (const char *name : {"twin_main_parts.docx", "picture_claims_2gb.docx"})
        WriteSeed("report_insert", QString::fromLatin1(name),
                  inserted(FileBytes(SeedPath("docx", QString::fromLatin1(name)))));
}

// ---- assessment file ----

void CmrepSeeds(const QString &ATemp)
{
    // Two rooms with IDs 1 and 2 and one scenario model, as the harness has them.
    TFMScenario project(nullptr, ATemp + QStringLiteral("/cmrep"));
    project.New();
    TGraphicXQ &plan = *project.BaseModel()->Ovindra();
    for (int i = 0; i < 2; ++i) {
        auto fresh = std::make_unique<TGraphicRoom>(0);
        fresh->Bounds = QPolygon(QRect(i * 100, 0, 100, 50));
        TGraphicRoom *room = plan.Rooms.Add(std::move(fresh));
        plan.SetupParent(room);
        room->SetID(plan.Mapping()->Add(room, 0));
    }
    TFireModel *model = project.AddNewModel(0, false, -1, -1);
    model->SetID(project.ModelList()->AddID(0));
    TGeneralProject report(&project);
    report.SyncData(true);
    report.SetZdanieClass(bcF5_1);
    report.ObjectName = QStringLiteral("Цех");
    report.FireHazardRtfList = {QStringLiteral("{\\rtf1 а}"), QStringLiteral("б")};
    TGroup *group = report.GroupList().Add();
    group->Name = QStringLiteral("Смена");
    group->HoursInDay = 8;
    group->DaysInYear = 247;
    group->PostList().Add(std::make_unique<TPost>())->Amount = 3;
    report.RoomList().GetItem(0)->SelfGroups().GetItem(group)->HoursInDay = 4;
    report.RoomList().GetItem(1)->Aupt = true;
    TPromZdanie &z = report.PromZdanie();
    z.ArAPSStrCount = 2;
    z.ArAPSTable.Cell(2, 0) = QStringLiteral("0.9");
    z.ArAPSTable.Cell(2, 1) = QStringLiteral("0.8");
    z.SetrgAps(3);
    z.ValueListEditor = {QStringLiteral("1=100")};
    TScenario *scenario = report.ScenarioList().GetItem(0);
    scenario->GroupList.append(group);
    scenario->RoomsNotInReport.Include(2);
    auto block = std::make_unique<pugi::xml_document>();
    block->load_string("<Root><SourceData T0=\"293\"/><TableResult/></Root>");
    scenario->SetBlockXml(std::move(block));
    auto point = std::make_unique<TResultItem>(nullptr, QStringLiteral("1"));
    point->SetCustomEvacTime(true);
    point->EvacTime = 150;
    scenario->CalcPointList().Add(std::move(point));
    auto source = std::make_unique<TBlockXml>();
    source->FullFileName = QStringLiteral("a.xqrepsrc");
    report.FullModelList().Append(std::move(source));
    report.FloorList().Add()->CombustibleLoadList().Add()->RoomName = QStringLiteral("1");
    report.SaveToFile(SeedPath("cmrep", QStringLiteral("full.cmrep")));
    // Nested deeper than an assessment is, and a name far longer than any (the limits hold them).
    WriteSeed("cmrep", QStringLiteral("deep.cmrep"),
              "<Root>" + QByteArray("<ScenarioList>").repeated(40) +
                  QByteArray("</ScenarioList>").repeated(40) + "</Root>");
    // An older file: the single fire-hazard text, names in other letter cases, values as attributes.
    WriteSeed(
        "cmrep", QStringLiteral("older.cmrep"),
        QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root ObjectName=\"A\">"
                   "<EvacuationWaysRtf>x</EvacuationWaysRtf><ScenarioList><Scenario RoomsInReport=\"1,x\">"
                   "<risksdata><RSOUE>0.5</RSOUE></risksdata><CalcPointList><Item CalcPointName=\"1\"/>"
                   "</CalcPointList></Scenario></ScenarioList></root>\n"));
}

// ---- picker tables ----

void RrtSeeds()
{
    for (const char *name : {"table1.rrt", "table2.rrt"}) {
        const QByteArray shipped = FileBytes(QStringLiteral(":/data/") + QString::fromLatin1(name));
        if (shipped.isEmpty())
            throw EQvError(QStringLiteral("Нет таблицы ") + QString::fromLatin1(name));
        WriteSeed("rrt", QString::fromLatin1(name), shipped);
    }
    // A last row whose first cell is empty, line feeds only, no final one.
    WriteSeed("rrt", QStringLiteral("empty_last_row.rrt"),
              StrToCp1251(QStringLiteral("2\n3\nКласс\nФ2\n\nt\n3\n5")));
}

// ---- what files may cost: inputs a reader refuses at once, or reads within its limits ----

void FileLimitSeeds(const QString &ATemp)
{
    // A file of zeros reads as an empty plan of the oldest version: no project.
    WriteSeed("xqt", QStringLiteral("zeros.xqt"), QByteArray(4096, '\0'));

    // A network with more nodes than any real one, and a file of one long line.
    QStringList lines =
        Cp1251ToStr(FileBytes(SeedPath("yvt", QStringLiteral("office.yvt")))).split(QStringLiteral("\r\n"));
    if (lines.size() > 8) {
        lines[8] = QStringLiteral("100001");
        WriteSeed("yvt", QStringLiteral("too_many_nodes.yvt"),
                  StrToCp1251(lines.join(QStringLiteral("\r\n"))));
    }
    WriteSeed("yvt", QStringLiteral("one_long_line.yvt"), "\r\n" + QByteArray(4096, 'x'));

    // A picture of our layout a few bytes short of its rows.
    const QByteArray own = FileBytes(SeedPath("bimg", QStringLiteral("own.bimg")));
    WriteSeed("bimg", QStringLiteral("short.bimg"), own.left(own.size() - 3));

    // A package whose description claims more than a package may unpack it to.
    const QString claims = SeedPath("fmt", QStringLiteral("claims_large_description.fmt"));
    {
        TZipArchive zip(claims, TZipArchive::TMode::Create);
        zip.Write(QStringLiteral("fireModel.xml"), "<FireModel/>", 1);
        zip.Commit();
    }
    QByteArray bytes = FileBytes(claims);
    const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (local >= 0 && central > 0) {
        qToLittleEndian(quint32(0x40000001), bytes.data() + local + 22);
        qToLittleEndian(quint32(0x40000001), bytes.data() + central + 24);
        WriteSeed("fmt", QStringLiteral("claims_large_description.fmt"), bytes);
    }

    // A package with a floor picture whose header claims more than a picture may have.
    TFMScenario project(nullptr, ATemp + QStringLiteral("/limits"));
    project.New();
    project.BackImages()->SetImage(0, QImage(4, 3, QImage::Format_ARGB32));
    const QString picture = project.BackImages()->GetImageFileName(0);
    QByteArray head = FileBytes(picture);
    qToLittleEndian<quint32>(8000, head.data() + 18);
    qToLittleEndian<quint32>(quint32(-8000), head.data() + 22);
    QFile file(picture);
    if (file.open(QIODevice::WriteOnly) && file.write(head) == head.size()) {
        file.close();
        project.SaveToFile(SeedPath("fmt", QStringLiteral("picture_over_limit.fmt")));
    }
}

// ---- what a project description may become as a whole ----

// A package holding ADescription as its description.
void DescriptionSeed(const QString &AName, const QByteArray &ADescription)
{
    const QString file = SeedPath("fmt", AName);
    TZipArchive zip(file, TZipArchive::TMode::Create);
    zip.Write(QStringLiteral("fireModel.xml"), ADescription, 9);
    zip.Commit();
}

void DescriptionLimitSeeds()
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const QByteArray models = "<FireModel Index=\"0\"><ModelInfo ModelType=\"0\"/></FireModel>"
                              "<FireModel Index=\"1\"><ModelInfo ModelType=\"1\"/></FireModel>";
    // Values each within its own limit, more than a description holds together, spread over the
    // variants: names of a megabyte.
    const QByteArray name = QStringLiteral("Ж").toUtf8().repeated(524'287);
    QByteArray variants;
    for (int i = 2; i < 10; ++i) {
        variants += "<FireModel Index=\"" + QByteArray::number(i) +
                    "\"><ModelInfo ModelType=\"2\"/><Ovindra><RoomList>";
        for (int k = 0; k < 6; ++k)
            variants += "<Room Name=\"" + name + "\"/>";
        variants += "</RoomList></Ovindra></FireModel>";
    }
    DescriptionSeed(QStringLiteral("values_together.fmt"),
                    head + "<FireModel>" + models + variants +
                        "<FloorList><Floor/></FloorList></FireModel>\n");
    // Empty elements where the floors go: more than the tree of a variant may take, and, sent to
    // the whole-file reader by a DOCTYPE, more than the tree of a description.
    const auto floors = [&](const QByteArray &APrologue, int ACount) {
        return head + APrologue + "<FireModel>" + models + "<FloorList>" +
               QByteArray("<a/>").repeated(ACount) + "</FloorList></FireModel>\n";
    };
    DescriptionSeed(QStringLiteral("variant_tree.fmt"), floors(QByteArray(), 2'000'000));
    DescriptionSeed(QStringLiteral("doctype_tree.fmt"), floors("<!DOCTYPE FireModel>\n", 3'000'000));
    // Forty million of them beside the variants, each a child of the root: a package of 156 KB whose
    // description would be a list of children of gigabytes.
    {
        const QByteArray tail = "<FloorList><Floor/></FloorList></FireModel>\n";
        QByteArray children;
        children.reserve(head.size() + 11 + models.size() + 160'000'000 + tail.size());
        children.append(head).append("<FireModel>").append(models);
        const QByteArray million = QByteArray("<a/>").repeated(1'000'000);
        for (int i = 0; i < 40; ++i)
            children.append(million);
        DescriptionSeed(QStringLiteral("root_children.fmt"), children.append(tail));
    }

    // A description declared a byte over the description's limit: refused before it is unpacked.
    const QString claims = SeedPath("fmt", QStringLiteral("description_over_limit.fmt"));
    DescriptionSeed(QStringLiteral("description_over_limit.fmt"), head + "<FireModel/>");
    QByteArray bytes = FileBytes(claims);
    const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (local >= 0 && central > 0) {
        qToLittleEndian(quint32(MaxPackageDescriptionBytes + 1), bytes.data() + local + 22);
        qToLittleEndian(quint32(MaxPackageDescriptionBytes + 1), bytes.data() + central + 24);
        WriteSeed("fmt", QStringLiteral("description_over_limit.fmt"), bytes);
    }
}

// ---- entries by the path they unpack to; entries nothing uses ----

void ArchivePathSeeds()
{
    // Two descriptions under names of one path, the one of two variants first.
    const QByteArray two =
        TZipArchive(SeedPath("fmt", QStringLiteral("two_models.fmt")), TZipArchive::TMode::Read)
            .Read(QStringLiteral("fireModel.xml"));
    const QByteArray empty =
        TZipArchive(SeedPath("fmt", QStringLiteral("empty.fmt")), TZipArchive::TMode::Read)
            .Read(QStringLiteral("fireModel.xml"));
    if (!WriteZipByHand(
            SeedPath("fmt", QStringLiteral("twin_descriptions.fmt")),
            {{QStringLiteral("fireModel.xml"), two}, {QStringLiteral(".//./fireModel.xml"), empty}}))
        throw EQvError(QStringLiteral("Не удалось записать пакет с двумя описаниями"));
    // 64 MB of zeros in the picture folders that no floor names: never unpacked.
    QList<TZipByHandEntry> unused{{QStringLiteral("fireModel.xml"), two}};
    for (int i = 0; i < 4; ++i)
        unused.append({QStringLiteral("tmp_Images_%1/e.bin").arg(i), {}, qint64(16) << 20});
    if (!WriteZipByHand(SeedPath("fmt", QStringLiteral("unused_entries.fmt")), unused))
        throw EQvError(QStringLiteral("Не удалось записать пакет с лишними элементами"));
    // An entry whose directory record claims the 64-bit sizes without the record that gives them
    // (libzip calls it a missing entry); a file and a folder of one name among the results, whose
    // runs are unpacked as they are used.
    QByteArray sizes = FileBytes(SeedPath("fmt", QStringLiteral("two_models.fmt")));
    const qsizetype central = sizes.indexOf(QByteArray("PK\x01\x02", 4));
    if (central < 0)
        throw EQvError(QStringLiteral("В пакете нет записи каталога"));
    qToLittleEndian(quint32(0xFFFFFFFF), sizes.data() + central + 20);
    qToLittleEndian(quint32(0xFFFFFFFF), sizes.data() + central + 24);
    WriteSeed("fmt", QStringLiteral("sizes_without_zip64.fmt"), sizes);
    if (!WriteZipByHand(SeedPath("fmt", QStringLiteral("file_and_folder.fmt")),
                        {{QStringLiteral("fireModel.xml"), two},
                         {QStringLiteral("Report"), "a file"},
                         {QStringLiteral("Report/XqScen1.xqresult"), "a file in a folder"}}))
        throw EQvError(QStringLiteral("Не удалось записать пакет с файлом и папкой одного имени"));
    // Results nothing reads at open: 4 x 64 MB of stored runs, an assessment past its bound, a
    // run's unfinished file and 4,000 folders under "Report/".
    QList<TZipByHandEntry> results{{QStringLiteral("fireModel.xml"), two}};
    for (int i = 1; i <= 4; ++i)
        results.append({QStringLiteral("Report/XqScen%1.xqresult").arg(i), {}, qint64(64) << 20});
    results.append(
        {QStringLiteral("Report/Report.cmrep"), "<?xml version=\"1.0\"?><Root>", qint64(300) << 20});
    results.append({QStringLiteral("Report/XqScen1.xqresult.run.part"), {}, qint64(1) << 20});
    for (int i = 0; i < 4000; ++i)
        results.append({QStringLiteral("Report/%1/").arg(i), {}});
    if (!WriteZipByHand(SeedPath("fmt", QStringLiteral("large_results.fmt")), results))
        throw EQvError(QStringLiteral("Не удалось записать пакет с большими результатами"));
    // Main parts in two letter cases; a picture claiming 10 bytes that unpacks to 16 MB.
    const QByteArray types =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
        "content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
    const QByteArray document = "<?xml version=\"1.0\"?><w:document "
                                "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                                "relationships\"><w:body><w:p><w:r><w:t>{T} "
                                "{Sub} {X}</w:t></w:r></w:p><w:p><w:r><w:drawing><a:blip "
                                "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                                "r:embed=\"rId5\"/></w:drawing></w:r></w:p>"
                                "</w:body></w:document>";
    const QByteArray rels =
        "<?xml version=\"1.0\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "image\" Target=\"media/z.bin\"/></Relationships>";
    if (!WriteZipByHand(SeedPath("docx", QStringLiteral("case_twin_parts.docx")),
                        {{QStringLiteral("[Content_Types].xml"), types},
                         {QStringLiteral("word/document.xml"), document},
                         {QStringLiteral("Word/Document.xml"), document}}) ||
        !WriteZipByHand(SeedPath("docx", QStringLiteral("picture_unpacks_past_its_claim.docx")),
                        {{QStringLiteral("[Content_Types].xml"), types},
                         {QStringLiteral("word/document.xml"), document},
                         {QStringLiteral("word/_rels/document.xml.rels"), rels},
                         {QStringLiteral("word/media/z.bin"), {}, qint64(16) << 20, 10}}))
        throw EQvError(QStringLiteral("Не удалось записать пакеты с частями одного имени"));
    // A survey draft with its description twice.
    if (!WriteZipByHand(
            SeedPath("draft_zip", QStringLiteral("twin_paths.zip")),
            {{QStringLiteral("project.json"), R"({"id": "checked"})"},
             {QStringLiteral("./project.json"), R"({"id": "kept", "data": {"name": "Другой"}})"}}))
        throw EQvError(QStringLiteral("Не удалось записать черновик с двумя описаниями"));
}

// ---- what a package may cost by the kind of each entry, and what its directory may hold ----

void ArchiveBoundSeeds()
{
    // The package of two variants with its floor picture declaring 1 GiB (left packed, its floor
    // without it), or declaring ten bytes and unpacking to more than a picture may be (stopped).
    QList<TZipByHandEntry> entries;
    {
        const TZipArchive zip(SeedPath("fmt", QStringLiteral("two_models.fmt")), TZipArchive::TMode::Read);
        for (const TZipEntry &entry : zip.Entries())
            if (!entry.IsDir)
                entries.append({entry.Name, zip.Read(entry)});
    }
    const auto withPicture = [&entries](const TZipByHandEntry &APicture) {
        QList<TZipByHandEntry> changed = entries;
        for (TZipByHandEntry &entry : changed)
            if (entry.Name.startsWith(QLatin1String("tmp_Images_")))
                entry = {entry.Name, APicture.Data, APicture.Zeros, APicture.Claimed};
        return changed;
    };
    if (!WriteZipByHand(SeedPath("fmt", QStringLiteral("picture_claims_1GiB.fmt")),
                        withPicture({{}, "BM", 0, qint64(1) << 30})) ||
        !WriteZipByHand(SeedPath("fmt", QStringLiteral("picture_unpacks_past_its_bound.fmt")),
                        withPicture({{}, {}, MaxPictureFileBytes + 1, 10})))
        throw EQvError(QStringLiteral("Не удалось записать пакеты с большой подложкой"));
    // Directories every archive reader measures before libzip reads them: thousands of end
    // records at one directory, an entry running past the directory's end, more entries than
    // the end record declares.
    const struct {
        const char *Name;
        TZipDirectoryByHand Directory;
    } directories[] = {
        {"many_end_records.zip", {QList<qint64>(12, 4096), -1, -1, 2900}},
        {"entry_past_directory_end.zip", {QList<qint64>(3, 100), -1, 50}},
        {"entries_past_declared.zip", {QList<qint64>(100, 8), 1}},
    };
    for (const auto &d : directories) {
        const QByteArray bytes = ZipDirectoryByHand(d.Directory);
        const QString name = QString::fromLatin1(d.Name);
        WriteSeed("fmt", QString(name).replace(QLatin1String(".zip"), QLatin1String(".fmt")), bytes);
        WriteSeed("draft_zip", name, bytes);
        WriteSeed("docx", QString(name).replace(QLatin1String(".zip"), QLatin1String(".docx")), bytes);
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool check = args.size() == 2 && args[0] == QLatin1String("--check");
    if (args.size() != 1 && !check) {
        std::fprintf(stderr, "usage: qv_fuzz_seeds <folder> | --check reader,reader,...\n");
        return 2;
    }
    QTemporaryDir temp;
    QTemporaryDir checkDir;
    // Settings and the program's temporary folders stay inside the temporary folder.
    RedirectAppFolders(temp.path());
    g_out = check ? checkDir.path() : QDir(args[0]).absolutePath();
    try {
        PlanSeeds();
        IsmSeeds();
        ZoneSeeds();
        ZoneShortSeeds();
        ProjectSeeds(temp.path());
        SettingsSeeds(temp.path());
        DictSeeds(temp.path());
        StreamSeeds();
        DraftSeeds(temp.path());
        UpdateReplySeeds();
        BimgSeeds(temp.path());
        ReportPictureSeeds();
        RtfSeeds();
        CmrepSeeds(temp.path());
        TextBoundSeeds();
        RrtSeeds();
        DocxSeeds(temp.path());
        ReportInsertDocumentSeeds();
        DocxPackageBoundSeeds(temp.path());
        ReportInsertPackageBoundSeeds();
        FileLimitSeeds(temp.path());
        DescriptionLimitSeeds();
        ArchivePathSeeds();
        ArchiveBoundSeeds();
    } catch (const EQvError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    FreeGlobalState();
    if (check)
        return CheckAll(args[1].split(QLatin1Char(','))) ? 0 : 1;
    return 0;
}
