#pragma once
// The risk rooms of the industrial method: exit probability, protection flags, the hall flag and
// the hours each group spends in each room, with a footer of each group's total and a warning
// when a total exceeds the group's hours per day. GUI thread only.
#include <QList>
#include <QWidget>

class QCheckBox;
class QTableView;
class QTableWidget;
class TGeneralProject;
class TRiskTableModel;
class TRoomR;

class TGroupInRoomFrame : public QWidget {
    Q_OBJECT
public:
    // The columns before the group columns.
    enum TFixedColumn {
        colFloor,
        colRoom,
        colExit,
        colAps,
        colSoue,
        colDu,
        colAupt,
        colOpr,
        colHall,
        colFixedCount
    };

    explicit TGroupInRoomFrame(QWidget *AParent = nullptr);

    void Load(TGeneralProject *AReport);
    void Save();
    void RefreshData();

    const QString &WarningHint() const { return FWarningHint; }
    // The footer text of a column ("" outside the group columns).
    QString FooterText(int AColumn) const;
    // Room of a row (rows are sorted by floor name).
    TRoomR *RoomOfRow(int ARow) const { return FRooms.at(ARow); }

    // One of the set-for-all boxes (colAps..colHall) clicked to AValue.
    void SetForAll(int AColumn, bool AValue);
    // "Установить для всех помещений".
    void SetExitProbabilityForAll();

    QTableView *Grid() const { return FGrid; }
    TRiskTableModel *Model() const { return FModel; }
    QCheckBox *Box(int AColumn) const { return FBoxes.value(AColumn - colAps); }

signals:
    void WarningHintChange(const QString &AHint);

protected:
    virtual void DoWarningHintChange();

private:
    void BuildColumns();
    void CalcFooter();
    void AfterWrite(int ARow, int AColumn);

    TGeneralProject *FReport = nullptr;
    bool FIsLoading = false;
    QString FWarningHint;
    QList<TRoomR *> FRooms;
    TRiskTableModel *FModel;
    QTableView *FGrid;
    QTableWidget *FFooter;
    QList<QCheckBox *> FBoxes;
};
