#pragma once
// The start-up of the program after the application object exists: application-wide settings,
// the command module, the main window. The pieces are separate so that a test can build the
// same window without running the event loop. GUI thread only.
#include <memory>

class QApplication;
class TActions_DataModule;
class Tf_progress;
class Tfm_Main;

// Application title, hint pause (1000 ms), Qt's own Russian texts and the look shared by every
// window.
void InitApplication(QApplication &app);

// Qt's own texts (standard buttons, file dialogs, their messages) in Russian, from the "qtbase_ru"
// catalogue of the Qt installation. False when the catalogue is missing: Qt's texts stay English.
// A second call keeps the catalogue already installed.
bool InstallQtTranslations();
// Takes the catalogue out again (tests).
void RemoveQtTranslations();

// The command module and the main window, created and wired in start-up order.
struct TStartup {
    std::unique_ptr<TActions_DataModule> Actions;
    std::unique_ptr<Tfm_Main> MainWindow;
    Tf_progress *Progress = nullptr; // owned by the main window

    TStartup();
    ~TStartup(); // the window goes before the module
};

// The whole run: settings, application, module, window, the running-program marker and the
// event loop until the main window closes. Returns the exit code.
int RunProgram(QApplication &app);

// What main() does once the application object exists: the global state and drawing settings,
// the clean-up of old report files and of the project folders no running copy owns, RunProgram
// and the saving of both at the end. The acceptance
// test starts the program through it too.
int RunApplication(QApplication &app);
