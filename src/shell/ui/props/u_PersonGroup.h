#pragma once
// The dialog of a named group of persons and the picker of typical horizontal projection areas.
// GUI thread only.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class TGraphicXQ;
class TXQPersonGroup;

// The 43 typical projection areas: the grid rows ("category|n:area" with a decimal comma) and
// the areas in m2 in the same order.
QStringList ProjectionAreaRows();
double ProjectionAreaValue(int ARow);
constexpr int ProjectionAreaCount = 43;
// Runs the picker "Выбор площади проекции"; True with the chosen row's area.
bool ProjectionAreaPicker(QWidget *AOwner, double &AValue);

class TPersonGroupForm : public QDialog {
    Q_OBJECT
public:
    TPersonGroupForm(QWidget *AOwner, TGraphicXQ *APlan);

    // Shows the dialog for APersonGroup; on "ОК" stores the name (empty: the default name) and
    // answers True.
    static bool EditGroup(TGraphicXQ *APlan, TXQPersonGroup *APersonGroup);
    // Fills the name and the persons of the group (none for a group not yet in the plan).
    void Load(TXQPersonGroup *APersonGroup);
    void Save(TXQPersonGroup *APersonGroup) const;

    QLineEdit *edName = nullptr;
    QListWidget *lbPersons = nullptr;

private:
    TGraphicXQ *FPlan; // not owned
    QString FDefaultName;
};
