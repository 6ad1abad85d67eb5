// Every failure a user meets on a file is told in words: the user's file named (the program's own
// folder where only the program's files are written, never a temporary file of its own) and the
// system's reason, the same words for the same reason on every path. One table over the kinds of
// failure (a full disk, a read-only disk, no permission, links that go round, a link that leads
// nowhere, a pipe, a damaged archive, a file and a folder of one name) and the paths a user takes
// (the project's save and open, a survey draft's open, each report, an underlay, an attachment). The disks
// are mounts of a child process of the test's own; where the system lets no process mount, those rows are
// said to be skipped.
#include "common/HostServicesScope.h"
#include "common/LimitedChild.h"
#include "common/NoisePicture.h"
#include "common/RecordingPrompts.h"
#include "fire/test_XqReportModel.h"
#include "flow/FlowTestNet.h"
#include "report/test_GeneralReportBuilderFixture.h"

#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_BackgroundRun.h"
#include "base/u_Errors.h"
#include "base/u_YV_GrTempFiles.h"
#include "draft/u_DraftModel.h"
#include "fire/XqReport.h"
#include "flow/u_YV_NosilkiCalc.h"
#include "flow/u_YV_Report.h"
#include "plan/u_BackImageList.h"
#include "project/u_AttachList.h"
#include "project/u_ModelCommands.h"
#include "project/ui/u_AttachListForm.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace {

using LimitedChild::RunUnder;
using LimitedChild::TLimit;

// The paths a user takes; each is run as its command runs it and answers the message the user
// reads.
enum class TPath {
    Save,
    Open,
    DraftOpen,
    StoredRun,
    ZoneReport,
    FlowReport,
    StretcherReport,
    SummaryReport,
    Underlay,
    Attachment
};

const char *PathName(TPath APath)
{
    switch (APath) {
    case TPath::Save:
        return "project save";
    case TPath::Open:
        return "project open";
    case TPath::DraftOpen:
        return "survey draft open";
    case TPath::StoredRun:
        return "stored run unpacked";
    case TPath::ZoneReport:
        return "zone report";
    case TPath::FlowReport:
        return "flow report";
    case TPath::StretcherReport:
        return "stretcher report";
    case TPath::SummaryReport:
        return "summary report";
    case TPath::Underlay:
        return "underlay";
    case TPath::Attachment:
        return "attachment";
    }
    return "";
}

QString Native(const QString &AName)
{
    return QDir::toNativeSeparators(AName);
}

class TFailureWordsTest : public TReportBuilderTest {
protected:
    TFailureWordsTest()
    {
        Template(QStringLiteral("ReportTemplate002.docx"), GrbDocx::Paras({QStringLiteral("Заключение")}));
        HostServices().ShowReport = [this](const QString &AFileName) { Opened << AFileName; };
        Builder->OnProgress = [this](TGeneralReportBuilder *, int AProgress, const QString &AText) {
            if (AProgress < 0)
                Refusal = AText;
        };
        Picture = Dir.filePath(QStringLiteral("Подложка.png"));
        EXPECT_TRUE(NoisePicture(60, 1).save(Picture));
        Attachment = Dir.filePath(QStringLiteral("Смета.txt"));
        WriteTestFile(Attachment, "смета");
        Saved = Dir.filePath(QStringLiteral("Проекты/Склад.fmt"));
        QDir().mkpath(QFileInfo(Saved).absolutePath());
        Project->SaveToFile(Saved);
        QDir().mkpath(TGrTemp::ReportPath());
        QDir().mkpath(Project->GetResultPath());
        QDir().mkpath(Project->BackImages()->Directory());
        QDir().mkpath(Project->AttachList()->Directory());
        QDir().mkpath(Dir.filePath(QStringLiteral("out")));
        // A survey draft whose archive holds a file and a folder of one name: the open unpacks it whole.
        Draft = Dir.filePath(QStringLiteral("Проекты/Обследование.zip"));
        TZipArchive draft(Draft, TZipArchive::TMode::Create);
        draft.Write(QStringLiteral("project.json"), QByteArray("{}"));
        draft.Write(QStringLiteral("Этажи"), QByteArray("a file"));
        draft.Write(QStringLiteral("Этажи/1.png"), QByteArray("a file in a folder"));
        draft.Commit();
        Zone.Store(ZoneResult);
    }

