/*
 * Writes one computed zone-model run as XML and as RTF sections, and reads the XML form back. The
 * source half walks the drawing's rooms and unions; the result half adds the run's parameters,
 * openings and blocking times under the same root element. The RTF methods append to the caller's
 * byte array and share tables that are collected once, on first need. The writer spells some
 * attribute names with square brackets, so both the limit check before saving and the reader first
 * pass the bytes through the same name cleaning. The in-memory generators need a document that
 * already has a root element; the overload taking a file name creates it.
 */
#include "fire/u_ReportXml.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/UtoRTF.h"
#include "base/u_Errors.h"
#include "base/u_Floors.h"
#include "base/xml/u_XmlDocument.h"
#include "base/xml/u_XmlValues.h"
#include "fire/XqReport.h"
#include "fire/uXqChartGenerator.h"
#include "plan/u_GraphicXQ.h"
#include "plan/u_XqClasses.h"
#include "project/u_OvindraXml.h"
#include "project/u_UnionModel.h"
#include "zone/u_Ovindra.h"

#include <QFile>
#include <QImage>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Joins the parts of an opening's name, so that a line cannot wrap between them.
const QChar NoBreakSpace(0x00A0);

// Looks before it appends, so repeated calls with one name give a single element. The loop over
// rooms that sets AutoPAvl relies on this.
pugi::xml_node ChildOrNew(pugi::xml_node AParent, const char *AName)
{
    pugi::xml_node child = AParent.child(AName);
    return child ? child : AParent.append_child(AName);
}

void SetText(pugi::xml_node ANode, const QString &AText)
{
    // The temporary UTF-8 buffer lives only to the end of this statement, which is enough because
    // pugixml copies the text it is given.
    ANode.text().set(AText.toUtf8().constData());
}

void SetReal(pugi::xml_node ANode, double AValue)
{
    // XmlRealToChars returns a length and the terminator is added here, since pugixml expects a C
    // string. The number may therefore take 39 characters at most.
    char buffer[40];
    const int length = XmlRealToChars(AValue, buffer);
    buffer[length] = 0;
    ANode.text().set(buffer);
}

// A new child holding a value, with its description.
pugi::xml_node NoteElement(pugi::xml_node AParent, const char *AName, const QString &ANote)
{
    // The note becomes an attribute of the element, which leaves the element's own text free for
    // the value the callers set.
    pugi::xml_node node = AParent.append_child(AName);
    TXqXmlReport::WriteNote(node, ANote);
    return node;
}

void IntElement(pugi::xml_node AParent, const char *AName, qint64 AValue, const QString &ANote)
{
    SetText(NoteElement(AParent, AName, ANote), QString::number(AValue));
}

void RealElement(pugi::xml_node AParent, const char *AName, double AValue, const QString &ANote)
{
    SetReal(NoteElement(AParent, AName, ANote), AValue);
}

void TextElement(pugi::xml_node AParent, const char *AName, const QString &AValue, const QString &ANote)
{
    SetText(NoteElement(AParent, AName, ANote), AValue);
}

// There is no default branch, so a compiler can warn when a new kind is added without a name. A
// value outside the enumeration gives an empty string.
const char *GorNagruzkaName(TGorNagruzka AKind)
{
    switch (AKind) {
    case gnHard:
        return "gnHard";
    case gnAqua:
        return "gnAqua";
    case gnHardLinear:
        return "gnHardLinear";
    }
    return "";
}

// One row of the fuel table. Note, Ed and Value follow the order that the table's own note
// announces: parameter, unit, value.
void GorItem(pugi::xml_node ATable, const QString &ANote, const QString &AUnit, double AValue)
{
    TXmlOut item(ATable.append_child("Item"));
    XmlWriteText(item, "Note", ANote);
    XmlWriteText(item, "Ed", AUnit);
    XmlWriteReal(item, "Value", AValue);
}

// One string, written as a single attribute of the result table. Each title ends with "; ", the
// last one included, so splitting at that separator yields an empty last part.
const QString ResultColumns = QStringLiteral(
    "RoomIndex; CheckPointIndex; room.Name; room.FullName; IsOchag; Помещение № / Высота раб. зоны; "
    "Время блоки- рования, c.; Необхо- димое время, c.; По темпе- ратуре, c.; По потере види- мости, c.; "
    "По недостатку кислорода, c.; По содержанию углекислого газа, c.; По содержанию угарного газа, c.; "
    "По содержанию хлоро- водорода, c.; По тепло- вому потоку, c.; ");

} // namespace

// ---- Source data ----------------------------------------------------------------------------------

TXqXmlSouceReport::TXqXmlSouceReport(TFireModel *AFireModel, bool AIsFull)
    : FIsFull(AIsFull), FFireModel(AFireModel), FGraphicXQ(nullptr)
{
    // The order matters: the second check already uses the model. The drawing's pointer is taken
    // once here, so the model has to keep the same drawing for as long as the report is used.
    QV_CHECK(AFireModel != nullptr);
    QV_CHECK(!AFireModel->OvindraNil());
    FGraphicXQ = AFireModel->Ovindra();
}

void TXqXmlSouceReport::GenerateReport(pugi::xml_document &ADoc)
{
    pugi::xml_node root = ADoc.document_element();
    QV_CHECK(root);
    GenerateSourceReport(root);
}

// Index restarts for the unions: the first room and the first union both have Index 0 and differ
// only by the list they stand in. Elements are appended without looking for earlier ones, so a
// second call on the same root repeats both lists.
void TXqXmlSouceReport::GenerateSourceReport(pugi::xml_node ARoot)
{
    TXmlOut rooms(ARoot.append_child("Rooms"));
    for (int p = 0; p < FGraphicXQ->Rooms.Count(); ++p)
        WriteRoom(p, FGraphicXQ->Rooms.GetItem(p), rooms);
    pugi::xml_node unions = ARoot.append_child("RoomUnionList");
    TRoomUnionList &unionList = FGraphicXQ->RoomUnionList();
    for (int k = 0; k < unionList.Count(); ++k) {
        TRoomUnion *roomUnion = unionList.GetItem(k);
        TXmlOut node(unions.append_child("RoomUnion"));
        WriteRoomUnionItems(node, roomUnion);
        WriteRoom(k, roomUnion, node);
    }
}

