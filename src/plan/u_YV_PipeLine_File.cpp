// The old ".yvt" network file: one value per CR LF line in code page 1251, reals in the
// locale's number format. Several layouts are read; the newest one is written.
#include "plan/u_YV_PipeLine.h"

#include "base/AtomicFile.h"
#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/u_Cp1251.h"
#include "base/u_Errors.h"
#include "base/u_YV_DrawingSets.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Upper limit for a node's MM on loading; larger values in the file are brought down to it.
constexpr int MaxMobilityGroup = 10;

// The file's lines, decoded one at a time as they are taken: the file is never held twice.
class TLineReader {
public:
    // Only a reference to the bytes is kept, so they must outlive the reader.
    explicit TLineReader(const QByteArray &AData) : FData(AData)
    {
        // "a\r\nb" has one line feed but two lines, while "a\r\nb\r\n" has two of each.
        FCount = int(FData.count('\n'));
        // The text ends with a line end: no line follows it.
        if (!FData.isEmpty() && !FData.endsWith('\n'))
            ++FCount;
    }

    // Lets the loader compare a record count with the lines left before it reserves memory for it.
    int Remaining() const { return FCount - FPos; }

    QString Line()
    {
        if (FPos >= FCount)
            throw EQvError(QStringLiteral("Файл сети обрывается (строка %1)").arg(FPos + 1));
        // A last line without a line feed runs to the end of the data. FOffset then points past
        // the end, but the count check above stops the next read first.
        qsizetype end = FData.indexOf('\n', FOffset);
        if (end < 0)
            end = FData.size();
        qsizetype length = end - FOffset;
        // Dropping the CR only when present lets files with bare LF line ends load as well.
        if (length > 0 && FData[FOffset + length - 1] == '\r')
            --length;
        const QString line = Cp1251ToStr(FData.constData() + FOffset, int(length));
        FOffset = end + 1;
        ++FPos;
        return line;
    }

    void Skip() { Line(); }

    // Blank lines before a whole number are passed over, as the file was always read.
    int Int()
    {
        QString text;
        do
            text = Line().trimmed();
        while (text.isEmpty());
        // Text that is no number and a number too large for int both fail here. FPos has already
        // moved on, so the message gives the one-based number of the line just read.
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            throw EQvError(QStringLiteral("Файл сети повреждён: \"%1\" не целое число (строка %2)")
                               .arg(Shortened(text))
                               .arg(FPos));
        return value;
    }

    // A line that is no number reads as 0.
    double Real()
    {
        // Takes exactly one line, unlike Int, so a blank line counts as a value of 0. Infinity and
        // NaN are turned into 0 as well.
        const double value = StrToFloatDefDotComma(Line(), 0);
        return std::isfinite(value) ? value : 0;
    }

    int Pos() const { return FPos; }

private:
    // A line quoted in a message: a file of no lines at all would make it the whole file.
    static QString Shortened(const QString &AText)
    {
        constexpr qsizetype Shown = 40;
        return AText.size() <= Shown ? AText : AText.left(Shown) + QStringLiteral("…");
    }

    const QByteArray &FData;
    qsizetype FOffset = 0;
    int FCount = 0;
    int FPos = 0;
};