    // The message the user reads when APath is taken with AFile (the file saved, opened or added;
    // empty: the path's own).
    QString Run(TPath APath, const QString &AFile)
    {
        Refusal.clear();
        Prompts.Clear();
        try {
            switch (APath) {
            case TPath::Save:
                Project->SaveToFile(AFile);
                return QString();
            case TPath::Open:
                Project->LoadFromFile(AFile);
                return QString();
            case TPath::StoredRun:
                return Project->FetchResultFile(Project->GetResultPath() +
                                                QStringLiteral("XqScen1.xqresult"));
            case TPath::DraftOpen: {
                TDraftModel draft;
                draft.LoadFromFile(AFile);
                return QString();
            }
            case TPath::ZoneReport:
                TXqReport(Zone.Model.get(), ZoneResult, nullptr, 1).GenerateAndShow(false);
                return QString();
            case TPath::FlowReport: {
                TYVReport report(TYvReportModel{&Flow.Net}, 2);
                report.OnShow = [](const QString &) {};
                report.GenerateAndShow(false);
                return QString();
            }
            case TPath::StretcherReport:
                SaveStretcherReport(Project->GetResultPath(), QStringLiteral("{\\rtf1 отчет}"), Day);
                return QString();
            case TPath::SummaryReport: {
                Builder->ReportFileName = AFile;
                TRunControl control;
                Builder->Generate(control);
                return Refusal;
            }
            case TPath::Underlay: {
                TModelCommands(*Project->BaseModel()).DoBackImageChange(AFile, true);
                const auto shown = Prompts.OfKind(TRecordingPrompts::TPrompt::Message);
                return shown.empty() ? QString() : shown.back().Text;
            }
            case TPath::Attachment: {
                TAttachListForm form(nullptr, Project->AttachList());
                form.AddFiles({AFile});
                const auto shown = Prompts.OfKind(TRecordingPrompts::TPrompt::Message);
                return shown.empty() ? QString() : shown.back().Text;
            }
            }
        } catch (const EQvError &e) {
            return e.message();
        }
        return QString();
    }

    // The file the path is taken with when a case gives none.
    QString DefaultFile(TPath APath) const
    {
        switch (APath) {
        case TPath::Save:
        case TPath::Open:
            return Saved;
        case TPath::DraftOpen:
            return Draft;
        case TPath::SummaryReport:
            return Dir.filePath(QStringLiteral("out/Склад - отчет.docx"));
        case TPath::Underlay:
            return Picture;
        case TPath::Attachment:
            return Attachment;
        default:
            return QString();
        }
    }

    // The folder the path writes into.
    QString WrittenFolder(TPath APath) const
    {
        switch (APath) {
        case TPath::Save:
            return QFileInfo(Saved).absolutePath();
        case TPath::SummaryReport:
            return Dir.filePath(QStringLiteral("out"));
        case TPath::ZoneReport:
        case TPath::FlowReport:
            return QDir::cleanPath(TGrTemp::ReportPath());
        case TPath::StretcherReport:
        case TPath::StoredRun:
            return QDir::cleanPath(Project->GetResultPath());
        case TPath::Underlay:
            return QDir::cleanPath(Project->BackImages()->Directory());
        case TPath::Attachment:
            return QDir::cleanPath(Project->AttachList()->Directory());
        case TPath::Open:
        case TPath::DraftOpen:
            break;
        }
        return QString();
    }

