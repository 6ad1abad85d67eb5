#pragma once
// The combustible loads of the object by floor: a floor row followed by the rows of its loads,
// and an edit panel for the current row. GUI thread only.
#include "base/ui/NumberField.h"
#include <QList>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QTableView;
class TGeneralProject;
class TRiskTableModel;

class TCombustibleLoadFrame : public QWidget {
    Q_OBJECT
public:
    explicit TCombustibleLoadFrame(QWidget *AParent = nullptr);

    void Load(TGeneralProject *AReport);
    void Save();
    void RefreshGrid();

    void AddFloor();
    void AddLoad();
    void DeleteRow();

    // −1 on a floor row.
    struct TLoadRow {
        int FloorIndex;
        int RoomIndex;
    };
    const QList<TLoadRow> &Rows() const { return FRows; }
    int CurrentRow() const;
    void SetCurrentRow(int ARow);

    QTableView *Grid() const { return FGrid; }
    TRiskTableModel *Model() const { return FModel; }
    QLineEdit *FloorEdit() const { return FFloorName; }
    QLineEdit *RoomEdit() const { return FRoomName; }
    QComboBox *ViewCombo() const { return FView; }
    TNumberEdit *AmountEdit() const { return FAmount; }
    QAction *DeleteAction() const { return FDelete; }

private:
    void ShowCurrent();
    void PanelEdited();

    TGeneralProject *FReport = nullptr;
    bool FIsLoading = false;
    QList<TLoadRow> FRows;
    TRiskTableModel *FModel;
    QTableView *FGrid;
    QLineEdit *FFloorName;
    QLineEdit *FRoomName;
    QComboBox *FView;
    QComboBox *FPlacing;
    TNumberEdit *FAmount;
    QAction *FDelete;
};
