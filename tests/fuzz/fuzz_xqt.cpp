// The old fire-plan file ".xqt", read as the program opens an old file pair. A plan that was
// read must also be saved and read back: the newest layout is what the program writes, so a
// loaded plan that cannot make that trip is a fault of the reader.
#include "FuzzCommon.h"

#include "plan/GraphicXQTestUtils.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("plan.xqt"), AData, ASize);
    TPlanFixture f;
    bool loaded = false;
    qvfuzz::Read([&] {
        f.Plan->LoadFromFile(name);
        loaded = true;
    });
    if (!loaded)
        return 0;
    const QString copy = qvfuzz::WorkFile(QStringLiteral("copy.xqt"));
    f.Plan->SaveToFile(copy);
    TPlanFixture back;
    try {
        back.Plan->LoadFromFile(copy);
    } catch (const EQvError &e) {
        qvfuzz::Finding("saved plan does not read back", e.message());
    }
    if (back.Plan->FloorCount() != f.Plan->FloorCount() ||
        back.Plan->Rooms.Count() != f.Plan->Rooms.Count() ||
        back.Plan->Doors.Count() != f.Plan->Doors.Count())
        qvfuzz::Finding("saved plan reads back different", QString());
    return 0;
}
