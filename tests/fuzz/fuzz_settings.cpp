// The settings files: the user's settings and the drawing settings of the network, both INI
// files the program reads when it starts. The input is the file as it lies on disk; every
// setting is read, the recent-files list is rebuilt, and one key is written, as the program
// does when a project is opened. A write must keep every other key as it read.
#include "FuzzCommon.h"

#include "base/u_GlobalState.h"
#include "base/u_IniFile.h"
#include "base/u_YV_DrawingSets.h"

#include <QHash>

namespace {

// Every key of every section, as read.
QHash<QString, QString> AllValues(const TIniFile &AIni)
{
    QHash<QString, QString> values;
    for (const QString &section : AIni.ReadSections())
        for (const QString &key : AIni.ReadSection(section))
            values.insert(section.toLower() + QLatin1Char('\n') + key.toLower(),
                          AIni.ReadString(section, key, QString()));
    return values;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString name = qvfuzz::InputFile(QStringLiteral("quorvantile.ini"), AData, ASize);
    qvfuzz::Read([&] {
        TYV_DrawingSets sets;
        sets.LoadFromFile(name);
    });
    qvfuzz::Read([&] {
        TGlobalState state(name);
        state.FullReopen();
        const QHash<QString, QString> before = AllValues(*state.ini);
        state.AddReopen(qvfuzz::WorkFile(QStringLiteral("проект.fmt")));
        // The new name took the top of the list; everything outside that list stays.
        const QHash<QString, QString> after = AllValues(TIniFile(name));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key().contains(QStringLiteral("\npath_")))
                continue;
            if (!after.contains(it.key()) || after.value(it.key()) != it.value())
                qvfuzz::Finding("settings", QStringLiteral("a write changed the key ") + it.key());
        }
    });
    return 0;
}
