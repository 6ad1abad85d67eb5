#pragma once
// The dialog of one draft layer: its name, its kind (only for a new layer) and the restrictions
// on the kind's parameters, one grid row each (parameter, option, low and high value, exclusion).
// GUI thread only.
#include "draft/u_DraftModel.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TDraftLayer;
class TDraftParamLayer;
class TDraftParamValue;

class TDraftLayerEditForm : public QDialog {
public:
    // Edits ADraftLayer, or a new layer whose kind is chosen here when it is nullptr.
    TDraftLayerEditForm(QWidget *AOwner, TDraftModel *ADraftModel, std::unique_ptr<TDraftLayer> ADraftLayer,
                        bool AIsNew);
    ~TDraftLayerEditForm() override;

    TDraftLayer *DraftLayer() const { return FDraftLayer.get(); }
    std::unique_ptr<TDraftLayer> TakeLayer() { return std::move(FDraftLayer); }
    QLineEdit *NameEdit() const { return edName; }
    QComboBox *KindList() const { return cbDraftItemType; }
    QTableWidget *Grid() const { return dgParamValues; }
    QPushButton *AddButton() const { return btAdd; }
    // Chooses the kind at the list position (a new layer of that kind replaces the current one).
    void ChooseKind(int AIndex);
    // Appends a restriction on ACode.
    void AddRestriction(const QString &ACode);
    // Stores the grid and the name into the layer (done on OK).
    void StoreValues();
    // Removes the restriction of the grid's current row (the Delete key in the grid).
    void DeleteCurrentRestriction();
    // The restriction whose low (column 2) or high (column 3) value the cell shows; nullptr for
    // another cell. ALayer, when given, receives the layer.
    TDraftParamValue *ValueOfCell(int ARow, int AColumn, TDraftParamLayer **ALayer) const;
    // The cell shows the value as the layer words it.
    void ShowValue(int ARow, int AColumn);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FillGrid();
    void FillParamMenu();
    // A text typed into a value cell of a text or number parameter.
    void TakeTypedValue(QTableWidgetItem *AItem);

    TDraftModel *FDraftModel;
    std::unique_ptr<TDraftLayer> FDraftLayer;
    bool FIsNew;
    QLineEdit *edName = nullptr;
    QComboBox *cbDraftItemType = nullptr;
    QTableWidget *dgParamValues = nullptr;
    QPushButton *btAdd = nullptr;
    QMenu *FParamMenu = nullptr;
};

// Edits a copy of ALayer; on OK ALayer takes the copy's contents.
bool EditDraftLayer(QWidget *AOwner, TDraftModel *AModel, TDraftLayer *ALayer);
// A new layer (of AItemType unless itNone) edited in the dialog; nullptr on Cancel or without a kind.
std::unique_ptr<TDraftLayer> NewDraftLayer(QWidget *AOwner, TDraftModel *AModel, TDraftItemType AItemType);
