#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day. Stored
// files and result stamps keep this form, so it stays a plain double here.
#include <QDateTime>
#include <QtGlobal>
#include <functional>

using TDateTime = double;

constexpr qint64 MSecsPerDay = 86400000;

// Milliseconds since 1899-12-30 00:00. Before that day the stored form counts whole days
// backwards but the fraction forwards (-1.25 is 1899-12-29 06:00), which this undoes.
qint64 DateTimeToMilliseconds(TDateTime AValue);
TDateTime MillisecondsToDateTime(qint64 AMSecs);

// The date and time of ADateTime as shown in its own time zone, to the millisecond.
TDateTime DateTimeFromQDateTime(const QDateTime &ADateTime);
// A local date and time; an invalid QDateTime for values beyond QDateTime's range.
QDateTime QDateTimeFromDateTime(TDateTime AValue);

// The current local date and time: the program's one clock. Tests install their own; an empty
// function restores the system clock. Called from the GUI thread only.
TDateTime Now();
void SetNowProvider(std::function<TDateTime()> AProvider);
// The installed clock; empty: the system clock.
const std::function<TDateTime()> &CurrentNowProvider();
