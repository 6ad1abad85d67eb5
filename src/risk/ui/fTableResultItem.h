#pragma once
// How the start of evacuation of one calculation point is found (industrial method). GUI thread.
#include <QDialog>

class QDoubleSpinBox;
class TRadioGroup;
class TResultItem;

class TfrmTableResultItem : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTableResultItem(QWidget *AParent = nullptr);

    // On OK the point takes the chosen type and time; a point left as it was keeps its exact
    // time (the editor shows it rounded to 0.001 min).
    static bool Edit(TResultItem *AResultItem, QWidget *AParent = nullptr);

    TRadioGroup *rgMain;
    QDoubleSpinBox *ceOther;

private:
    void Choose(int AIndex);
};
