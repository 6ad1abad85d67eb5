#pragma once
// The paragraph dialog of the text editor: indents, alignment and spacing in points.
#include <QDialog>
#include <functional>

class QButtonGroup;
class QSpinBox;

// A paragraph's attributes as the dialog shows them. Alignment is the radio index (left 0,
// right 1, centre 2); a justified paragraph has none of them, -1.
struct TParagraphAttrs {
    int LeftIndent = 0;
    int RightIndent = 0;
    int FirstIndent = 0;
    int Alignment = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LineSpacing = 0; // "at least" this many points; 0: single
    bool operator==(const TParagraphAttrs &) const = default;
};

class TParagraphFormatForm : public QDialog {
    Q_OBJECT
public:
    explicit TParagraphFormatForm(QWidget *AParent = nullptr);

    void Load(const TParagraphAttrs &Attrs);
    TParagraphAttrs Attrs() const;
    // The line spacing was edited; otherwise the paragraph keeps its own rule (one and a half
    // lines, exact) which the dialog cannot show.
    bool LineSpacingEdited() const;

    QSpinBox *seLeftIndent = nullptr;
    QSpinBox *seRightIndent = nullptr;
    QSpinBox *seFirstIndent = nullptr;
    QButtonGroup *rgAlignment = nullptr;
    QSpinBox *seSpaceBefore = nullptr;
    QSpinBox *seSpaceAfter = nullptr;
    QSpinBox *seLineSpacing = nullptr;

private:
    int FLoadedLineSpacing = 0;
};
