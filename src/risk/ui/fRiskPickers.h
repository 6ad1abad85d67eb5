#pragma once
// The two picker dialogs of the public-building inputs over their normative tables: the fire
// frequency by building type ("table2.rrt") and the start of evacuation ("table1.rrt"), and the
// word-wrapping cell painter their grids share. GUI thread only.
#include <QDialog>
#include <QStyledItemDelegate>

class QTableWidget;
struct TRrtTable;

// White cells, text centred with word breaks (at most 1000 characters); a row grows to the text
// height + 10 px and never shrinks.
class TWordWrapDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
               const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    // Grows every row of AGrid that is lower than its tallest wrapped cell.
    static void GrowRows(QTableWidget *AGrid);
};

// Grid and buttons shared by both pickers: selecting a cell stores its column i, row j and sch.
class TRrtPickerDialog : public QDialog {
    Q_OBJECT
public:
    QTableWidget *Grid() const { return FGrid; }
    // Selects the cell as a click does.
    void SelectCell(int ACol, int ARow);
    int i = 1;
    int j = 1;
    bool sch = false;

protected:
    TRrtPickerDialog(QWidget *AParent, const QString &ACaption, QSize AClientSize, const TRrtTable &ATable,
                     int AColumnWidth);
    QString CellText(int ACol, int ARow) const;

private:
    QTableWidget *FGrid;
};

class TODlg1 : public TRrtPickerDialog {
    Q_OBJECT
public:
    // Reads the table first: EQvError when it cannot be read, and no dialog is shown.
    explicit TODlg1(QWidget *AParent = nullptr);
    TODlg1(QWidget *AParent, const TRrtTable &ATable);
    QString SelectedValue() const;
    QString SelectedBuildingName() const;
    // The chosen frequency and building type; false (both cleared) on cancel. EQvError for a
    // damaged table.
    static bool SelectValue(QWidget *AParent, QString &AValue, QString &ABuildingName);
};

class TODlg2 : public TRrtPickerDialog {
    Q_OBJECT
public:
    explicit TODlg2(QWidget *AParent = nullptr);
    TODlg2(QWidget *AParent, TRrtTable ATable);
    // Area of the fire room, m²; 0 counts as 1 m² when the value is taken.
    long double FireRoomAr = 0;
    // The chosen cell; with none, the start in the fire room (0.01 F + 5) / 60 min as "0.###".
    QString SelectedValue() const;
    static bool SelectValue(QWidget *AParent, QString &AValue);
};
