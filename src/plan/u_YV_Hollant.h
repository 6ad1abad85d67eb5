#pragma once
// The path network as a model variant owns it: visibility, the active floor as the variant
// counts floors, whole-floor moves, removal of nodes outside the plan area and the exchange of
// copied network parts through the clipboard as an XML text.
// GUI thread only.
#include "plan/u_YV_PipeLine.h"

class THollant : public TPipeLine {
public:
    // Root element of the clipboard document.
    static const QString &ClipboardRoot();
    // Copy buffers longer than this are refused when read from outside.
    static constexpr int MaxClipboardRecords = 1000000;
    // Flow slots of one node read from outside are capped at this (only the count is kept).
    static constexpr int MaxNodeSize = TNode::MaxFlowSlots;

    THollant(TYV_DrawingSets *ADrawingSets, TFloorList *AFloorList);
    ~THollant() override;

    std::unique_ptr<TClonableObject> CreateEmptyObject() const override;
    void Clear() override;

    bool Visible() const { return fVisible; }
    void SetVisible(bool AValue) { fVisible = AValue; }
    // Reads the 1-based floor number.
    int ActiveFloor() const { return activ_etag; }
    // Takes a 0-based floor index (kept within the floor numbers).
    void SetActiveFloor(int AIndex);

    // Inside the plan area.
    static bool AllowPoint(const QPoint &APoint);
    // Deletes every node outside the plan area (with its segments), firing no change events.
    void DeleteIncorrectNodes();
    bool HaveSelected() const;
    // The clipboard holds a copied network part.
    static bool HaveCopyed();
    static bool IsClipboardText(const QString &AText);
    // Moves every node of floor aEtag (1-based); their old positions follow.
    void MoveAll(int aEtag, int dX, int dY);

    // The copy buffer as the clipboard document.
    QString BufferToText() const;
    // Fills the buffer from a clipboard document; a document of another kind empties the node
    // and segment buffers. Records with impossible values are dropped, nodes outside the plan
    // area too.
    void BufferFromText(const QString &AText);
    void CopyToClipboard() const;
    void PasteFromClipboard();

private:
    bool fVisible = false;
};
