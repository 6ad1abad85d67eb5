#pragma once
// Lists and spin boxes take the mouse wheel only while they have the focus: a wheel turned over a
// form scrolls the form and changes none of its values, and the wheel gives them no focus either.
// Installed once, by the application object, for every widget of the program. GUI thread only.

class QApplication;
class QWidget;

// From now on the rule holds for every widget of AApp.
void InstallWheelNeedsFocus(QApplication &AApp);
// Whether the rule holds AWidget: a combo box or a spin box (date and time edits included).
bool WheelNeedsFocus(const QWidget *AWidget);
