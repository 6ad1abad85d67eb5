#pragma once
// Survey archives built in the test: named entries with their bytes, optionally a symbolic link;
// and a fixture that keeps the program's temporary folders inside a private folder.
#include "base/u_GlobalState.h"
#include "common/AppFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>
#include <zip.h>

struct TDraftArchiveEntry {
    QString Name;
    QByteArray Data;
    bool Link = false; // a symbolic link whose target is Data
};

inline void WriteDraftArchive(const QString &AFileName, const std::vector<TDraftArchiveEntry> &AEntries)
{
    QFile::remove(AFileName);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const TDraftArchiveEntry &entry : AEntries) {
        // libzip copies the bytes when the archive is closed; keep them alive until then.
        zip_source_t *source =
            zip_source_buffer(zip, entry.Data.constData(), zip_uint64_t(entry.Data.size()), 0);
        const zip_int64_t index =
            zip_file_add(zip, entry.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        ASSERT_GE(index, 0) << entry.Name.toStdString();
        if (entry.Link)
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// An archive holding "project.json" with AJson and the further entries.
inline void WriteDraftJsonArchive(const QString &AFileName, const QByteArray &AJson,
                                  std::vector<TDraftArchiveEntry> AMore = {})
{
    AMore.insert(AMore.begin(), TDraftArchiveEntry{QStringLiteral("project.json"), AJson});
    WriteDraftArchive(AFileName, AMore);
}

class TDraftFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        RedirectAppFolders(FTemp.path() + QStringLiteral("/app"));
    }
    void TearDown() override { RedirectAppFolders(QString()); }
    QString Path(const QString &AName) const { return FTemp.path() + QLatin1Char('/') + AName; }
    // The draft folders now in the program's temporary folder.
    QStringList DraftFolders() const
    {
        return QDir(GetAppTempPath()).entryList({QStringLiteral("tmp_draft_*")}, QDir::Dirs);
    }

    QTemporaryDir FTemp;
};
