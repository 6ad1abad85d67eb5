#pragma once
// The individual-flow model options editor: grid cells per metre, the smallest area kept and the
// default start of evacuation. Embedded by the model options dialog and by the individual-flow
// calculation window (without the default-start panel, read-only during a run). GUI thread only.
#include <QString>
#include <QWidget>

#include "base/ui/NumberField.h"
#include <functional>

class QLineEdit;
class TIsmOptions;

class TIsmOptionsForm : public QWidget {
public:
    explicit TIsmOptionsForm(QWidget *AParent = nullptr, bool AShowDefaults = true);
    ~TIsmOptionsForm() override;

    static const QString ZeroCellsMessage;

    virtual void SetReadOnly(bool AValue);
    bool ReadOnly() const { return FReadOnly; }
    // AIsScenario changes nothing today; the callers pass it all the same.
    virtual void Load(const TIsmOptions &AObject, bool AIsScenario);
    // False (after a message) leaves AObject untouched.
    virtual bool Save(TIsmOptions &AObject);

    TNumberEdit *edCellOnMetr = nullptr, *edMinHeightArea = nullptr, *edMinWidthArea = nullptr,
                *edDefaultModelDelay = nullptr;
    QWidget *DefaultsPanel = nullptr;

private:
    bool FReadOnly = false;
    // A hidden default-start edit keeps what was loaded.
    double FLoadedDelay = 0;
};
