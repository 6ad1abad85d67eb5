// A project package or a single-model package holding two entries that unpack to one path is
// refused naming the entries: unpacked, the last one would silently take the place of the first.
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "common/ZipByHand.h"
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

namespace {

// The description of a saved project of AVariants model variants.
QByteArray PteDescriptionOf(int AVariants)
{
    QTemporaryDir temp, files;
    TFMScenario project(nullptr, temp.path());
    project.New();
    for (int i = 1; i < AVariants; ++i) {
        TFireModel *variant = project.AddNewModel(0, true, -1, -1);
        variant->SetID(project.ModelList()->AddID(variant->ID()));
    }
    const QString file = files.filePath(QStringLiteral("variants.fmt"));
    project.SaveToFile(file);
    return TZipArchive(file, TZipArchive::TMode::Read).Read(QStringLiteral("fireModel.xml"));
}

} // namespace

// The description of two variants and one of three under names that unpack to one path: which one
// the project would get depended on their order. Refused in either order, naming both, and the open
// project stays as it was.
TEST(PackageTwinEntries, EntriesThatUnpackToOnePathAreRefusedWhateverTheirOrder)
{
    const QByteArray two = PteDescriptionOf(2), three = PteDescriptionOf(3);
    const QByteArray picture = "BM picture";
    const struct {
        const char *First;
        QByteArray FirstData;
        const char *Second;
        QByteArray SecondData;
        const char *Path;
    } cases[] = {
        {"fireModel.xml", two, "./fireModel.xml", three, "fireModel.xml"},
        {"./fireModel.xml", three, "fireModel.xml", two, "fireModel.xml"},
        {".//./fireModel.xml", two, "fireModel.xml", three, "fireModel.xml"},
        {"tmp_Images_0/tmp_Img_0.bimg", picture, "tmp_Images_0//tmp_Img_0.bimg", "other",
         "tmp_Images_0/tmp_Img_0.bimg"},
    };
    QTemporaryDir temp, files;
    TFMScenario project(nullptr, temp.path());
    project.New();
    for (const char *ext : {".fmt", ".fmm"})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.Second) + ext);
            const QString file = files.filePath(QStringLiteral("twins") + QLatin1String(ext));
            QList<TZipByHandEntry> entries{{QString::fromUtf8(c.First), c.FirstData},
                                           {QString::fromUtf8(c.Second), c.SecondData}};
            if (c.FirstData == picture)
                entries.prepend({QStringLiteral("fireModel.xml"), two});
            ASSERT_TRUE(WriteZipByHand(file, entries));
            QString message;
            try {
                if (QLatin1String(ext) == QLatin1String(".fmt"))
                    project.LoadFromFile(file);
                else
                    FireModelLoadFromFile(project.BaseModel(), false, file);
            } catch (const EQvError &e) {
                message = e.message();
            }
            EXPECT_EQ(message,
                      QStringLiteral("Ошибка при открытии файла: %1\nВ архиве два элемента с одним путём "
                                     "«%2»: «%3» и «%4».")
                          .arg(QDir::toNativeSeparators(file), QString::fromUtf8(c.Path),
                               QString::fromUtf8(c.First), QString::fromUtf8(c.Second)));
            EXPECT_EQ(project.Count(), 1);
        }
}
