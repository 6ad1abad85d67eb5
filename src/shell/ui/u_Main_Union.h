#pragma once
#include <QMainWindow>

// The program's main window.
class Tfm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfm_Main(QWidget *parent = nullptr);
};
