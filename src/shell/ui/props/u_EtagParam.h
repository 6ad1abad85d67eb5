#pragma once
// The floor dialog: the name of one floor and whether it is the first (ground) floor; the floors
// below the first one are underground. GUI thread only.
#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TFloorList;

class TfrmEtagParam : public QDialog {
public:
    explicit TfrmEtagParam(QWidget *AParent = nullptr);

    // Edits floor AIndex of the list; True when accepted.
    static bool Edit(TFloorList *AFloorList, int AIndex);

    void Load(TFloorList &AFloorList, int AIndex);
    void Save(TFloorList &AFloorList, int AIndex) const;

    QLineEdit *edName = nullptr;
    QCheckBox *cbFirst = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
};
