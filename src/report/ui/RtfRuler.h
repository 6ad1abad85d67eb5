#pragma once
// The ruler over the text editor: tick marks and the three indent markers of the caret's
// paragraph (first line, left, right). Dragging a marker shows a guide line across the text and
// sets the indent on release.
#include <QWidget>

class QTextEdit;

class TRtfRuler : public QWidget {
    Q_OBJECT
public:
    enum TMarker { mkNone = -1, mkFirst, mkLeft, mkRight };

    explicit TRtfRuler(QTextEdit *AEditor, QWidget *AParent = nullptr);

    // The caret's paragraph in points (RTF's sense: Left for every line, First added to Left
    // for the first line); the markers move there.
    void SetIndents(int ALeft, int AFirst, int ARight);
    // Left edge of a marker in ruler pixels.
    int MarkerX(TMarker AMarker) const;
    bool Dragging() const { return FDragging != mkNone; }
    // The guide line across the text while a marker is dragged.
    QWidget *GuideLine() const { return FGuide; }

    static constexpr int MarkerWidth = 9;

signals:
    // Released markers: the new indents of the paragraph, points.
    void indentsChanged(int ALeft, int AFirst, int ARight);

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    QSize sizeHint() const override;

private:
    // The text's left and right edges in ruler pixels.
    int TextLeft() const;
    int TextRight() const;
    QRect MarkerRect(TMarker AMarker) const;
    void MoveGuide();

    QTextEdit *FEditor;
    QWidget *FGuide;
    int FLeft = 0, FFirst = 0, FRight = 0; // points
    int FPos[3] = {0, 0, 0};               // marker left edges while shown or dragged
    TMarker FDragging = mkNone;
    int FDragOfs = 0;
};
