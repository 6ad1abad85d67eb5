#pragma once
// LibreOffice run headless beside the program: where it is installed, a private user profile that
// starts quickly, the process itself with a deadline, and the page numbers of a written report's
// contents taken from LibreOffice's layout of it. Any thread; each call runs its own process.
#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

// The LibreOffice program: "soffice" on the search path, else Debian's place of it; empty when it
// is not installed.
QString FindLibreOffice();

// Makes AFolder a LibreOffice user profile that has recorded the last version it ran as, one no
// release reaches. A profile that has never recorded its version makes LibreOffice run its graphics
// self-tests at every start (seconds of processor time each). False when it cannot be written.
bool SeedLibreOfficeProfile(const QString &AFolder);

// The argument that makes LibreOffice use the user profile in AFolder.
QString LibreOfficeProfileArgument(const QString &AFolder);

// Runs LibreOffice headless with the profile until it ends or the deadline passes (then it is
// killed); true when it ended by itself with exit code 0.
bool RunLibreOffice(const QString &AProgram, const QString &AProfile, const QStringList &AArguments,
                    const QDeadlineTimer &ADeadline);

// The contents' page numbers of the written report AFileName from a layout by AProgram (a new
// private profile, at most ASeconds in all): the number of contents entries that got their page.
// 0, the report left as written, when LibreOffice is missing, fails or runs out of time.
int PaginateContentsWithLibreOffice(const QString &AProgram, const QString &AFileName, int ASeconds);