// Serves plain rooms and unions alike, so both have the same attributes. AIndex is the position in
// the list being written, not an id.
void TXqXmlSouceReport::WriteRoom(int AIndex, TGraphicRoom *ARoom, TXmlOut AParent)
{
    TXmlOut node = AParent.append_child("Room");
    XmlWriteInt(node, "Index", AIndex);
    XmlWriteInt(node, "Floor", ARoom->Floor());
    XmlWriteText(node, "FloorName", FGraphicXQ->FloorList()->GetFloorName(ARoom->Floor()));
    // The first letter is the Cyrillic "А": the name is spelt as the files have always had it.
    XmlWriteInt(node,
                "\xD0\x90"
                "ctiveFloorCount",
                ARoom->ActiveFloorCount());
    XmlWriteReal(node, "Gd", ARoom->Gd);
    XmlWriteReal(node, "StartLux", ARoom->StartLux);
    XmlWriteReal(node, "Height", ARoom->Height);
    XmlWriteReal(node, "Hr", ARoom->hr);
    XmlWriteReal(node, "S", FGraphicXQ->GetSForRoom(ARoom, false));
    XmlWriteBool(node, "Fire", ARoom->Fire());
    XmlWriteBool(node, "AutoPAvl", ARoom->AutoPAvl);
    XmlWriteText(node, "Name", ARoom->GetName());
    XmlWriteInt(node, "QualityId", ARoom->QualityId);
    // The union is asked for its name only after it is known to be alive. A room without a living
    // union has no UnionName attribute at all, rather than an empty one.
    if (TClonableObject::IsAlive(ARoom->UnionRoom()))
        XmlWriteText(node, "UnionName", ARoom->UnionRoom()->GetName());
}

// The whole document is built and tested in memory and the file is written last, so a refused or
// failed result does not touch a file that already has this name.
void TXqXmlSouceReport::GenerateReport(const QString &AFileName)
{
    pugi::xml_document doc;
    XmlInitDocument(doc);
    doc.append_child("Root");
    GenerateReport(doc);
    // The readable layout with lines ended by CR LF.
    QByteArray bytes = XmlDocumentBytes(doc, true);
    // Done before the limit check, so that the size tested is the size written: 1000 line ends add
    // 1000 bytes. The replacement expects bare LF; a CR LF already present would become CR CR LF.
    bytes.replace("\n", "\r\n");
    // The size limit is the one ReadZoneShortResultFile applies, so a file too large to be read
    // back is refused here instead of being written.
    if (const QString refused = ZoneShortResultRefusal(bytes); !refused.isEmpty())
        throw EQvError(XmlWriteRefusal(AFileName, refused));
    WriteFileAtomically(AFileName, bytes);
}

// Returns -1 when the drawing has no fire room; callers must not use the result as an index
// without testing it.
int TXqXmlSouceReport::FloorIndexWithFireSite() const
{
    TGraphicRoom *fireRoom = FGraphicXQ->FireRoom();
    return fireRoom != nullptr ? fireRoom->Floor() : -1;
}

// Replaces ARtf instead of appending to it, and puts the header row there even when no opening
// follows. The result is true only if at least one opening was written, so callers should drop the
// text on false. A negative AFloorIndex takes the openings of all floors.
bool TXqXmlSouceReport::TableDoorSize(QString &ARtf, int AFloorIndex, bool AIsShowSizeColumn,
                                      bool AAllowInUnion)
{
    // Must equal the number of \cell marks in the header and in each row below: name, width,
    // height and percent make 4; name and percent make 2. A differing count would break the
    // table's layout.
    const int cells = AIsShowSizeColumn ? 4 : 2;
    ARtf = AIsShowSizeColumn
               ? QStringLiteral(
                     R"({\pard\qc\fs20\b Проем\cell Ширина, м\cell Высота, м\cell Процент открытия\cell})")
               : QStringLiteral(R"({\pard\qc\fs20\b Проем\cell Процент открытия\cell})");
    ARtf += RtfTableRow(cells, 30, {}, 7000, true);
    bool written = false;
    const bool isScenario = FFireModel->IsScenario();
    for (int i = 0; i < FGraphicXQ->Doors.Count(); ++i) {
        TGraphicDoor *door = FGraphicXQ->Doors.GetItem(i);
        // In a scenario the openings that take no part in the calculation are left out; otherwise
        // they are listed too.
        if (isScenario && !door->IsInCalc())
            continue;
        if (AFloorIndex >= 0 && !door->InFloor(AFloorIndex))
            continue;
        // An empty name is the sign that the opening does not belong in this list; with
        // AAllowInUnion false the caller passes that choice on to DoorFullName.
        const QString name = FGraphicXQ->DoorFullName(door, AAllowInUnion);
        if (name.isEmpty())
            continue;
        QString row = QStringLiteral(R"({\pard\qc\fs20 )") + RtfEscape(name) + QStringLiteral(R"(\cell )");
        // Rounded to millimetres, and the "#" places drop trailing zeros: 0.90049 is rounded to
        // 0.900 and shown as 0.9.
        if (AIsShowSizeColumn) {
            row +=
                FormatFloat(QStringLiteral("0.###"), RoundTo(door->Width, 3)) + QStringLiteral(R"(\cell )") +
                FormatFloat(QStringLiteral("0.###"), RoundTo(door->Height, 3)) + QStringLiteral(R"(\cell )");
        }
        row += QString::number(door->opened_percent) + QStringLiteral(R"(\cell})");
        ARtf += row + RtfTableRow(cells, 10, {}, 7000, true);
        written = true;
    }
    return written;
}

