#pragma once
// The view of the hazard-factor floor pictures: floor, factor, time step and black-and-white are
// picked above the picture, the moment on the time bar below it; the picture can be saved. A page
// of the results window. GUI thread only.
#include "fire/VisionOFPUtils.h"

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

class TVisionOFPForm : public QWidget {
public:
    TVisionOFPForm(QWidget *AOwner, TZoneMath *AZoneMath, TFireModel *AFireModel);
    TVisionOFPForm(QWidget *AOwner, TZoneMath *AZoneMath, const TFloorExportModel &AModel);
    ~TVisionOFPForm() override;

    void UpdateView();
    TXQParameter GetParam() const;
    // Asks for a file name and saves the picture in the format of its extension.
    void acSaveAsExecute();
    // The format comes from the extension; an unknown one or a failed write raises EQvError.
    void SaveImage(const QString &AFileName) const;

    // Set when the stored run no longer belongs to the plan; the view then shows the message.
    QString ErrorText() const { return FErrorText; }
    // The picture as last drawn (the view's size); null when nothing was drawn.
    const QImage &Picture() const { return FPicture; }

    QComboBox *cbFloor() const { return FFloor; }
    QComboBox *cbParam() const { return FParam; }
    QSpinBox *seStep() const { return FStep; }
    QCheckBox *cbBW() const { return FBW; }
    QLabel *imView() const { return FView; }
    QSlider *tbT() const { return FTime; }
    QLabel *lbT() const { return FTimeLabel; }

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    void Build(const TFloorExportModel &AModel);
    void FormResize();

    TZoneMath *FZoneMath;
    std::unique_ptr<TVisionOFP> FVisionOFP;
    QString FErrorText;
    QImage FPicture;
    QComboBox *FFloor = nullptr;
    QComboBox *FParam = nullptr;
    QSpinBox *FStep = nullptr;
    QCheckBox *FBW = nullptr;
    QLabel *FView = nullptr;
    QSlider *FTime = nullptr;
    QLabel *FTimeLabel = nullptr;
    QAction *FSaveAs = nullptr;
};
