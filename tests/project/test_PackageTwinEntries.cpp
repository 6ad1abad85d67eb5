// A project package or a single-model package holding two entries of one name is refused naming
// the entry: unpacked, the last one would silently take the place of the first.
#include "base/u_Errors.h"
#include "common/ZipTwins.h"
#include "project/u_FireModelFile.h"
#include "project/u_FireModel_Scenario.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PackageTwinEntries, APackageWithTwoDescriptionsIsRefusedNamingThem)
{
    QTemporaryDir temp, files;
    TFMScenario project(nullptr, temp.path());
    project.New();
    for (const char *ext : {".fmt", ".fmm"}) {
        const QString file = files.filePath(QStringLiteral("twins") + QLatin1String(ext));
        ASSERT_TRUE(WriteZipWithTwins(file,
                                      {{QStringLiteral("fireModel.xml"), "<FireModel/>"},
                                       {QStringLiteral("fireModeX.xml"), "<FireModel><Other/></FireModel>"}},
                                      QStringLiteral("fireModel.xml"), QStringLiteral("fireModeX.xml")));
        QString message;
        try {
            if (QLatin1String(ext) == QLatin1String(".fmt"))
                project.LoadFromFile(file);
            else
                FireModelLoadFromFile(project.BaseModel(), false, file);
        } catch (const EQvError &e) {
            message = e.message();
        }
        EXPECT_EQ(message, QStringLiteral("Ошибка при открытии файла: %1\nВ архиве два элемента с именем "
                                          "«fireModel.xml».")
                               .arg(QDir::toNativeSeparators(file)))
            << ext;
    }
}