// Builds a complete RTF document, header and end included, so it cannot be used as a section
// inside another one. Each floor gets its title, picture, table of unions and then rooms, and
// finally its openings.
void TXqXmlSouceReport::TableRoomProemSizeRtf(QByteArray &AStreamRtf1251, bool AIsShowPersonCountColumn,
                                              bool AIsShowRoomHallColumn)
{
    const QString font = QStringLiteral("f1");
    WriteRtfHeader(AStreamRtf1251, false);
    // Each optional column adds its \cell and raises the count in the same step: with both flags
    // on, 3 + 1 + 1 = 5 cells. The rows written below have to add their cells under the same two
    // flags in the same order.
    QString header = QStringLiteral(R"(Помещение №\cell Площадь, м{\super 2}.\cell Высота, м \cell)");
    int cells = 3;
    if (AIsShowPersonCountColumn) {
        header += QStringLiteral(R"( Количество людей\cell)");
        ++cells;
    }
    if (AIsShowRoomHallColumn) {
        header += QStringLiteral(R"( Зальное\cell)");
        ++cells;
    }
    TFloorList *floors = FGraphicXQ->FloorList();
    for (int f = 0; f < FGraphicXQ->FloorCount(); ++f) {
        // The keepn mark holds the title on one page with the paragraph that follows it.
        WriteRtfParagraph(RtfEscape(floors->GetFloorName(f)) + QStringLiteral(R"(\par)"),
                          QStringLiteral(R"(keepn\qc\b)"), font, QStringLiteral("fs24"), AStreamRtf1251);
        InsertFloorImageToRtf(f, AStreamRtf1251);
        WriteRtfEmptyLines(2, AStreamRtf1251);
        WriteRtfParagraph(header, QStringLiteral(R"(qc\b)"), font, QStringLiteral("fs20"), AStreamRtf1251);
        WriteRtfTableRow(cells, 30, {}, 7000, AStreamRtf1251, true);

        // Captures the floor index by reference and is used only within the same pass of the loop.
        // A room gets a row under each floor for which InFloor holds, and none if its extension is
        // not alive.
        auto writeRow = [&](TGraphicRoom *ARoom, bool AIsUnion) {
            TRoomExtension *ext = ARoom->RoomExt();
            if (!TClonableObject::IsAlive(ext) || !ARoom->InFloor(f))
                return;
            TRoomExtText texts;
            // RoomExtText is a replaceable hook. When it is not set, the room's own name and
            // height text are used and the room counts as not being a hall, so that column reads
            // "Нет".
            if (RoomExtText)
                texts = RoomExtText(ext);
            else
                texts = TRoomExtText{ARoom->GetName(), GetRoomHeightText(ARoom), false};
            // A space after \cell only ends the control word. A plain room has none here, which
            // works because the next characters are a space, a backslash or Cyrillic text; a Latin
            // letter put there would be read as part of the control word.
            QString text = RtfEscape(texts.Name) + QStringLiteral(R"(\cell )") +
                           FloatToStr(RoundTo(FGraphicXQ->GetSForRoom(ARoom, false), 2)) +
                           QStringLiteral(R"(\cell )") + RtfEscape(texts.HeightStr) +
                           (AIsUnion ? QStringLiteral(R"(\cell )") : QStringLiteral(R"(\cell)"));
            // The cell for the number of people is left blank; only the cell itself is added, to
            // keep the row in step with the header.
            if (AIsShowPersonCountColumn)
                text += AIsUnion ? QStringLiteral(R"(\cell )") : QStringLiteral(R"( \cell)");
            if (AIsShowRoomHallColumn)
                text += texts.IsHall ? QStringLiteral(R"(Да\cell )") : QStringLiteral(R"(Нет\cell )");
            WriteRtfParagraph(text, QStringLiteral(R"(qc\b0)"), font, QStringLiteral("fs20"), AStreamRtf1251);
            WriteRtfTableRow(cells, 10, {}, 7000, AStreamRtf1251, true);
        };
        TRoomUnionList &unions = FGraphicXQ->RoomUnionList();
        for (int k = 0; k < unions.Count(); ++k)
            writeRow(unions.GetItem(k), true);
        for (int p = 0; p < FGraphicXQ->Rooms.Count(); ++p)
            writeRow(FGraphicXQ->Rooms.GetItem(p), false);

        WriteRtfEmptyLines(1, AStreamRtf1251);
        QString doors;
        // On false the string still holds the header row, so it is dropped and a floor without
        // openings shows neither caption nor table.
        if (TableDoorSize(doors, f, true, false)) {
            WriteRtfParagraph(QStringLiteral(R"(Размеры проемов:  \par)"), QStringLiteral(R"(qc\b0)"), font,
                              QStringLiteral("fs24"), AStreamRtf1251);
            WriteRtfString(AStreamRtf1251, doors);
            WriteRtfEmptyLines(1, AStreamRtf1251);
        }
    }
    WriteRtfEmptyLines(1, AStreamRtf1251);
    // The braces are escaped, so {Var_RoomProemSizeRtf} appears as text in the document instead of
    // opening an RTF group.
    WriteRtfParagraph(QStringLiteral(R"(\{Var_RoomProemSizeRtf\}\par)"), QStringLiteral(R"(qc\b)"), font,
                      QStringLiteral("fs24"), AStreamRtf1251);
    WriteRtfEnd(AStreamRtf1251);
}

void TXqXmlSouceReport::InsertFloorImageToRtf(int AFloorIndex, QByteArray &ARtf)
{
    QImage picture;
    // A floor may have no picture in two ways: the export says no, or it succeeds with a null
    // image. Both leave ARtf unchanged, so the table simply follows the title.
    if (!FFireModel->ExportImageToSourceData(picture, AFloorIndex, false))
        return;
    if (picture.isNull())
        return;
    WritePngParagraph(ImageToPng(picture), ARtf);
}

// ---- The short result -----------------------------------------------------------------------------

TXqXmlReport::TXqXmlReport(TZoneMath *AZoneMath, TFireModel *AFireModel, TXqReportParams *AReportParams,
                           IXqChartGenerator *AChartGenerator, bool AIsFull, quint16 AVersion)
    : TXqXmlSouceReport(AFireModel, AIsFull), FVersion(AVersion), FZoneMath(AZoneMath),
      FChartGenerator(AChartGenerator), FReportParams(AReportParams)
{
    // The model is checked by the base constructor. Report parameters and chart generator may be
    // null here: the XML needs neither, and the RTF sections that use them check for themselves.
    QV_CHECK(AZoneMath != nullptr);
}

