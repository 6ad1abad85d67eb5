#pragma once
// The "Системная ошибка" box recorded instead of shown for the life of the object: the messages it
// would have shown in Faults; the shower that was there is put back at the end.
#include "base/ui/u_ErrorReport.h"

#include <QStringList>

class TSystemErrorRecorder {
public:
    TSystemErrorRecorder() : FBefore(CurrentSystemErrorShower())
    {
        SetSystemErrorShower([this](const QString &AMessage) { Faults << AMessage; });
    }
    ~TSystemErrorRecorder() { SetSystemErrorShower(FBefore); }
    TSystemErrorRecorder(const TSystemErrorRecorder &) = delete;
    TSystemErrorRecorder &operator=(const TSystemErrorRecorder &) = delete;

    QStringList Faults;

private:
    TSystemErrorShower FBefore;
};
