// The zone-model result file ".xqresult", read from a file as the project reads a stored run:
// its meta block alone (what the project shows before it loads a run), then the whole file.
// A run that was read saves and reads back.
#include "FuzzCommon.h"

#include "fire/uZoneMathResultStreamSerializer.h"
#include "zone/u_Ovindra.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("XqScen1.xqresult"), AData, ASize);
    qvfuzz::Read([&] {
        TZoneMathResultStreamSerializer meta(nullptr);
        meta.LoadMetaFromFile(name);
    });
    TZoneMath model;
    TZoneMathResultStreamSerializer serializer(&model);
    bool loaded = false;
    qvfuzz::Read([&] {
        serializer.LoadFromFile(name, true, false);
        loaded = true;
    });
    if (!loaded)
        return 0;
    (void)serializer.MatchPlan(nullptr);
    QByteArray bytes;
    {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        serializer.SaveToStream(out);
    }
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    TZoneMath back;
    TZoneMathResultStreamSerializer reader(&back);
    try {
        reader.LoadFromStream(in);
    } catch (const EQvError &e) {
        qvfuzz::Finding("saved run does not read back", e.message());
    }
    return 0;
}