void TXqXmlReport::WriteNote(pugi::xml_node ANode, const QString &AText)
{
    QV_CHECK(ANode);
    XmlWriteText(TXmlOut(ANode), "Note", AText);
}

// Does no checking of its own: the index and the first data point must be valid, which
// CheckFireRoom makes sure of before the XML is generated.
QString TXqXmlReport::OchagRoomName() const
{
    return FZoneMath->Room[size_t(FZoneMath->ochag_room)]->FDataList[0]->name;
}

double TXqXmlReport::MaxFireAreaFact() const
{
    // The leading :: selects the free function; without it the name would mean this method, which
    // takes no argument.
    return ::MaxFireAreaFact(*FZoneMath);
}

void TXqXmlReport::CheckFireRoom() const
{
    // Checked before anything is written, so that a refused result leaves no half document.
    TGraphicRoom *fireRoom = FGraphicXQ->FireRoom();
    // The drawing and the run are checked separately, because the drawing may name a fire room
    // that the run does not hold.
    QV_ASSERT(fireRoom != nullptr && fireRoom->IsAlive() && fireRoom->IsInCalc(),
              "Помещение с очагом пожара отсутствует или не участвует в расчете");
    const int ochag = FZoneMath->ochag_room;
    // The conditions are evaluated left to right, so Room is indexed only once the number is known
    // to fit: with 5 rooms, 0 to 4 pass. The data list must not be empty because its first entry
    // supplies the room's name.
    QV_ASSERT(ochag >= 0 && size_t(ochag) < FZoneMath->Room.size() &&
                  !FZoneMath->Room[size_t(ochag)]->FDataList.empty(),
              "В расчете нет помещения с очагом пожара");
}

