// The reference dictionaries: the user's "Main.xml" of the outdoor-temperature and the
// fire-protection dictionaries, read as the viewer reads them when it opens, and the same bytes
// as a text file to import into each. A dictionary that was read saves and reads back with as
// many entries.
#include "FuzzCommon.h"

#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"

#include <QDir>

namespace {

// A fresh pair of folders (common and user) for one read.
QString Folders(const QString &AKind)
{
    const QString base = qvfuzz::WorkFile(QStringLiteral("dict-") + AKind);
    QDir(base).removeRecursively();
    QDir().mkpath(base + QStringLiteral("/common"));
    QDir().mkpath(base + QStringLiteral("/user"));
    return base;
}

template <class TList, class TSerializer>
void ReadDictionary(const QString &AKind, const uint8_t *AData, size_t ASize)
{
    const QString base = Folders(AKind);
    QFile file(base + QStringLiteral("/user/Main.xml"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char *>(AData), qint64(ASize)) != qint64(ASize))
        std::abort();
    file.close();
    TList list;
    TSerializer serializer(list, base + QStringLiteral("/common"), base + QStringLiteral("/user"));
    bool loaded = false;
    qvfuzz::Read([&] { loaded = serializer.Load(); });
    (void)serializer.TakeWarnings();
    if (!loaded || !list.Loaded())
        return;
    // Back into a folder of its own, then read again.
    const QString again = Folders(AKind + QStringLiteral("-again"));
    TSerializer writer(list, base + QStringLiteral("/common"), again + QStringLiteral("/user"));
    qvfuzz::Read([&] { writer.Save(); });
    TList back;
    TSerializer reader(back, base + QStringLiteral("/common"), again + QStringLiteral("/user"));
    try {
        reader.Load();
    } catch (const EQvError &e) {
        qvfuzz::Finding("saved dictionary does not read back", e.message());
    }
    if (back.ItemCount() != list.ItemCount())
        qvfuzz::Finding("saved dictionary reads back with another count", QString());
}

template <class TList, class TSerializer>
void ImportText(const QString &AKind, const uint8_t *AData, size_t ASize)
{
    const QString base = Folders(AKind + QStringLiteral("-import"));
    const QString name = qvfuzz::InputFile(QStringLiteral("import.txt"), AData, ASize);
    TList list;
    TSerializer serializer(list, base + QStringLiteral("/common"), base + QStringLiteral("/user"));
    serializer.Load();
    const int before = list.ItemCount();
    bool added = false;
    qvfuzz::Read([&] { added = serializer.AddFromTextFile(name); });
    // All or nothing: a refused import leaves the list as it was.
    if (!added && list.ItemCount() != before)
        qvfuzz::Finding("refused import changed the dictionary", QString());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    ReadDictionary<TTmaxItemList, TXmlTmaxSerializer>(QStringLiteral("tmax"), AData, ASize);
    ReadDictionary<TFPSItemList, TXmlFPSSerializer>(QStringLiteral("fps"), AData, ASize);
    ImportText<TTmaxItemList, TXmlTmaxSerializer>(QStringLiteral("tmax"), AData, ASize);
    ImportText<TFPSItemList, TXmlFPSSerializer>(QStringLiteral("fps"), AData, ASize);
    return 0;
}