    // What the user reads for APath taken with AFile when the reason is AReason; AReading: the
    // user's file could not be read.
    QString Message(TPath APath, const QString &AFile, const QString &AReason, bool AReading = false) const
    {
        if (AReading && APath == TPath::Underlay)
            return QStringLiteral("Не удалось загрузить изображение из файла %1\n%2")
                .arg(Native(AFile), AReason);
        if (AReading && APath == TPath::Attachment)
            return QStringLiteral("Файл \"%1\" не добавлен: %2.").arg(Native(AFile), AReason);
        const QString folder = Native(WrittenFolder(APath));
        const auto inFolder = [&](const QString &AWhat) {
            return AReason.contains(folder) ? AWhat + QStringLiteral(": ") + AReason
                                            : AWhat + u' ' + folder + QStringLiteral(": ") + AReason;
        };
        switch (APath) {
        case TPath::Save:
            return QStringLiteral("Не удалось сохранить проект в файл \"%1\": %2")
                .arg(Native(AFile), AReason);
        case TPath::StoredRun:
            break;
        case TPath::Open:
        case TPath::DraftOpen:
            return QStringLiteral("Ошибка при открытии файла: %1\n%2")
                .arg(Native(AFile), ReasonSentence(AReason));
        case TPath::SummaryReport:
            return QStringLiteral("Не удалось сохранить отчет в файл \"%1\": %2").arg(Native(AFile), AReason);
        case TPath::ZoneReport:
        case TPath::FlowReport:
            return inFolder(QStringLiteral("Не удалось сохранить отчет во временной папке программы"));
        case TPath::StretcherReport:
            return inFolder(
                QStringLiteral("Не удалось сохранить отчет «Расчет времени транспортировки немобильных "
                               "людей-2024-03-05.rtf» в папке проекта"));
        case TPath::Underlay:
            return inFolder(
                QStringLiteral("Не удалось сохранить изображение из файла %1 во временной папке программы")
                    .arg(Native(AFile)));
        case TPath::Attachment:
            return QStringLiteral("Файл \"%1\" не добавлен: %2.")
                .arg(Native(AFile),
                     inFolder(QStringLiteral("не удалось скопировать его во временную папку программы")));
        }
        return QString();
    }

    THostServicesScope Hosts; // the report shower below is the test's own
    TRecordingPrompts Prompts;
    QString Refusal;
    QString Picture;
    QString Attachment;
    QString Saved;
    QString Draft;
    const QDate Day{2024, 3, 5};
    TXqReportRunModel Zone{{QStringLiteral("Очаг"), QStringLiteral("Коридор")}, 30, 0.1};
    QString ZoneResult = Dir.filePath(QStringLiteral("XqScen1.xqresult"));
    TReportDoorNet Flow;
};

// A project package whose entry claims the 64-bit sizes its directory does not give: libzip answers
// that an entry is missing, in a file it has open.
void DamageTo64Bit(const QString &AFileName)
{
    QFile file(AFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray data = file.readAll();
    const qsizetype central = data.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GE(central, 0);
    qToLittleEndian(quint32(0xFFFFFFFF), data.data() + central + 20);
    qToLittleEndian(quint32(0xFFFFFFFF), data.data() + central + 24);
    file.seek(0);
    file.write(data);
}

} // namespace