// Order of work: check, rooms of the drawing, SourceData from the run, then TableResult. Existing
// SourceData and TableResult elements are reused, but rows are appended, so a document should be
// filled only once.
void TXqXmlReport::GenerateReport(pugi::xml_document &ADoc)
{
    pugi::xml_node root = ADoc.document_element();
    QV_CHECK(root);
    CheckFireRoom();
    GenerateSourceReport(root);

    const TModelParams &params = FZoneMath->ModelParams;
    const TRoom &fireRoom = *FZoneMath->Room[size_t(FZoneMath->ochag_room)];

    pugi::xml_node source = ChildOrNew(root, "SourceData");
    WriteNote(source, QStringLiteral("Исходные данные"));
    IntElement(source, "ModelParams.Tmodel", params.Tmodel, QStringLiteral("Время моделирования"));
    RealElement(source, "ModelParams.T0", params.T0, QStringLiteral("Начальная температура"));
    RealElement(source, "ModelParams.DefaultRoomHr", params.DefaultRoomHr,
                QStringLiteral("Высота рабочей зоны по умолчанию"));
    TextElement(source, "OchagRoomName", OchagRoomName(), QStringLiteral("Название комнаты с очагом пожара"));

    pugi::xml_node roomSize = ChildOrNew(source, "RoomSize");
    WriteNote(roomSize, QStringLiteral("Размеры помещений"));
    // Data point 0 stands for the room here, so each room of the run must have at least one point.
    // The other points appear only in the result table.
    for (size_t i = 0; i < FZoneMath->Room.size(); ++i) {
        const TRoomData &e = *FZoneMath->Room[i]->FDataList[0];
        pugi::xml_node room = roomSize.append_child("Room");
        SetText(room.append_child("Index"), QString::number(i));
        TextElement(room, "Name", e.name, QStringLiteral("Помещение №"));
        IntElement(room, "Floor", e.floor, QStringLiteral("Индекс этажа"));
        RealElement(room, "S", e.FS, QStringLiteral("Площадь, м"));
        RealElement(room, "P", e.Fp, QStringLiteral("Периметр, м."));
        RealElement(room, "Height", e.Height, QStringLiteral("Высота, м."));
        // Each Room element carries the fire room's flag, not a flag of its own, as the note
        // beside it says.
        TextElement(
            room, "AutoPAvl", fireRoom.AutoPAvl ? QStringLiteral("true") : QStringLiteral("false"),
            QStringLiteral("в помещении очага пожара имеется установка автоматического пожаротушения, "
                           "PSIud_orig принимаем уменьшенным в 2 раза"));
        // One element directly under SourceData, however many rooms the loop visits. It is absent
        // when the flag is off, and the reader then takes false.
        if (fireRoom.AutoPAvl)
            ChildOrNew(source, "AutoPAvl").text().set("true");
    }

    pugi::xml_node proems = source.append_child("ProemSize");
    WriteNote(proems, QStringLiteral("Размеры проемов"));
    const size_t roomCount = FZoneMath->Room.size();
    // Only cells with j >= i are read, so an opening between two rooms is listed once. With 3
    // rooms these are 00, 01, 02, 11, 12 and 22. The extra size tests allow a matrix smaller than
    // the list of rooms.
    for (size_t i = 0; i < roomCount && i < FZoneMath->Proems.size(); ++i) {
        for (size_t j = i; j < roomCount && j < FZoneMath->Proems[i].size(); ++j) {
            for (const TProem &proem : FZoneMath->Proems[i][j]) {
                QString name = QStringLiteral("из") + NoBreakSpace + QLatin1Char('"') +
                               FZoneMath->Room[i]->FDataList[0]->name + QLatin1Char('"');
                // A diagonal cell holds openings to the outside. For rooms 101 and 102 the names
                // are: из "101" наружу, and: из "101" в "102".
                if (i == j)
                    name += NoBreakSpace + QStringLiteral("наружу");
                else
                    name += NoBreakSpace + QStringLiteral("в") + NoBreakSpace + QLatin1Char('"') +
                            FZoneMath->Room[j]->FDataList[0]->name + QLatin1Char('"');
                pugi::xml_node node = proems.append_child("Proem");
                TextElement(node, "Name", name, QStringLiteral("Проем"));
                RealElement(node, "Width", proem.Width, QStringLiteral("Ширина, м"));
                RealElement(node, "Height", proem.Height, QStringLiteral("Высота, м"));
                IntElement(node, "OpenPercent", proem.OpenPercent, QStringLiteral("Процент открытия"));
            }
        }
    }

    pugi::xml_node gor = source.append_child("Gor");
    WriteNote(gor, QStringLiteral("Поверхность горения"));
    // The id comes from the drawing's options, the text and literature from the run. If the
    // options change after the calculation, the two can describe different fuels.
    SetText(ChildOrNew(gor, "GorNagruzkaId"), QString::number(FGraphicXQ->XQOptions()->GorNagruzkaId()));
    SetText(ChildOrNew(gor, "GorNagruzkaText"), params.GorNagruzkaText);
    SetText(ChildOrNew(gor, "GorNagruzkaLiteratura"), FZoneMath->GorNagruzkaLiteratura);
    TextElement(gor, "GorNagruzka",
                params.GorNagruzkaText + QStringLiteral(" (") + FZoneMath->GorNagruzkaLiteratura +
                    QLatin1Char(')'),
                QStringLiteral("Поверхность горения"));
    pugi::xml_node table = gor.append_child("GorTable");
    WriteNote(table, QStringLiteral(R"(Параметр\Единица измерения\Значение)"));
    XmlWriteText(TXmlOut(table), "FZoneMath.ModelParams.GorNagruzka",
                 QString::fromLatin1(GorNagruzkaName(params.GorNagruzka)));
    const QString kgkg = QStringLiteral("кг/кг");
    GorItem(table, QStringLiteral("η - Коэффициент полноты горения"), QStringLiteral("-"), params.Nu);
    GorItem(table, QStringLiteral("Q - Низшая теплота сгорания"), QStringLiteral("Дж/кг"), params.Qn);
    GorItem(table, QStringLiteral("ψ - Удельная массовая скорость выгорания"), QStringLiteral("кг/(м2•с)"),
            params.PSIud_orig);
    if (params.GorNagruzka != gnHard)
        GorItem(table, QStringLiteral("? - Плотность жидкости"), QStringLiteral("кг/м"), params.RoJid);
    else
        GorItem(table, QStringLiteral("v - Линейная скорость распространения пламени"), QStringLiteral("м/с"),
                params.Vlin);
    GorItem(table, QStringLiteral("LO2 - Удельный расход кислорода"), kgkg, params.Lo2);
    GorItem(table, QStringLiteral("Dm - Дымообразующая способность горящего материала"),
            QStringLiteral("Нп•м2/кг"), params.D);
    // Li is ordered CO, CO2, HCl, while the table shows CO2 first; hence the indexes 1, 0, 2.
    GorItem(table, QStringLiteral("LCO2 - Максимальный выход CO2"), kgkg, params.Li[1]);
    GorItem(table, QStringLiteral("LCO - Максимальный выход CO"), kgkg, params.Li[0]);
    GorItem(table, QStringLiteral("LHCl - Максимальный выход HCl"), kgkg, params.Li[2]);
    // These three are attributes of the table itself, not rows. FpMaxFact is the one the reader
    // picks up, so its name and place must stay as they are.
    XmlWriteInt(TXmlOut(table), "FpMaxIndex", int(FGraphicXQ->XQOptions()->MaxFireSquareIndex()));
    XmlWriteReal(TXmlOut(table), "FpMax", params.FpMax);
    XmlWriteReal(TXmlOut(table), "FpMaxFact", MaxFireAreaFact());
    GorItem(table, QStringLiteral("Максимальная площадь очага пожара"), QStringLiteral("кв. м."),
            params.FpMax);

    pugi::xml_node result = ChildOrNew(root, "TableResult");
    WriteNote(result, QStringLiteral("Таблица результатов"));
    XmlWriteText(TXmlOut(result), "Columns", ResultColumns);
    XmlWriteInt(TXmlOut(result), "FloorIndexWithFireSite", FloorIndexWithFireSite());
    // One Item per data point, not per room: a room with 3 points gives three items with the same
    // RoomIndex and CpIdx 0, 1 and 2.
    for (size_t i = 0; i < FZoneMath->Room.size(); ++i) {
        const TRoom &room = *FZoneMath->Room[i];
        for (size_t j = 0; j < room.FDataList.size(); ++j) {
            const TRoomData &e = *room.FDataList[j];
            TXmlOut item(result.append_child("Item"));
            // Written as a signed 32-bit number, so a large unsigned id would come out negative,
            // 4294967295 as -1. The reader accepts the full signed range for this attribute.
            XmlWriteInt(item, "RoomID", static_cast<qint32>(e.FId));
            XmlWriteInt(item, "RoomIndex", qint64(i));
            XmlWriteInt(item, "CpIdx", qint64(j));
            XmlWriteText(item, "FullName", e.FullName());
            XmlWriteText(item, "CalcPointName", e.CalcPointName);
            XmlWriteBool(item, "IsOchag", e.IsOchag);
            XmlWriteBool(item, "IsOtherOchag", e.IsOtherOchag());
            XmlWriteReal(item, "Square", e.FS);
            XmlWriteText(item, "FullNameWithOchag", e.FullNameWithOchag());
            XmlWriteReal(item, "GetMinOFP_T", e.GetMinOFP_T());
            XmlWriteReal(item, "t_OFP_T", e.t_OFP_T);
            XmlWriteReal(item, "t_OFP_L", e.t_OFP_L);
            XmlWriteReal(item, "t_OFP_RoO2", e.t_OFP_RoO2);
            // Spelt with brackets and numbered from 1 as the files have them; the reader accepts it.
            XmlWriteReal(item, "t_OFP_Roi[2]", e.t_OFP_Roi[1]);
            // The names go out in the order 2, 1, 3. The reader looks attributes up by name, so
            // the order matters only to someone reading the file.
            XmlWriteReal(item, "t_OFP_Roi[1]", e.t_OFP_Roi[0]);
            XmlWriteReal(item, "t_OFP_Roi[3]", e.t_OFP_Roi[2]);
            XmlWriteReal(item, "t_OFP_q", e.t_OFP_q);
        }
    }
}

