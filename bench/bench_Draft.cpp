// Importing a large survey draft: 20 floors with 20,000 items and 200 photos of 50 KB, unpacked
// into a fresh folder and read into the model (the old folder goes at every load).
#include "base/FileUtils.h"
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"
#include "draft/u_DraftModel.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Generates a draft project as JSON, packs it with its photos into a zip, and times loading that
// zip into one model again and again. The archive object makes all input before the loop and keeps
// the application folders redirected into its temporary directory while it lives. The item count
// is taken from the last load, after timing ends.
QByteArray BenchDraftJson(int AFloors, int AItemsPerFloor, int AMedia)
{
    static const char *const kinds[] = {"LISTROOM", "DOOR", "MAN", "OPENING", "COMMENTARY", "SIZE"};
    QByteArray json = R"({"id": "bench", "floors": [)";
    int media = 0;
    for (int f = 0; f < AFloors; ++f) {
        json += (f ? "," : "") + QByteArray(R"({"ID": )") + QByteArray::number(f + 1) +
                R"(, "name": "Этаж", "LayoutSrc": "layout/f)" + QByteArray::number(f) +
                R"(.png?v=1", "width": 4000, "height": 3000, "data": {"ELSCALE": 1.2)";
        for (const char *kind : kinds) {
            json += QByteArray(R"(, ")") + kind + R"(": [)";
            // Rounds up per kind: 1000 items give 167 of each of the six kinds, so 1002 per floor.
            for (int i = 0; i < (AItemsPerFloor + 5) / 6; ++i) {
                const QByteArray x = QByteArray::number(i % 400 * 10),
                                 y = QByteArray::number(i / 400 * 10 + 5);
                // The j delimiter is needed where the colour's closing bracket and quote would end
                // a plain raw string.
                json +=
                    (i ? "," : "") + QByteArray(R"({"points": [{"x": )") + x + R"(, "y": )" + y +
                    R"(}, {"x": 20.5, "y": 30.25}, {"x": 40, "y": 30.25}, {"x": 40, "y": 5}],)" +
                    R"j( "color": "HSL(200, 60%, 50%)", "UUID": "0f8fad5b-d9cb-469f-a165-70867728950e",)j" +
                    R"( "height": 3.2, "width": 1.5, "depth": 6, "name": "T4", "count": 3, "comment": "заметка",)" +
                    R"( "commentary": {"text": ["осмотрено"])";
                // The commentary object is still open here, so the photo list lands inside it.
                // Every tenth item takes one: 17 per kind, 102 per floor, so 200 photos run out on
                // the second floor.
                if (media < AMedia && i % 10 == 0)
                    json += R"(, "photo": ["photo/p)" + QByteArray::number(media++) + R"(.jpg"])";
                json += "}}";
            }
            json += "]";
        }
        json += "}}";
    }
    return json + "]}";
}

struct TBenchDraftArchive {
    TBenchDraftArchive()
    {
        RedirectAppFolders(Temp.path() + QStringLiteral("/app"));
        const QString source = Temp.path() + QStringLiteral("/src");
        QDir().mkpath(source + QStringLiteral("/photo"));
        QDir().mkpath(source + QStringLiteral("/layout"));
        QFile json(source + QStringLiteral("/project.json"));
        json.open(QIODevice::WriteOnly);
        json.write(BenchDraftJson(20, 1000, 200));
        // Closed before packing, so that buffered data reaches the disk first.
        json.close();
        QByteArray photo(50 * 1024, Qt::Uninitialized);
        // The count matches the 200 names p0 to p199 in the JSON. Random bytes hardly compress,
        // which keeps the archive near 10 MB.
        for (int i = 0; i < 200; ++i) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(photo.data()),
                                                  photo.size() / 4);
            QFile file(source + QStringLiteral("/photo/p%1.jpg").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(photo);
        }
        Archive = Temp.path() + QStringLiteral("/draft.zip");
        ZipDirectory(source, Archive);
    }
    // Runs before Temp is destroyed, so the redirection ends while its folder still exists.
    ~TBenchDraftArchive() { RedirectAppFolders(QString()); }
    QTemporaryDir Temp;
    QString Archive;
};

void BM_DraftLoad(benchmark::State &state)
{
    TBenchDraftArchive archive;
    // Declared after the archive and so destroyed first, with the folders still redirected.
    TDraftModel model;
    for (auto _ : state) {
        if (!model.LoadFromFile(archive.Archive))
            state.SkipWithError("the draft did not load");
        benchmark::DoNotOptimize(model.Floors().Count());
    }
    int items = 0;
    for (const auto &floor : model.Floors())
        items += floor->DraftItems().Count();
    state.counters["items"] = items;
}
BENCHMARK(BM_DraftLoad)->Unit(benchmark::kMillisecond);

} // namespace
