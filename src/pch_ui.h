// Precompiled header of qv_ui: the core set and the widgets most windows use. Only what is common:
// a large header costs every translation unit that loads it.
#pragma once
#include "pch_core.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
