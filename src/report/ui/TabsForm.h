#pragma once
// The tab-stop dialog of the text editor: stops in points, shown and typed in one of five units.
#include "report/ui/RtfEditor.h"

#include <QDialog>
#include <QList>
#include <functional>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TTabsForm : public QDialog {
    Q_OBJECT
public:
    explicit TTabsForm(QWidget *AParent = nullptr);

    // The paragraph's stops, the first one selected.
    void Load(const QList<TCustomRtfEditor::TTabStop> &Stops);
    // Sorted by position.
    const QList<TCustomRtfEditor::TTabStop> &Stops() const { return FStops; }

    // The stop typed in the edit takes the checked alignment, or is added; a position that does
    // not parse gives "This is not a valid tab stop." and changes nothing.
    bool SetStop();
    void ClearStop();
    void ClearAll();
    TTabUnit Unit() const;

    QComboBox *cmbMeasurementUnits = nullptr;
    QLineEdit *edtTabStopPosition = nullptr;
    QListWidget *lsbTabStopPositions = nullptr;
    QButtonGroup *grpAlignment = nullptr;
    QPushButton *btnSet = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnClearAll = nullptr;

private:
    void Redraw(int Selected);
    void ShowSelected();

    QList<TCustomRtfEditor::TTabStop> FStops;
};