TEST_F(TFailureWordsTest, EveryFailureNamesTheUsersFileAndTheSystemsReasonInTheSameWordsOnEveryPath)
{
    const QString links = Dir.filePath(QStringLiteral("ссылки"));
    QDir().mkpath(links);
    // Links that go round; a link to a file that is not there; a link into a folder that is not; a
    // pipe: of a project's name and of a report's.
    for (const QString &ext : {QStringLiteral(".fmt"), QStringLiteral(".docx")}) {
        ASSERT_TRUE(QFile::link(QStringLiteral("кольцо2") + ext, links + QStringLiteral("/кольцо") + ext));
        ASSERT_TRUE(QFile::link(QStringLiteral("кольцо") + ext, links + QStringLiteral("/кольцо2") + ext));
        ASSERT_TRUE(QFile::link(QStringLiteral("нет") + ext, links + QStringLiteral("/потерян") + ext));
        ASSERT_TRUE(
            QFile::link(QStringLiteral("нет/Склад") + ext, links + QStringLiteral("/без папки") + ext));
        ASSERT_EQ(::mkfifo(QFile::encodeName(links + QStringLiteral("/канал") + ext).constData(), 0600), 0);
    }
    const QString ring = links + QStringLiteral("/кольцо.fmt");
    const QString lost = links + QStringLiteral("/потерян.fmt");
    const QString lostFolder = links + QStringLiteral("/без папки.fmt");
    const QString pipe = links + QStringLiteral("/канал.fmt");
    const QString loopWords = QStringLiteral("символические ссылки замкнуты в кольцо");
    const QString lostWords = QStringLiteral("символическая ссылка %1 указывает на нет.fmt, а файла %2 нет")
                                  .arg(Native(lost), Native(links + QStringLiteral("/нет.fmt")));
    const auto lostFolderWords = [&](const QString &AExt) {
        return QStringLiteral("символическая ссылка %1 указывает на нет/Склад%3, а папки %2 нет")
            .arg(Native(links + QStringLiteral("/без папки") + AExt), Native(links + QStringLiteral("/нет")),
                 AExt);
    };
    const QString pipeWords = QStringLiteral("это именованный канал (FIFO), а не файл");
    // A damaged package; one holding a file and a folder of one name.
    const QString damaged = Dir.filePath(QStringLiteral("Проекты/Повреждён.fmt"));
    QFile::copy(Saved, damaged);
    DamageTo64Bit(damaged);
    const QString damagedDraft = Dir.filePath(QStringLiteral("Проекты/Повреждён.zip"));
    QFile::copy(Draft, damagedDraft);
    DamageTo64Bit(damagedDraft);
    const QString twin = Dir.filePath(QStringLiteral("Проекты/Двойник.fmt"));
    {
        TZipArchive zip(twin, TZipArchive::TMode::Create);
        TZipArchive saved(Saved, TZipArchive::TMode::Read);
        for (const TZipEntry &entry : saved.Entries())
            zip.Copy(entry.Name, saved, entry);
        zip.Write(QStringLiteral("Report"), QByteArray("a file"));
        zip.Write(QStringLiteral("Report/XqScen1.xqresult"), QByteArray("a file in a folder"));
        zip.Commit();
    }
    // A project with a stored run.
    const QString withRun = Dir.filePath(QStringLiteral("Проекты/С расчетом.fmt"));
    {
        TZipArchive zip(withRun, TZipArchive::TMode::Create);
        TZipArchive saved(Saved, TZipArchive::TMode::Read);
        for (const TZipEntry &entry : saved.Entries())
            zip.Copy(entry.Name, saved, entry);
        zip.Write(QStringLiteral("Report/XqScen1.xqresult"), QByteArray(256 * 1024, 'r'));
        zip.Commit();
    }
    // A folder where a file is written.
    const QString folderThere = Dir.filePath(QStringLiteral("Проекты/Папка.fmt"));
    QDir().mkpath(folderThere);
    const QString folderDocx = Dir.filePath(QStringLiteral("out/Папка.docx"));
    QDir().mkpath(folderDocx);

    enum class TKind { FullDisk, ReadOnly, NoPermission, Loop, DanglingLink, Fifo, Damaged, NameClash };
    const char *const kindNames[] = {
        "full disk",         "read-only disk", "no permission",     "links in a ring",
        "a link to nothing", "a pipe",         "a damaged archive", "a file and a folder of one name"};
    struct TCase {
        TKind Kind;
        TPath Path;
        QString File;   // empty: the path's own
        QString Reason; // empty: the kind's reason for the folder written into
        QString Whole;  // the whole message where the path words it its own way
    };
    const auto writers = {TPath::Save,          TPath::ZoneReport, TPath::FlowReport, TPath::StretcherReport,
                          TPath::SummaryReport, TPath::Underlay,   TPath::Attachment};
    std::vector<TCase> cases;
    const auto add = [&cases](TKind AKind, TPath APath, const QString &AFile, const QString &AReason,
                              const QString &AWhole = QString()) {
        cases.push_back({AKind, APath, AFile, AReason, AWhole});
    };
    for (const TPath path : writers) {
        add(TKind::FullDisk, path, QString(), QString());
        add(TKind::ReadOnly, path, QString(), QString());
        add(TKind::NoPermission, path, QString(), QString());
    }
    // What a save or a report is written through, and what a reader is given.
    for (const TPath path : {TPath::Save, TPath::SummaryReport}) {
        const QString ext = path == TPath::Save ? QStringLiteral(".fmt") : QStringLiteral(".docx");
        const auto named = [&](const QString &AName) { return AName.chopped(4) + ext; };
        add(TKind::Loop, path, named(ring), loopWords);
        add(TKind::DanglingLink, path, named(lostFolder), lostFolderWords(ext));
        add(TKind::Fifo, path, named(pipe), pipeWords);
    }
    add(TKind::NameClash, TPath::Save, folderThere, QStringLiteral("на этом месте находится папка"));
    add(TKind::NameClash, TPath::SummaryReport, folderDocx, QStringLiteral("на этом месте находится папка"));
    for (const TPath path : {TPath::Open, TPath::DraftOpen, TPath::Underlay, TPath::Attachment}) {
        add(TKind::Loop, path, ring, loopWords);
        add(TKind::DanglingLink, path, lost, lostWords);
        add(TKind::DanglingLink, path, lostFolder, lostFolderWords(QStringLiteral(".fmt")));
        add(TKind::Fifo, path, pipe, pipeWords);
        add(TKind::NoPermission, path, QString(), QStringLiteral("нет прав на чтение файла"));
    }
    add(TKind::Damaged, TPath::Open, damaged, QStringLiteral("ZIP-архив повреждён"));
    add(TKind::Damaged, TPath::DraftOpen, damagedDraft, QStringLiteral("ZIP-архив повреждён"));
    // What the archive holds is found out as it is unpacked: the archive is named.
    add(TKind::NameClash, TPath::DraftOpen, Draft, QString(),
        QStringLiteral("Ошибка архива %1: элемент «Этажи/1.png» не удалось распаковать: в архиве и файл, и "
                       "папка с именем «Этажи»")
            .arg(Native(Draft)));
    // A stored run unpacked from the held package when it is used, onto a full disk.
    add(TKind::FullDisk, TPath::StoredRun, withRun, QString(),
        QStringLiteral(
            "Результаты расчета «XqScen1.xqresult» не распакованы из файла проекта \"%1\": элемент "
            "«Report/XqScen1.xqresult» не удалось распаковать: недостаточно места на диске.")
            .arg(Native(withRun)));

    // The paths that read the user's file (a save or a report reads nothing of it).
    const auto Reads = [](TPath APath) {
        return APath == TPath::Open || APath == TPath::DraftOpen || APath == TPath::Underlay ||
               APath == TPath::Attachment;
    };
    int skipped = 0;
    for (const TCase &c : cases) {
        const QString file = c.File.isEmpty() ? DefaultFile(c.Path) : c.File;
        SCOPED_TRACE(std::string(kindNames[int(c.Kind)]) + ", " + PathName(c.Path));
        if (c.Path == TPath::StoredRun) {
            // Opened here: only the run's unpack meets the disk.
            Project->LoadFromFile(withRun);
            QDir().mkpath(Project->GetResultPath());
        }
        const QString folder = WrittenFolder(c.Path);
        std::optional<QString> said;
        QString expected;
        switch (c.Kind) {
        case TKind::FullDisk:
            said = RunUnder(TLimit::FullDisk, folder, [&] { return Run(c.Path, file); });
            expected = c.Whole.isEmpty()
                           ? Message(c.Path, file, QStringLiteral("недостаточно места на диске"))
                           : c.Whole;
            break;
        case TKind::ReadOnly:
            said = RunUnder(TLimit::ReadOnly, folder, [&] { return Run(c.Path, file); });
            expected = Message(c.Path, file,
                               QStringLiteral("папка %1 доступна только для чтения").arg(Native(folder)));
            break;
        case TKind::NoPermission: {
            // The folder written into, or the file read, without the permission.
            const bool reads = c.Path == TPath::Open || c.Path == TPath::DraftOpen || !c.Reason.isEmpty();
            const QString target = reads ? file : folder;
            const auto before = QFile::permissions(target);
            QFile::setPermissions(target, reads ? QFileDevice::Permissions()
                                                : QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            said = RunUnder(TLimit::NoOverride, QString(), [&] { return Run(c.Path, file); });
            QFile::setPermissions(target, before);
            expected = reads ? Message(c.Path, file, c.Reason, true)
                             : Message(c.Path, file,
                                       QStringLiteral("нет прав на запись в папку %1").arg(Native(folder)));
            break;
        }
        default:
            said = Run(c.Path, file);
            expected = c.Whole.isEmpty() ? Message(c.Path, file, c.Reason, Reads(c.Path)) : c.Whole;
            break;
        }
        if (!said) {
            ++skipped;
            continue;
        }
        EXPECT_TRUE(*said == expected)
            << "said:     " << said->toStdString() << "\nexpected: " << expected.toStdString();
    }
    // A project package holding a file and a folder of one name opens: its run is unpacked when it
    // is used, and the file of the folder's name is never wanted.
    EXPECT_EQ(Run(TPath::Open, twin), QString());
    EXPECT_EQ(Project->FetchResultFile(Project->GetResultPath() + QStringLiteral("XqScen1.xqresult")),
              QString());
    EXPECT_TRUE(QFileInfo(Project->GetResultPath() + QStringLiteral("XqScen1.xqresult")).isFile());
    if (skipped > 0)
        std::printf("[ SKIPPED  ] %d cases: this system lets no process mount a disk of its own\n", skipped);
}
