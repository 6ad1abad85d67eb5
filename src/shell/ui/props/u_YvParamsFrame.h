#pragma once
// The appearance of the evacuation path network: the frame edits the drawing settings its
// network's painter uses. GUI thread only.
#include "base/u_FontPrm.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;
class TColorBox;
class TPipeLine;

class TfrYvParamsFrame : public QWidget {
    Q_OBJECT
public:
    explicit TfrYvParamsFrame(QWidget *parent = nullptr);

    // Fills the frame from the network's drawing settings and remembers the network.
    void Load(TPipeLine *APipeLine);
    // True when every number field holds a number within its range (else a message).
    bool CheckInput() const;
    // Writes the frame back into the drawing settings; renames every node to the default
    // name when "Номера всех узлов по умолчанию" is checked.
    void Save();

private:
    void UpdateArrowEnabling();

    TPipeLine *FPipeLine = nullptr;
    TFontPrm FNodeFont, FAreaFont;

    QSpinBox *ShUz, *DoNum, *ENodeSize, *ShUch, *Dl_str, *Angle;
    QLabel *NodeFontLabel, *AreaFontLabel;
    QCheckBox *ShowNumChl, *DefaultNodeNum, *Str_v, *QuestionMark, *MarkAreaVisible;
    TColorBox *ColorUch, *ColorDUch, *ColorLDownUch, *ColorLUpUch;
};
