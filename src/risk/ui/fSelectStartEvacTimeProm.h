#pragma once
// How the start of evacuation is obtained in the industrial method.
#include <QDialog>
#include <QList>

#include "base/ui/NumberField.h"
#include <cstdint>

class QLineEdit;
class QRadioButton;

class TStartEvacForm : public QDialog {
    Q_OBJECT
public:
    explicit TStartEvacForm(QWidget *AParent = nullptr);

    // The four choices: warning system, hall room, floors above the fire, the fire floor.
    QRadioButton *Choice(int AIndex) const { return FChoices.at(AIndex); }
    TNumberEdit *SoueTime() const { return FSoueTime; }

    // "Выбрать" is refused while no choice is made or the warning system's time is no number.
    void accept() override;
    static bool SelectValue(QWidget *AParent, std::uint8_t &ATneType, QString &AStartEvacTime);

private:
    QList<QRadioButton *> FChoices;
    TNumberEdit *FSoueTime;
};
