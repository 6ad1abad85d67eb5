#pragma once
// The survey draft viewer: one floor at a time with its picture and icons, zoom and icon scale,
// the layer sets ("*.dml" files listed in "DraftModel.ini") with the layers of the current set
// checked on and off, and the project's properties. Changes of layers and icon scales stay in
// the model; the current set is written to its file when another is chosen or the window
// closes. GUI thread only.
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class TDraftItem;
class TDraftModel;
class TDraftModelPainter;

class TDraftModelViewerForm : public QDialog {
public:
    // Without a model the viewer makes an empty one of its own.
    TDraftModelViewerForm(QWidget *AOwner, TDraftModel *ADraftModel);
    ~TDraftModelViewerForm() override;

    TDraftModel *DraftModel() const { return FDraftModel; }
    TDraftModelPainter *Painter() const { return FPainter.get(); }
    QComboBox *Floors() const { return cbFloors; }
    QSpinBox *ElScaleField() const { return seElScale; }
    QComboBox *LayerGroups() const { return cbLayerGroups; }
    QListWidget *Layers() const { return clbLayers; }
    // The set at the given list position becomes current (the current one is saved first).
    void SelectLayerGroup(int AIndex);
    // Selects the item under a point of the shown picture and shows its properties.
    bool ItemAt(const QPoint &APos);
    // Redraws the shown floor.
    void Redraw();

    // Replaces the item window (tests).
    std::function<void(TDraftItem *AItem)> OnItemProps;
    // Replaces the file dialogs of the set menu (tests): an existing set, or a name to save under.
    std::function<QString(bool ASave)> OnLayerSetFileName;
    // The set menu's commands.
    void AddLayerGroup();
    void CreateLayerGroup(bool AFromCurrent);
    void AddLayersFrom();
    void RemoveLayerGroup(bool ADeleteFile);
    // "Создать" and a double click on a layer: the layer dialog.
    void NewLayer();
    void EditLayer(int ARow);

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FillFloors();
    void FloorChanged();
    void ScaleChanged();
    void FillLayerGroups();
    void LayerGroupChanged();
    // Writes the layers shown into the set of cbLayerGroups' row AIndex; a set that cannot be
    // written is said, naming the file and why.
    void SaveLayerGroup(int AIndex);
    void FillLayers(bool AReload);
    void DeleteLayer();
    QString LayerSetFileName(bool ASave);
    // The entry of AFile, added when missing.
    int LayerGroupIndex(const QString &AFile);

    TDraftModel *FDraftModel;
    std::unique_ptr<TDraftModel> FOwnModel;
    std::unique_ptr<TDraftModelPainter> FPainter;
    int FLayerGroupTag = -1;
    bool FFilling = false;
    QComboBox *cbFloors = nullptr;
    QSpinBox *seScale = nullptr, *seElScale = nullptr;
    QScrollArea *FScroll = nullptr;
    QLabel *ivScene = nullptr;
    QComboBox *cbLayerGroups = nullptr;
    QListWidget *clbLayers = nullptr;
};
