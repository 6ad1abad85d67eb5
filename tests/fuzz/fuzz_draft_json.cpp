// The survey draft's text files, chosen by the first byte: 0 the archive's "project.json" read
// from an unpacked folder, 1 a pick-list file ".vks", 2 a layer set ".dml". Paths the draft
// keeps never leave its folder and items always have points; a layer set that was read saves and
// reads back to the same layers.
#include "FuzzCommon.h"
#include "base/u_HostServices.h"

#include "draft/u_DraftDictionary.h"
#include "draft/u_DraftJson.h"
#include "draft/u_DraftLayers.h"
#include "draft/u_DraftModelJSONLoader.h"

#include <QDir>

namespace {

void CheckDraftPath(const QString &APath)
{
    if (!APath.isEmpty() && DraftRelativePath(APath) != APath)
        qvfuzz::Finding("path outside the draft", APath);
}

void ReadProjectJson(const uint8_t *AData, size_t ASize)
{
    const QString folder = qvfuzz::WorkFile(QStringLiteral("draft"));
    QDir().mkpath(folder);
    qvfuzz::InputFile(QStringLiteral("draft/project.json"), AData, ASize);
    TDraftModel model;
    qvfuzz::Read([&] { TDraftModelJSONLoader(&model).LoadFromFolder(folder + QLatin1Char('/')); });
    for (const auto &floor : model.Floors()) {
        CheckDraftPath(floor->LayoutSrc);
        for (const auto &item : floor->DraftItems())
            if (item->Points.size() < (item->ItemType() == itSize ? 2u : 1u))
                qvfuzz::Finding("item without points", QString::number(int(item->ItemType())));
    }
    for (int i = 0; i < model.Comments().Count(); ++i)
        if (model.Comments().Items(i)->IsMedia())
            CheckDraftPath(model.Comments().Items(i)->Value());
}

void ReadPickLists(const uint8_t *AData, size_t ASize)
{
    // Every input starts from an empty store: the lists are kept for one program folder, and each
    // input runs from another than the one before.
    static int input = 0;
    const QString folder = qvfuzz::WorkDir() + QStringLiteral("/run%1/").arg(++input % 2);
    HostServices().ProgramFolder = [folder] { return folder; };
    const QByteArray bytes(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    qvfuzz::Read([&] { TDraftDictionaryJSON::LoadText(DraftFileText(bytes)); });
}

QStringList LayerTexts(const TDraftLayerList &AList)
{
    QStringList texts;
    for (int i = 0; i < AList.Count(); ++i)
        texts << QString::number(int(AList.Items(i)->ItemType())) + QLatin1Char('=') +
                     AList.Items(i)->ToString();
    return texts;
}

void ReadLayerSet(const uint8_t *AData, size_t ASize)
{
    const QString file = qvfuzz::InputFile(QStringLiteral("set.dml"), AData, ASize);
    TDraftParamLayerList list;
    bool read = false;
    qvfuzz::Read([&] { read = list.LoadFromFile(file, false); });
    if (!read)
        return;
    const QString copy = qvfuzz::WorkFile(QStringLiteral("copy.dml"));
    if (!list.SaveToFile(copy))
        qvfuzz::Finding("layer set not written", copy);
    TDraftParamLayerList again;
    if (!again.LoadFromFile(copy, false) || LayerTexts(again) != LayerTexts(list))
        qvfuzz::Finding("layer set reads back otherwise", LayerTexts(list).join(QLatin1Char('\n')));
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
    if (ASize == 0)
        return 0;
    switch (AData[0] % 3) {
    case 0:
        ReadProjectJson(AData + 1, ASize - 1);
        break;
    case 1:
        ReadPickLists(AData + 1, ASize - 1);
        break;
    default:
        ReadLayerSet(AData + 1, ASize - 1);
        break;
    }
    return 0;
}