// ---- RTF result sections -------------------------------------------------------------------------

namespace {

const QString RtfFont = QStringLiteral("f1");

// A blocking time of the summary table in the report's unit, to four decimals.
QString ResultTime(double ASeconds, TTbUnits AUnits)
{
    // Converts before rounding, so the four decimals apply to the unit shown: 100 s is printed as
    // 1.6667 in minutes and as 100 in seconds. A unit other than tbuMinutes is treated as seconds.
    return FloatToStr(RoundTo(AUnits == tbuMinutes ? ASeconds / 60 : ASeconds, 4));
}

} // namespace

// The RTF sections reach the parameters through here, so a report created without them fails with
// a clear message instead of using a null pointer.
const TXqReportParams &TXqXmlReport::Params() const
{
    QV_ASSERT(FReportParams != nullptr, "Отчет создан без параметров отчета");
    return *FReportParams;
}

// The common frame of the RTF sections. With AIsComplete the section becomes a document of its own
// with header and end; without it, a fragment for a document the caller has already opened. The
// result tells whether the section was written; on false ARtf is unchanged.
template <typename F> bool TXqXmlReport::Section(QByteArray &ARtf, bool AIsComplete, bool AInclude, F AWrite)
{
    if (!AInclude)
        return false;
    if (AIsComplete)
        WriteRtfHeader(ARtf, false);
    AWrite();
    if (AIsComplete)
        WriteRtfEnd(ARtf);
    return true;
}

void TXqXmlReport::PrepareTables()
{
    const TXqReportParams &params = Params();
    // Collected once per report object and shared by charts and tables; one list present means the
    // work is done. Later changes to the parameters or the run are therefore not seen by the same
    // object. A list whose group is switched off stays null.
    if (FAvgTableList || FOfpTableList || (!params.ShowParamCharts && !params.ShowParamTables))
        return;
    if (params.IncludeOFPParams) {
        FOfpTableList = std::make_unique<TXqTableList>();
        CollectOfpTables(FZoneMath, params.ShowResStep, *FOfpTableList);
    }
    if (params.IncludeAvgParams()) {
        FAvgTableList = std::make_unique<TXqTableList>();
        CollectAvgTables(FZoneMath, params.ShowResStep, *FAvgTableList);
    }
}

bool TXqXmlReport::TableResultOfpRtf(QByteArray &ARtf, bool AIsComplete)
{
    const TXqReportParams &params = Params();
    return Section(ARtf, AIsComplete, true, [&] {
        WriteRtfParagraph(QStringLiteral(R"(Таблица результатов \par)"), QStringLiteral(R"(qc\b)"), RtfFont,
                          QStringLiteral("fs28"), ARtf);
        WriteRtfEmptyLines(1, ARtf);
        // The callback formats the times, so the unit chosen in the parameters applies to every
        // value that BlockingTimeRows passes through it.
        const TBlockingTimeRows table = BlockingTimeRows(*FZoneMath, params, FVersion, [&](double ASeconds) {
            return ResultTime(ASeconds, params.TbUnits);
        });
        const TZoneTableLayout layout =
            ZoneTableLayout(table.Header, table.Columns, ZoneEqualWidths(10, 9000), 20, {false, true});
        // The same row definition closes the header, the blank row and each data row, which keeps
        // their column borders aligned.
        const QString row = layout.Row(10, true);
        WriteRtfParagraph(table.Header, QStringLiteral(R"(qc\b)"), RtfFont, layout.Size, ARtf);
        WriteRtfString(ARtf, row);
        if (table.Rows.empty()) {
            // A run without rows still gets one blank row. Nine cells plus the last one make 10,
            // the number of columns the layout was built for.
            WriteRtfParagraph(QStringLiteral(R"(\cell )").repeated(9) + QStringLiteral(R"(\cell)"),
                              QStringLiteral(R"(qc\b0)"), RtfFont, layout.Size, ARtf);
            WriteRtfString(ARtf, row);
        }
        for (const QStringList &cells : table.Rows) {
            WriteRtfParagraph(TBlockingTimeRows::RowText(cells), QStringLiteral(R"(ql\b0)"), RtfFont,
                              layout.Size, ARtf);
            WriteRtfString(ARtf, row);
        }
    });
}

bool TXqXmlReport::VisionOFPImageRtf(QByteArray &ARtf, bool AIsComplete)
{
    const TXqReportParams &params = Params();
    return Section(ARtf, AIsComplete, params.IncludeVisionOFP, [&] {
        WriteVisionOfpImages(FFireModel, FZoneMath, params.VisionOFPStep, ARtf, params.VisionOFPBlack);
    });
}

// The fire area has two conditions: it must be among the chosen parameters, and tables must be
// switched on. The chart below pairs the same parameter with the switch for charts.
bool TXqXmlReport::TableFpRtf(QByteArray &ARtf, bool AIsComplete)
{
    const TXqReportParams &params = Params();
    return Section(ARtf, AIsComplete, params.IncludeParam(prFp, nullptr) && params.ShowParamTables,
                   [&] { WriteFireAreaTable(FZoneMath, ARtf, params.ShowResStep); });
}

bool TXqXmlReport::ChartFpRtf(QByteArray &ARtf, bool AIsComplete)
{
    const TXqReportParams &params = Params();
    const bool include = params.IncludeParam(prFp, nullptr) && params.ShowParamCharts;
    // Tested before Section starts, so a missing generator leaves ARtf without a half-written
    // header. It is required only when the chart would really be written.
    QV_ASSERT(!include || FChartGenerator != nullptr, "Отчет создан без построителя графиков");
    return Section(ARtf, AIsComplete, include,
                   [&] { WriteFireAreaChart(FZoneMath, ARtf, *FChartGenerator); });
}

