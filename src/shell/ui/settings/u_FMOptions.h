#pragma once
// The model options dialog: a scenario's names, description and place in the summary report; the
// project-wide options of the initial data and the base model; the zone-model parameters and the
// individual-flow options on their own pages, each edited on a copy and applied on "Принять" after
// the model's before-change question. GUI thread only.
#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TCommonFMOptions;
class TFireModel;
class TIsmOptionsForm;
class TProjectCommands;
class Tf_ModelParams;

class TFMOptionsForm : public QDialog {
public:
    enum TPage { pgMain = 0, pgFire = 1, pgIsm = 2 };
    // Modal results besides Rejected.
    enum { mrOk = 1, mrAll = 12 };

    // ACommands (may be nullptr) writes the scenario fields so that the project is marked modified.
    explicit TFMOptionsForm(QWidget *AParent = nullptr, TProjectCommands *ACommands = nullptr);
    ~TFMOptionsForm() override;

    // Loads AModel on APage, runs the dialog through the prompts and answers its result.
    static int Execute(QWidget *AParent, TProjectCommands *ACommands, TFireModel *AModel, int APage);

    void Load(TFireModel *AFireModel, int APageIndex);
    // Copies the project panel into ACommonOptions; true, also when the panel is hidden.
    bool Save(TCommonFMOptions &ACommonOptions);
    // The work of "Принять": true when the dialog closed.
    bool AcceptClick();

    QTabWidget *Pages() const { return FPages; }
    Tf_ModelParams *ModelParams() const { return FModelParams; }
    TIsmOptionsForm *IsmOptions() const { return FIsmOptions; }
    bool ScenarioPanelShown() const;
    bool ProjectPanelShown() const;

    QWidget *ScenarioPanel = nullptr, *ProjectPanel = nullptr, *BottomPanel = nullptr;
    QLineEdit *edShortName = nullptr, *edName1 = nullptr;
    QPlainTextEdit *mmDescription = nullptr;
    QCheckBox *cbExcludeFromReport = nullptr;
    QComboBox *cbFireModel = nullptr, *cbEvacModel = nullptr, *cbScaling = nullptr;
    QPushButton *btnOk = nullptr, *btnCancel = nullptr;

private:
    void PageChanged(int AIndex);

    TProjectCommands *FCommands; // not owned
    TFireModel *FModel = nullptr;
    QTabWidget *FPages = nullptr;
    // Created on first showing of their pages; children of the pages.
    Tf_ModelParams *FModelParams = nullptr;
    TIsmOptionsForm *FIsmOptions = nullptr;
};
