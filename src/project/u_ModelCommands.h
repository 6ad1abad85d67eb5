#pragma once
// The editing commands of one model variant as the menus, the floor manager and the project tree
// invoke them on the variant shown: clipboard, delete, edit, selection, floors, background
// pictures and the lengths of the network. Each command is routed by the variant's view: the
// fire plan in dtOvindra, the network in dtHollant, nothing in dtAll (view only); floors and
// pictures work on both sub-models whatever the view. Every change is put to the before-change
// question first and recorded through the variant's undo hooks. The commands keep no state.
// GUI thread only.
#include "base/u_ModelTypes.h"

#include <QList>
#include <QString>

#include <functional>

class QImage;
class TClonableObject;
class TFireModel;

class TModelCommands {
public:
    explicit TModelCommands(TFireModel &AModel) : FModel(AModel) {}

    // ---- clipboard, delete, edit, selection ----
    bool CanCopy();
    bool CanCute();
    bool CanDelete();
    bool CanPaste();
    void DoCopy();
    void DoCute();
    void DoPaste();
    // The kind matters for the network only.
    void DoDelete(TTDItemType AObjectType);
    void DoEdit(TTDItemType AObjectType);
    void UpdateSelected();
    void DoSelectAll();

    bool RelevantAction(TTDItemType AItemType, TTDActionType AActionType);
    bool RelevantSelectionAction(TTDActionType AActionType);

    bool XQ_CanCopy();
    bool XQ_CanDelete();
    bool XQ_CanCute() { return XQ_CanDelete(); }
    // The system clipboard holds a fire-plan copy.
    bool XQ_CanPaste();
    bool YV_CanCopy();
    bool YV_CanCute() { return YV_CanDelete(); }
    bool YV_CanDelete();
    bool YV_CanPaste();

    // Only plan objects (TXqGraphicObject) are selected; the tree gets no selection event back.
    void XQ_SelectObject(TClonableObject *AObject);
    void XQ_SelectAllInActiveFloor();
    void XQ_UnionRoom();
    void XQ_UnUnionRoom();
    void YV_SelectArea(int AAreaIndex);
    void YV_SelectNode(int ANodeIndex);
    void YV_SelectAllInActiveFloor();

    // ---- floors ----
    // AFollowers, the other models over the same floor list, get the floor in their networks in the
    // same undo step.
    void DoAddFloor(const QList<TFireModel *> &AFollowers = {});
    // AIndex < 0: the active floor. With AOnlyYV only the network's floor goes, unasked.
    bool DoDeleteFloor(int AIndex, bool AOnlyYV);
    bool MoveFloor(int AFloor, int AFloorTag, bool AOnlyCheck);
    bool YV_MoveFloor(int AFloor, int AFloorTag, bool AOnlyCheck);
    // The shared floor list's views went stale: the fire plan's floor records follow.
    void DoFloorNeedUpdate(void *Sender);

    // ---- background pictures ----
    // The picture is read before anything changes: a file that cannot be read as a picture
    // leaves the floor as it was (the user is told) and gives False.
    bool DoBackImageChange(const QString &AFileName, bool IsClearLocation);
    // nullptr only removes the picture (and with IsClearLocation its location).
    void DoBackImageChange(const QImage *APic, bool IsClearLocation);
    void DoBackImageDelete();
    void DoBackImageMove();
    // The active floor's picture edited in an outside program; the window that waits for it takes
    // the edited picture back (HostServices().EditBackImage).
    void DoBackImageEdit();

    // ---- network lengths ----
    void SetupAreaLength(int cbAreaForScaleItemIndex, int cbWithNumberItemIndex, bool rbAll,
                         bool rbAllWithZero, bool rbWithNumber, bool CBActivEtag, bool CBdver, bool CBgor,
                         bool CBLesB, bool CBlesT);

private:
    bool XQ_RelevantAction(TTDItemType AItemType, TTDActionType AActionType);
    bool XQ_RelevantSelectionAction(TTDActionType AActionType);
    bool YV_RelevantAction(TTDItemType AItemType, TTDActionType AActionType);
    bool YV_RelevantSelectionAction(TTDActionType AActionType);
    void XQ_Copy();
    void XQ_Cute();
    void XQ_Delete();
    void XQ_Paste();
    bool XQ_Edit();
    bool XQ_UpdateSelected();
    void YV_Copy();
    void YV_Cute();
    void YV_Delete(TTDItemType AObjectType);
    void YV_Paste();
    bool YV_Edit();
    bool YV_UpdateSelected();
    void XQ_AddFloor();
    void YV_AddFloor();
    void YV_DeleteFloor(int AIndex);
    // Writes APicture beside the floor pictures under a name of its own and answers it; before any
    // change, so that a picture that cannot be written changes nothing. EQvFileError naming the
    // program's folder and the system's reason (ASource, the user's file, named first when given).
    QString WriteNewPicture(const QImage &APicture, const QString &ASource = QString());
    // Makes the file AWritten (of WriteNewPicture) the active floor's new picture, as one undo step
    // of the picture list.
    void StoreNewPicture(const QString &AWritten, bool AFullEnd);

    TFireModel &FModel;
};
