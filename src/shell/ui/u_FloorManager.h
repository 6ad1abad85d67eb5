#pragma once
// The floor manager ("Управление этажами"): the floors of a model, lowest first, with the
// commands that add, delete, edit, move, activate and include or exclude them. Every change goes
// at once to the model (and, for deleting and moving, to every model of the project) through the
// procedures that record its undo step. GUI thread only.
#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class TFMScenario;
class TFireModel;

class TFloorManagerForm : public QDialog {
public:
    // Item data of the list beside the display name.
    enum TRole { InCalcRole = Qt::UserRole + 1, UndergroundRole, ActiveRole };

    TFloorManagerForm(QWidget *AParent, TFireModel *AModel, TFMScenario *AProject);

    // Opens the manager on the model's active floor.
    static void Edit(TFireModel *AModel, TFMScenario *AProject);

    // Refills the list, keeping the selection while it is within the list.
    void UpdateFloorList();
    void UpdateEnable();
    int SelectedFloor() const;
    void SelectFloor(int AIndex);

    void AddClick();
    void DeleteClick();
    void EditClick();
    void MoveClick(bool AUp);
    void ActivateClick();
    void InCalcClick();

    QListWidget *lbFloors = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnEdit = nullptr;
    QPushButton *btnUp = nullptr;
    QPushButton *btnDown = nullptr;
    QPushButton *btnActivate = nullptr;
    QPushButton *btnInCalc = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool InCalc(int AIndex) const;

    TFireModel *FModel;    // not owned
    TFMScenario *FProject; // not owned
};
