// The survey draft's archive as loading a draft reads it: unpacked into a fresh folder of the
// program's temporary folder and read into a fresh model, which replaces the one in use only when
// all went well. Nothing is ever written outside the temporary folder, and no unpacked folder
// outlives the model that owns it.
#include "FuzzCommon.h"

#include "draft/u_DraftModel.h"

#include <QDirIterator>

namespace {

// Every file and folder below ADir.
QStringList Entries(const QString &ADir)
{
    QStringList entries;
    QDirIterator it(ADir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    entries.sort();
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    qvfuzz::WorkDir();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString input = qvfuzz::InputFile(QStringLiteral("input.zip"), AData, ASize);
    GetAppTempPath(); // made on first use
    const QStringList before = Entries(qvfuzz::WorkDir());
    {
        TDraftModel model;
        qvfuzz::Read([&] { model.LoadFromFile(input); });
        for (const auto &floor : model.Floors())
            if (!floor->LayoutSrc.isEmpty() && DraftRelativePath(floor->LayoutSrc) != floor->LayoutSrc)
                qvfuzz::Finding("path outside the draft", floor->LayoutSrc);
    }
    // The program's temporary folder lies inside the run's folder: all that was unpacked is gone.
    const QStringList after = Entries(qvfuzz::WorkDir());
    if (after != before) {
        QStringList added;
        for (const QString &entry : after)
            if (!before.contains(entry))
                added << entry;
        qvfuzz::Finding("files left behind", added.join(QLatin1Char('\n')));
    }
    return 0;
}
