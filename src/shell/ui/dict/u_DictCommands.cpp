// The command module's reference dictionaries: the two lists it owns and the commands that
// open them in the viewer.
#include "risk/ui/uRiskEditorKit.h"
#include "shell/u_FPSDict.h"
#include "shell/u_TmaxDict.h"
#include "shell/ui/dict/u_DictViewer.h"
#include "shell/ui/dict/u_FPSItemForm.h"
#include "shell/ui/dict/u_TmaxItemForm.h"
#include "shell/ui/u_Actions.h"

// The list is made on first use and kept, so the commands and the entry form share one instance.
// Its edit hook captures this module, which owns the list and so must stay alive while the hook
// can be called.
TFPSItemList *TActions_DataModule::GetFPSDict()
{
    if (!FFPSDict) {
        FFPSDict = std::make_unique<TFPSItemList>();
        FFPSDict->OnEditItem = [this](IDictItemList &ASender, TDictItem &AItem, bool AReadOnly,
                                      bool &AChanged) {
            FPSDictItemEdit(ASender, AItem, AReadOnly, AChanged);
        };
    }
    return FFPSDict.get();
}

TTmaxItemList *TActions_DataModule::GetTmaxDict()
{
    if (!FTmaxDict) {
        FTmaxDict = std::make_unique<TTmaxItemList>();
        FTmaxDict->OnEditItem = [this](IDictItemList &ASender, TDictItem &AItem, bool AReadOnly,
                                       bool &AChanged) {
            TmaxDictItemEdit(ASender, AItem, AReadOnly, AChanged);
        };
    }
    return FTmaxDict.get();
}

// The forms decide read-only from the item itself.
void TActions_DataModule::FPSDictItemEdit(IDictItemList &, TDictItem &AItem, bool, bool &AChanged)
{
    // The cast relies on the hook being set on the list of this item kind alone.
    AChanged = TFPSItemForm::OpenModal(GetFPSDict(), static_cast<TFPSItem *>(&AItem), MainWindow);
}

void TActions_DataModule::TmaxDictItemEdit(IDictItemList &ASender, TDictItem &AItem, bool, bool &AChanged)
{
    AChanged = TTmaxItemForm::OpenModal(ASender, static_cast<TTmaxItem *>(&AItem), MainWindow);
}

void TActions_DataModule::acFPSDictExecute()
{
    // The serializer stands before the viewer because the viewer keeps a pointer to it: locals are
    // destroyed in reverse order, so it outlives its user. The same order holds in the other
    // commands here.
    TXmlFPSSerializer serializer(*GetFPSDict());
    TDictViewer viewer(MainWindow, GetFPSDict(), QStringLiteral("Справочник систем противопожарной защиты"),
                       &serializer);
    viewer.Execute(false, true);
}

// Appends to ADevices without clearing it; a cancelled dialog returns False and leaves it as it
// was. Accepting with no row selected returns True and adds nothing.
bool TActions_DataModule::PickFPSDevices(QWidget *AParent, QList<TPickedDevice> &ADevices)
{
    TXmlFPSSerializer serializer(*GetFPSDict());
    TDictViewer viewer(AParent ? AParent : MainWindow, GetFPSDict(),
                       QStringLiteral("Справочник систем противопожарной защиты"), &serializer);
    if (!viewer.Execute(true, true))
        return false;
    for (int i = 0; i < viewer.SelectedCount(); ++i)
        if (const auto *item = dynamic_cast<const TFPSItem *>(viewer.SelectedItem(i)))
            ADevices.append({item->Name(), item->Tf(), item->Pe()});
    return true;
}

void TActions_DataModule::acTmaxDictExecute()
{
    TXmlTmaxSerializer serializer(*GetTmaxDict());
    TDictViewer viewer(MainWindow, GetTmaxDict(), QStringLiteral("Справочник температур наружного воздуха"),
                       &serializer);
    viewer.Execute(false, true);
}

// The model parameters editor picks the outdoor temperature from the command module's dictionary.
std::optional<double> TActions_DataModule::PickTmax(QWidget *AParent)
{
    TXmlTmaxSerializer serializer(*GetTmaxDict());
    TDictViewer viewer(AParent, GetTmaxDict(), QStringLiteral("Справочник температур наружного воздуха"),
                       &serializer);
    // No value covers both a cancelled dialog and an accepted one without a selected row, so 0
    // degrees remains a real answer.
    if (!viewer.Execute(true, false) || viewer.SelectedCount() == 0)
        return std::nullopt;
    // Single selection was asked for above, so the first selected entry is the whole choice.
    return static_cast<TTmaxItem *>(viewer.SelectedItem(0))->Tmax();
}
