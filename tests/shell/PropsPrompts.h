#pragma once
// Runs the host window of a property dialog with a test's function in place of exec(): the
// function gets the host and the dialog embedded in it; a window without one is rejected.
#include "shell/ui/props/DlgProps.h"

#include <QDialog>

#include <functional>

inline std::function<int(QDialog &)> RunProps(std::function<int(QDialog &AHost, TPropsFormBase &AForm)> ARun)
{
    return [ARun](QDialog &AHost) {
        auto *form = AHost.findChild<TPropsFormBase *>(QString(), Qt::FindDirectChildrenOnly);
        return form != nullptr ? ARun(AHost, *form) : int(QDialog::Rejected);
    };
}