// The loader takes only "1" as true.
QString BoolLine(bool AValue)
{
    return AValue ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

// Reads the layout without version and v4 to v8. A missing file returns false silently; an
// unreadable or damaged one also sends a message through OnFileMessage.
bool TPipeLine::LoadFromFile(const QString &fileName)
{
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return false;
    QByteArray bytes;
    // The returned text is the reason for refusal, and empty means success.
    if (const QString refused = ReadFileWithin(fileName, MaxFileBytes, bytes); !refused.isEmpty()) {
        if (OnFileMessage)
            OnFileMessage(QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(fileName, refused));
        return false;
    }
    TLineReader in(bytes);

    // Everything is read into local copies first, so a damaged file changes nothing.
    try {
        // In a file without a version, this line is already the caption of the node count. That is
        // why the caption is skipped below only from v4 on; skipping it in both cases would
        // swallow the count itself.
        const QString version = in.Remaining() > 0 ? in.Line().trimmed() : QString();
        int ver = 0;
        if (version.size() == 2 && version[0] == QLatin1Char('v') && version[1] >= QLatin1Char('4') &&
            version[1] <= QLatin1Char('8'))
            ver = version[1].digitValue();

        int wSpaceG = 0, wSpaceV = 0;
        double defaultWidth = DefaultLineWidth;
        if (ver >= 8) {
            in.Skip();
            wSpaceG = in.Int();
            in.Skip();
            wSpaceV = in.Int();
        }
        if (ver >= 5) {
            in.Skip();
            defaultWidth = in.Real();
        }
        if (ver >= 4)
            in.Skip();
        const int nodeCount = in.Int();
        in.Skip();
        const int areaCount = in.Int();
        in.Skip();
        // The per-floor tables have room for floors 1 to MaxEtag, and the loops below index them
        // by this number.
        const int floors = std::clamp(in.Int(), 0, int(MaxEtag));
        in.Skip();
        const int active = in.Int();
        const bool razVr = in.Line().trimmed() == QLatin1String("1");
        in.Skip();

        // Counts far above any real network are refused before anything is made of them.
        if (nodeCount > MaxFileNodes)
            throw EQvError(QStringLiteral("В файле сети %1 узлов, допустимо не более %2.")
                               .arg(nodeCount)
                               .arg(MaxFileNodes));
        if (areaCount > MaxFileSegments)
            throw EQvError(QStringLiteral("В файле сети %1 участков, допустимо не более %2.")
                               .arg(areaCount)
                               .arg(MaxFileSegments));
        // One line each for type, floor, H, flow count, area, X, Y and name, and from v4 on also
        // MM. The comparison below is made in 64 bits, so a huge count cannot wrap around and
        // pass.
        const int nodeLines = ver >= 4 ? 9 : 8;
        // Each record needs its lines: a count beyond what the file holds is damage, not a size.
        if (nodeCount < 0 || qint64(nodeCount) * nodeLines > in.Remaining())
            throw EQvError(
                QStringLiteral("Файл сети повреждён: неверное количество узлов (%1)").arg(nodeCount));
        // std::clamp needs its lower limit not above the upper one, and the floors below are
        // clamped from 1. A file with 0 floors would break that.
        const int maxFloor = std::max(floors, 1);
        QStringList dropped;

        // Slot 0 is the placeholder, so the node read as number i also gets index i, which is what
        // the segments refer to.
        TNodeArray nodes(1);
        nodes.reserve(size_t(nodeCount) + 1);
        for (int i = 1; i <= nodeCount; ++i) {
            TNode n;
            n.Init();
            // Clamping comes before the narrowing cast; 256 would otherwise wrap around to 0.
            n._type = static_cast<quint8>(std::clamp(in.Int(), 0, 255));
            n.etag = static_cast<quint8>(std::clamp(in.Int(), 1, maxFloor));
            n.H = std::max(0, in.Int());
            const int size = in.Int();
            n.Plch = in.Real();
            n.X = in.Int();
            n.Y = in.Int();
            n.number = in.Line();
            if (ver >= 4)
                n.MM = static_cast<quint8>(std::clamp(in.Int(), 0, MaxMobilityGroup));
            // Only the count is kept (and written back); no node of a real network asks for more
            // flow records than a whole calculation may make.
            if (size > TNode::MaxFlowSlots)
                throw EQvError(QStringLiteral("Файл сети повреждён: неверное число потоков узла %1 (%2)")
                                   .arg(i)
                                   .arg(size));
            n.StoreSize(size);
            n.OldX = n.X;
            n.OldY = n.Y;
            n.Route.Create();
            n.EnterSet.Create();
            nodes.push_back(std::move(n));
        }

        in.Skip();
        // Six lines at the base, one for the width flag from v5 and one for the calculation point
        // from v6: v8 has 8 lines per segment.
        const int areaLines = 6 + (ver >= 5 ? 1 : 0) + (ver >= 6 ? 1 : 0);
        if (areaCount < 0 || qint64(areaCount) * areaLines > in.Remaining())
            throw EQvError(
                QStringLiteral("Файл сети повреждён: неверное количество участков (%1)").arg(areaCount));
        TAreaArray areas(1);
        areas.reserve(size_t(areaCount) + 1);
        // Dropped segments shift the later ones: if number 2 is dropped, number 3 is kept as 2.
        // Labels in the file use the old numbers and are translated through this map.
        QHash<int, int> newIndex; // file index -> index kept
        for (int i = 1; i <= areaCount; ++i) {
            TArea a;
            a.Top1 = in.Int();
            a.Top2 = in.Int();
            a.etag = static_cast<quint8>(std::clamp(in.Int(), 1, maxFloor));
            a.l = in.Real();
            a.Sh = in.Real();
            a._type = static_cast<quint8>(std::clamp(in.Int(), 0, 255));
            // Older layouts lack the flag and count as checked. From v5 on, anything but "False"
            // in any letter case does too.
            a.IsWidthChecked = true;
            if (ver >= 5)
                a.IsWidthChecked =
                    in.Line().trimmed().compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
            if (ver >= 6) {
                // 0 or less means no calculation point; SaveToFile writes 0 for that.
                const int calcPoint = in.Int();
                if (calcPoint > 0)
                    a.CalcPoint = QString::number(calcPoint);
            }
            // A segment must join two nodes of the file; anything else cannot be drawn or
            // calculated and is dropped.
            if (a.Top1 < 1 || a.Top1 > nodeCount || a.Top2 < 1 || a.Top2 > nodeCount || a.Top1 == a.Top2) {
                dropped << QString::number(i);
                continue;
            }
            areas.push_back(std::move(a));
            newIndex.insert(i, static_cast<int>(areas.size()) - 1);
        }

        QList<QPair<int, QPoint>> markPositions;
        // The label section is optional and has no caption, so one line is read ahead: it is
        // either the "MARKAREA" header with its count or already the vr_sk flag.
        QString line = in.Remaining() > 0 ? in.Line() : QString();
        if (line.left(8) == QLatin1String("MARKAREA")) {
            bool ok = false;
            const int count = line.mid(8).trimmed().toInt(&ok);
            if (!ok || count < 0 || count > in.Remaining())
                throw EQvError(QStringLiteral("Файл сети повреждён: неверное количество подписей участков"));
            for (int k = 0; k < count; ++k) {
                // A label without an owner serves just to parse the line. Labels of dropped or
                // unknown segments get 0 from the map and are left out.
                TMarkArea scratch(nullptr, -1);
                scratch.SetAsString(in.Line());
                const int kept = newIndex.value(scratch.SubIndex(), 0);
                if (kept > 0 && scratch.IsFill())
                    markPositions.append({kept, scratch.Point()});
            }
            line = in.Remaining() > 0 ? in.Line() : QString();
        }
        const bool vrSk = line.trimmed() == QLatin1String("1");

        std::array<QPoint, MaxEtag + 1> offsets{};
        std::array<float, MaxEtag + 1> rotations{};
        if (ver >= 5) {
            in.Skip();
            for (int k = 1; k <= floors; ++k) {
                QString text = in.Line();
                // "12; -5" becomes "12;-5" and splits into 12 and -5. Without a semicolon both
                // flags stay false and the file is refused.
                text.remove(QLatin1Char(' '));
                const int sep = text.indexOf(QLatin1Char(';'));
                bool okX = false, okY = false;
                const int x = sep < 0 ? 0 : text.left(sep).toInt(&okX);
                const int y = sep < 0 ? 0 : text.mid(sep + 1).toInt(&okY);
                if (!okX || !okY)
                    throw EQvError(
                        QStringLiteral("Файл сети повреждён: неверный отступ подложки этажа %1").arg(k));
                offsets[k] = QPoint(x, y);
                if (ver >= 8) {
                    const QString rot = in.Line().trimmed();
                    double r = 0;
                    if (!rot.isEmpty()) {
                        // NaN as the default makes unreadable text recognisable. Unlike in Real(),
                        // it is an error here, while an empty line means no rotation.
                        r = StrToFloatDefDotComma(rot, std::nan(""));
                        if (!std::isfinite(r))
                            throw EQvError(
                                QStringLiteral("Файл сети повреждён: неверный поворот подложки этажа %1")
                                    .arg(k));
                    }
                    rotations[k] = static_cast<float>(r);
                }
            }
        }
        QStringList names;
        if (ver >= 7) {
            in.Skip();
            for (int k = 1; k <= floors; ++k)
                names << in.Line();
        }

        // The file was read whole: take it over.
        FileName = fileName;
        WSpaceG = wSpaceG;
        WSpaceV = wSpaceV;
        DefaultLineWidth = defaultWidth;
        etag_num = static_cast<quint8>(floors);
        activ_etag = static_cast<quint8>(std::clamp(active, 1, maxFloor));
        // The old nodes are finished with Done before the move assignment replaces them.
        for (TNode &node : Node)
            node.Done();
        Node = std::move(nodes);
        Area = std::move(areas);
        MarkClear();
        // Each segment gets a default label first, because the saved positions are then applied to
        // labels looked up by index. Segments without a saved position keep the default.
        for (int i = 1; i <= GetAreaSize(); ++i)
            MarkArea->AppendItem(this, i);
        for (const auto &[index, pos] : markPositions)
            if (TMarkArea *mark = MarkArea->GetItem(this, index))
                mark->SetPoint(pos);
        // Runs over all floors, not just those in the file, so that no offsets, rotations or names
        // of the previous network remain.
        for (int k = 1; k <= MaxEtag; ++k) {
            btOffsets[k] = offsets[k];
            RotationList[k] = rotations[k];
            EtagList[k] = TEtag{static_cast<quint8>(k), QString()};
        }
        // The list counts from 0 and floors from 1. Before v7 it is empty and the names stay
        // blank.
        for (int k = 1; k <= names.size(); ++k)
            EtagList[k].Name = names[k - 1];
        RotationChanged();
        if (DrawingSets != nullptr) {
            DrawingSets->raz_vr = razVr;
            DrawingSets->vr_sk = vrSk;
        }
        // Layouts before v8 carry no plan size, so WSpaceG and WSpaceV are 0 at this point.
        if (ver < 8)
            SetupCorrectSizeWithMargins();
        // Dropped segments are reported, but the load still counts as successful.
        if (!dropped.isEmpty() && OnFileMessage)
            OnFileMessage(QStringLiteral("В файле \"%1\" пропущены участки с неверными узлами: %2")
                              .arg(fileName, dropped.join(QStringLiteral(", "))));
        return true;
    } catch (const EQvError &e) {
        if (OnFileMessage)
            OnFileMessage(e.message());
        return false;
    }
}

// Writes the v8 layout in exactly the order LoadFromFile reads it. The captions are skipped by the
// reader, so their wording is free but their number is not: one line more or less shifts
// everything after it.
bool TPipeLine::SaveToFile(const QString &fileName)
{
    QStringList lines;
    QStringList badNames;
    lines << QStringLiteral("v8") << QStringLiteral("Размеры проекта. Ширина:") << QString::number(WSpaceG)
          << QStringLiteral("Размеры проекта. Высота:") << QString::number(WSpaceV)
          << QStringLiteral("Ширина участка по умолчанию:") << FloatToStr(DefaultLineWidth)
          << QStringLiteral("Количество узлов:") << QString::number(GetNodeSize())
          << QStringLiteral("Количество участков:") << QString::number(GetAreaSize())
          << QStringLiteral("Количество этажей:") << QString::number(etag_num)
          << QStringLiteral("Активный этаж:") << QString::number(activ_etag)
          << BoolLine(DrawingSets != nullptr && DrawingSets->raz_vr) << QStringLiteral("Данные по узлам:");
    for (int i = 1; i <= GetNodeSize(); ++i) {
        const TNode &n = Node[i];
        lines << QString::number(n._type) << QString::number(n.etag) << QString::number(n.H)
              << QString::number(n.Size) << FloatToStr(n.Plch) << QString::number(n.X)
              << QString::number(n.Y)
              // A line end inside the name would shift every line after it.
              << QString(n.number)
                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '))
              << QString::number(n.MM);
    }
    lines << QStringLiteral("Данные по участкам:");
    for (int i = 1; i <= GetAreaSize(); ++i) {
        const TArea &a = Area[i];
        // The format holds only positive whole numbers. " 07 " is saved as 7; a name such as "A1"
        // is saved as 0 and collected for the message at the end.
        QString calcPoint = QStringLiteral("0");
        if (a.HasCalcPoint()) {
            bool ok = false;
            const int value = a.CalcPoint.trimmed().toInt(&ok);
            if (ok && value > 0)
                calcPoint = QString::number(value);
            else
                badNames << a.CalcPoint;
        }
        lines << QString::number(a.Top1) << QString::number(a.Top2) << QString::number(a.etag)
              << FloatToStr(a.l) << FloatToStr(a.Sh) << QString::number(a._type)
              << (a.IsWidthChecked ? QStringLiteral("True") : QStringLiteral("False")) << calcPoint;
    }
    QStringList marks;
    for (int k = 0; k < MarkArea->Count(); ++k) {
        const TMarkArea *mark = MarkArea->Item(k);
        if (mark->IsFill())
            marks << mark->AsString();
    }
    // With no labels to store the header is left out too, and the reader then takes this line as
    // the vr_sk flag.
    if (!marks.isEmpty())
        lines << QStringLiteral("MARKAREA") + QString::number(marks.size()) << marks;
    lines << BoolLine(DrawingSets != nullptr && DrawingSets->vr_sk)
          << QStringLiteral("Отступы и повороты подложки btOffsets");
    // Two lines per floor, offset and rotation, for the floors in use only; the reader loops over
    // the same count.
    for (int k = 1; k <= etag_num; ++k)
        lines << QString::number(btOffsets[k].x()) + QStringLiteral("; ") + QString::number(btOffsets[k].y())
              << FloatToStr(RotationList[k]);
    lines << QStringLiteral("Этажи EtagList");
    for (int k = 1; k <= etag_num; ++k)
        lines << QString(EtagList[k].Name)
                     .replace(QLatin1Char('\r'), QLatin1Char(' '))
                     .replace(QLatin1Char('\n'), QLatin1Char(' '));

    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += StrToCp1251(line);
        bytes += "\r\n";
    }
    bool ok = !fileName.isEmpty();
    if (ok) {
        // An empty text from the writer means success.
        ok = TryWriteFileAtomically(fileName, bytes).isEmpty();
    }
    if (ok && fileName.size() >= 3) {
        // Drops the three-letter extension but keeps the dot: "plan.yvt" gives "plan.im", and the
        // image of floor 1 goes to "plan.im1". The loop stops at the first image that cannot be
        // saved.
        const QString stem = fileName.left(fileName.size() - 3) + QStringLiteral("im");
        for (int k = 1; k <= etag_num && ok; ++k)
            if (bt[k] && !bt[k]->isNull())
                ok = bt[k]->save(stem + QString::number(k), "BMP");
    }
    if (!ok) {
        if (OnFileMessage)
            OnFileMessage(QStringLiteral(
                "Ошибка сохранения проекта!\r\nВозможно у вас отсутствуют права записи на жесткий диск"));
        return false;
    }
    // Set only after the network and its images are saved, so a failed save leaves the current
    // name as it was.
    FileName = fileName;
    // Names the format cannot hold are reported, yet the save still counts as successful.
    if (!badNames.isEmpty() && OnFileMessage)
        OnFileMessage(QStringLiteral("Номера расчётных точек, не являющиеся целыми положительными числами, "
                                     "не сохраняются в этом формате файла: %1")
                          .arg(badNames.join(QStringLiteral(", "))));
    return true;
}
