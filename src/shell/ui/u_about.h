#pragma once
// The "О программе" box.
#include <QDialog>

class QLabel;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    // Creates the box, shows it modally and frees it.
    static void OpenModal(QWidget *parent);

    QLabel *Version = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Maker = nullptr;
    QLabel *ProgramIcon = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
};