bool TXqXmlReport::ChartAvgOfpRtf(QByteArray &ARtf, bool AIsComplete)
{
    const TXqReportParams &params = Params();
    QV_ASSERT(!params.ShowParamCharts || FChartGenerator != nullptr, "Отчет создан без построителя графиков");
    return Section(ARtf, AIsComplete, params.ShowParamCharts, [&] {
        // Must run before the lists are passed on: until then both pointers are null. Afterwards a
        // null pointer means that the group is switched off.
        PrepareTables();
        WriteResultCharts(FZoneMath, params.IncludeAvgParams(), params.ReportItem == riRoom,
                          FAvgTableList.get(), FOfpTableList.get(), FVersion, *FChartGenerator, ARtf,
                          params.ChartKind, params.OFP_q_InAllRooms);
    });
}

bool TXqXmlReport::TableAvgOfpRtf(QByteArray &ARtf, bool AIsComplete)
{
    const TXqReportParams &params = Params();
    return Section(ARtf, AIsComplete, params.ShowParamTables, [&] {
        PrepareTables();
        // Usually reuses the lists already collected for the charts, so charts and tables show the
        // same data. The average tables depend on their own switch; the hazard-factor tables are
        // written whenever this section is.
        if (params.IncludeAvgParams())
            WriteAvgTables(FZoneMath, ARtf, params.ShowResStep, FVersion, FAvgTableList.get());
        // Without a hazard-factor list (IncludeOFPParams off) the tables are collected here.
        WriteOfpTables(FZoneMath, ARtf, params.ShowResStep, FVersion, FOfpTableList.get(),
                       params.OFP_q_InAllRooms);
    });
}

// Combines the sections into one. They are called with false because only the outer frame may
// write the header and the end; a second header would break the document.
bool TXqXmlReport::TableResultGraphicOfpRtf(QByteArray &ARtf, bool AIsComplete)
{
    return Section(ARtf, AIsComplete, true, [&] {
        TableResultOfpRtf(ARtf, false);
        // The return value decides about the blank line, so a section that is switched off leaves
        // no gap.
        if (VisionOFPImageRtf(ARtf, false))
            WriteRtfEmptyLines(1, ARtf);
        if (TableFpRtf(ARtf, false))
            WriteRtfEmptyLines(1, ARtf);
        ChartFpRtf(ARtf, false);
        ChartAvgOfpRtf(ARtf, false);
        TableAvgOfpRtf(ARtf, false);
    });
}

// ---- Reading --------------------------------------------------------------------------------------

namespace {

// Being marked noreturn, it lets callers use a value after the failed branch without a return of
// their own.
[[noreturn]] void Damaged(const QString &AWhat)
{
    throw EQvError(QStringLiteral("Краткий результат расчета ОФП поврежден: %1").arg(AWhat));
}

// Square brackets are not allowed in XML names, yet the writer's attribute names have them: they
// are dropped from every name in a tag (values, text, comments and CDATA are left alone).
QByteArray DropBracketsFromNames(const QByteArray &AData)
{
    QByteArray out;
    out.reserve(AData.size());
    const char *p = AData.constData();
    const char *end = p + AData.size();
    // Copies up to and including the terminator. If there is none, the rest is copied, so an
    // unclosed comment reaches the parser as it was and the loop still ends.
    auto copyUntil = [&](const char *ATerminator) {
        const char *found = std::search(p, end, ATerminator, ATerminator + std::strlen(ATerminator));
        const char *stop = found == end ? end : found + std::strlen(ATerminator);
        out.append(p, stop - p);
        p = stop;
    };
    while (p < end) {
        if (*p != '<') {
            out.append(*p++);
            continue;
        }
        // Comments and CDATA must be tested before the general "<!" case: that one stops at the
        // first ">", which may stand inside a comment, and the text after it would then be scanned
        // for tags.
        if (end - p >= 4 && std::memcmp(p, "<!--", 4) == 0) {
            copyUntil("-->");
        } else if (end - p >= 9 && std::memcmp(p, "<![CDATA[", 9) == 0) {
            copyUntil("]]>");
        } else if (end - p >= 2 && (p[1] == '?' || p[1] == '!')) {
            copyUntil(">");
        } else {
            // A tag: brackets outside quoted values are dropped.
            char quote = 0;
            // The open quote is remembered, because a bracket or ">" inside a value is ordinary
            // text. So t_OFP_Roi[2]="5" becomes t_OFP_Roi2="5", while FullName="A [1] > B" stays
            // as it is.
            while (p < end) {
                const char c = *p++;
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[' || c == ']') {
                    continue;
                } else if (c == '>') {
                    out.append(c);
                    break;
                }
                out.append(c);
            }
        }
    }
    return out;
}

// AIndex counts from 0, but the message counts rows from 1, so index 0 is reported as row 1.
pugi::xml_attribute RequiredAttr(pugi::xml_node AItem, const char *AName, int AIndex)
{
    pugi::xml_attribute attr = XmlAttr(AItem, AName);
    if (!attr)
        Damaged(QStringLiteral("у строки %1 таблицы результатов нет значения %2")
                    .arg(AIndex + 1)
                    .arg(QString::fromLatin1(AName)));
    return attr;
}

[[noreturn]] void BadValue(const char *AName, int AIndex)
{
    Damaged(QStringLiteral("значение %1 в строке %2 таблицы результатов не читается")
                .arg(QString::fromLatin1(AName))
                .arg(AIndex + 1));
}

double ItemReal(pugi::xml_node AItem, const char *AName, int AIndex)
{
    double value = 0;
    if (!XmlTextToReal(RequiredAttr(AItem, AName, AIndex).value(), value))
        BadValue(AName, AIndex);
    return value;
}

// Both bounds are allowed values. They are compared only after the text has been converted, and a
// number out of range is reported like unreadable text.
qint64 ItemInt(pugi::xml_node AItem, const char *AName, int AIndex, qint64 AMin, qint64 AMax)
{
    qint64 value = 0;
    if (!XmlTextToInt(RequiredAttr(AItem, AName, AIndex).value(), value) || value < AMin || value > AMax)
        BadValue(AName, AIndex);
    return value;
}

bool ItemBool(pugi::xml_node AItem, const char *AName, int AIndex)
{
    bool value = false;
    if (!XmlTextToBool(RequiredAttr(AItem, AName, AIndex).value(), value))
        BadValue(AName, AIndex);
    return value;
}

