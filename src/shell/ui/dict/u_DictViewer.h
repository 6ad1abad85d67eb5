#pragma once
// The one window through which every reference dictionary is viewed, edited and picked from:
// a filter with its history, a tool bar, the grid of the list's current view and, in picker
// mode, "Выбрать". It knows the dictionary only through IDictItemList and IDictSerializer.
// Its settings live in "Viewer.ini" of the dictionary's user folder. GUI thread only.
#include "shell/u_DictItems.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <exception>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QPushButton;
class QTableView;
class QToolButton;

// The grid's rows: one per item of the list's view, or one empty row for an empty view.
// Column 0 is the user/common marker, columns 1 to n the attributes.
class TDictTableModel : public QAbstractTableModel {
public:
    explicit TDictTableModel(IDictItemList &ADict, QObject *AParent = nullptr);
    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;
    // The list changed: every row is read again.
    void Reset();
    // True while a worker loads or saves the list: the model shows no row and reads nothing of it.
    void SetDetached(bool AValue);
    bool Detached() const { return FDetached; }
    // Role of column 0: true for a user item.
    static constexpr int IsClientRole = Qt::UserRole + 1;
    // Role of every column: the attribute's kind (TAttrType).
    static constexpr int AttrTypeRole = Qt::UserRole + 2;

private:
    IDictItemList &FDict;
    bool FDetached = false;
};

class TDictViewer : public QDialog {
public:
    // ADict must be given; ASerializer may be nullptr (nothing is loaded, saved or imported).
    TDictViewer(QWidget *AOwner, IDictItemList *ADict, const QString &ACaption, IDictSerializer *ASerializer);
    ~TDictViewer() override;

    // Loads the dictionary, shows the window modally, saves a changed dictionary and the
    // window's settings. True when the user picked: "Выбрать", or a double click or Enter in
    // picker mode. A range of rows can be picked only with both flags. The load (with the sort the
    // window remembers) and the save run on a worker, the window the viewer belongs to waiting
    // behind the program's wait box, which can stop them: a stopped load opens no window, a
    // stopped save is said, the file left as it was. A failed load or save raises what the
    // serializer raised.
    bool Execute(bool AIsSelection, bool ARangeSelect);
    // The items picked when the window closed with OK; they belong to the list.
    int SelectedCount() const { return int(FSelection.size()); }
    TDictItem *SelectedItem(int AIndex) const { return FSelection.at(size_t(AIndex)); }

    // ---- the commands, as the buttons, menus and keys run them ----
    void ApplyFilter();
    void CancelFilter();
    void CreateItem();
    void CopyItem();
    void EditItem();
    void DeleteItems();
    void ImportFile();
    // A click on the header of a grid column.
    void HeaderClicked(int AColumn);
    // A double click or Enter on the grid.
    void GridActivated();

    // ---- parts ----
    QComboBox *FilterBox() const { return FFilter; }
    QStringList FilterHistory() const;
    QTableView *Grid() const { return FGrid; }
    TDictTableModel *Model() const { return FModel; }
    QToolButton *CancelFilterButton() const { return FCancelFilterButton; }
    QPushButton *SelectButton() const { return FSelect; }
    QAction *CreateAction() const { return FCreate; }
    QAction *CopyAction() const { return FCopy; }
    QAction *EditAction() const { return FEdit; }
    QAction *DeleteAction() const { return FDelete; }
    QAction *ImportAction() const { return FImport; }
    int SortCol() const { return FSortCol; }
    bool SortColDesc() const { return FSortColDesc; }
    // The item of the current row, or nullptr.
    TDictItem *CurrentItem() const;
    // Rows shown again; ASelect's row becomes the current one when given.
    void Refresh(const TDictItem *ASelect = nullptr);

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    // Runs AJob on a worker behind the wait box titled ATitle, the grid kept away from the list
    // meanwhile. False when the user stopped it; AFailure gets what it raised otherwise.
    bool RunOnWorker(const QString &ATitle, std::function<void(TRunControl &)> AJob,
                     std::exception_ptr &AFailure);
    void ReadIni();
    void WriteIni();
    // The selected items from the top; true when one of them is a user item.
    bool BuildSelection(std::vector<TDictItem *> &AItems) const;
    void UpdateCommands();
    void ShowWarnings();
    void FitVisibleRows();
    void ScheduleFitRows();
    void AddToHistory(const QString &AText);

    IDictItemList *FDict;
    IDictSerializer *FSerializer;
    std::vector<TDictItem *> FSelection;
    int FSortCol = -1;
    bool FSortColDesc = false;
    bool FFitPending = false;

    TDictTableModel *FModel = nullptr;
    QComboBox *FFilter = nullptr;
    QToolButton *FApplyFilterButton = nullptr;
    QToolButton *FCancelFilterButton = nullptr;
    QTableView *FGrid = nullptr;
    QPushButton *FSelect = nullptr;
    QPushButton *FClose = nullptr;
    QAction *FCreate = nullptr;
    QAction *FCopy = nullptr;
    QAction *FEdit = nullptr;
    QAction *FDelete = nullptr;
    QAction *FImport = nullptr;
    QAction *FCancelFilterItem = nullptr;
};