// The text of an optional source value; ADefault when the element is absent.
template <typename T, typename F>
T SourceValue(pugi::xml_node AParent, const char *AName, T ADefault, F AConvert)
{
    // Absent and unreadable are different cases: a missing element gives the default, whereas one
    // that is present but cannot be converted raises an error.
    pugi::xml_node node = XmlChild(AParent, AName);
    if (!node)
        return ADefault;
    T value = ADefault;
    if (!AConvert(node.child_value(), value))
        Damaged(QStringLiteral("значение %1 исходных данных не читается").arg(QString::fromLatin1(AName)));
    return value;
}

} // namespace

// An empty string means accepted. The raw size is tested first, so oversized data is not copied
// and scanned; the XML limits are then applied to the cleaned text, which is what the parser
// receives.
QString ZoneShortResultRefusal(const QByteArray &AData)
{
    if (AData.size() > MaxZoneShortResultBytes)
        return FileTooLargeText(AData.size(), MaxZoneShortResultBytes);
    const QByteArray named = DropBracketsFromNames(AData);
    return XmlOverLimits(named.constData(), size_t(named.size()), XmlDefaultLimits());
}

TZoneShortResult ReadZoneShortResult(const QByteArray &AData)
{
    pugi::xml_document doc;
    // The names must be cleaned before parsing, since a bracket in an attribute name is not
    // well-formed XML.
    XmlParseDocument(doc, DropBracketsFromNames(AData));
    pugi::xml_node root = doc.document_element();
    if (!root || !XmlNameIs(root, "Root"))
        Damaged(QStringLiteral("это не файл результата расчета"));
    // The result table is required; the source data below is optional and leaves the result's
    // initial values when missing.
    pugi::xml_node table = XmlChild(root, "TableResult");
    if (!table)
        Damaged(QStringLiteral("нет таблицы результатов"));

    TZoneShortResult result;
    pugi::xml_node source = XmlChild(root, "SourceData");
    if (source) {
        result.AutoPAvl = SourceValue(source, "AutoPAvl", false, XmlTextToBool);
        // The type is given explicitly because a plain 0 would make it int, while XmlTextToInt
        // fills a qint64.
        const qint64 tmodel = SourceValue<qint64>(source, "ModelParams.Tmodel", 0, XmlTextToInt);
        // Tested in 64 bits before the value is narrowed to int; after the conversion a number
        // that is too large could no longer be recognised.
        if (tmodel < 0 || tmodel > std::numeric_limits<qint32>::max())
            Damaged(QStringLiteral("время моделирования вне допустимых пределов"));
        result.Tmodel = int(tmodel);
        result.T0 = SourceValue(source, "ModelParams.T0", 0.0, XmlTextToReal);
        result.DefaultRoomHr = SourceValue(source, "ModelParams.DefaultRoomHr", 0.0, XmlTextToReal);
        pugi::xml_node gor = XmlChild(source, "Gor");
        if (gor) {
            // A missing element gives an empty string here, as pugixml returns empty text for a
            // null node.
            result.GorNagruzkaLiteratura =
                QString::fromUtf8(XmlChild(gor, "GorNagruzkaLiteratura").child_value());
            pugi::xml_node gorTable = XmlChild(gor, "GorTable");
            // The attribute may be missing, and FpMaxFact then keeps its initial value; if
            // present, it must be readable.
            if (pugi::xml_attribute fact = XmlAttr(gorTable, "FpMaxFact"))
                if (!XmlTextToReal(fact.value(), result.FpMaxFact))
                    Damaged(QStringLiteral("наибольшая площадь пожара не читается"));
        }
    }

    int index = 0;
    // Only Item elements are visited and counted, so the row number in an error message matches
    // the Item's place in the table. A table without any gives an empty list, not an error.
    for (pugi::xml_node item = table.child("Item"); item; item = item.next_sibling("Item"), ++index) {
        TZoneShortResultItem r;
        r.RoomID = qint32(ItemInt(item, "RoomID", index, std::numeric_limits<qint32>::min(),
                                  std::numeric_limits<qint32>::max()));
        r.RoomIndex = int(ItemInt(item, "RoomIndex", index, 0, std::numeric_limits<qint32>::max()));
        r.CpIdx = int(ItemInt(item, "CpIdx", index, 0, std::numeric_limits<qint32>::max()));
        // Read without RequiredAttr, so a missing name becomes an empty string; the other
        // attributes read in this loop must be present.
        r.CalcPointName = QString::fromUtf8(XmlAttr(item, "CalcPointName").value());
        r.IsOchag = ItemBool(item, "IsOchag", index);
        r.IsOtherOchag = ItemBool(item, "IsOtherOchag", index);
        r.GetMinOFP_T = ItemReal(item, "GetMinOFP_T", index);
        r.t_OFP_T = ItemReal(item, "t_OFP_T", index);
        r.t_OFP_L = ItemReal(item, "t_OFP_L", index);
        r.t_OFP_RoO2 = ItemReal(item, "t_OFP_RoO2", index);
        // The names as they stand after cleaning: the file's t_OFP_Roi[1] arrives as t_OFP_Roi1
        // and goes to index 0, the reverse of the shift made by the writer.
        r.t_OFP_Roi[0] = ItemReal(item, "t_OFP_Roi1", index);
        r.t_OFP_Roi[1] = ItemReal(item, "t_OFP_Roi2", index);
        r.t_OFP_Roi[2] = ItemReal(item, "t_OFP_Roi3", index);
        r.t_OFP_q = ItemReal(item, "t_OFP_q", index);
        result.Items.push_back(std::move(r));
    }
    return result;
}

TZoneShortResult ReadZoneShortResultFile(const QString &AFileName)
{
    QByteArray data;
    // The size limit is applied while the file is read. Failures here name the file; errors in the
    // content come from ReadZoneShortResult and do not.
    if (const QString refused = ReadFileWithin(AFileName, MaxZoneShortResultBytes, data); !refused.isEmpty())
        throw EQvError(QStringLiteral("Не удалось открыть файл результата расчета ОФП \"%1\": %2")
                           .arg(AFileName, refused));
    return ReadZoneShortResult(data);
}
