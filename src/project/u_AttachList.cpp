/*
 * Keeps a list of attachments whose files lie in one folder, FDirectory, while the items store
 * bare file names that GetFileName joins to it. AddFromFile copies a user's file into the folder
 * under a free name, and Add takes over an item whose file is expected there already. Changes are
 * tracked on two levels, a flag and time stamp per item and a flag for the list; Stamp and Saved
 * set the saved state, and IsChanged compares against it.
 */
#include "project/u_AttachList.h"

#include "base/FileUtils.h"
#include "base/u_HostServices.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cerrno>

namespace {

// An empty folder (no project folder yet) stays empty.
QString FolderWithDelimiter(const QString &ADir)
{
    return ADir.isEmpty() ? ADir : WithDelimiter(ADir);
}

// Copies over an existing target (QFile::copy never overwrites).
bool CopyFileOver(const QString &ASource, const QString &ATarget)
{
    // Source and target may be the same file; without this check the removal below would delete
    // the only copy.
    if (QFileInfo(ASource).absoluteFilePath() == QFileInfo(ATarget).absoluteFilePath())
        return QFileInfo::exists(ASource);
    if (QFileInfo::exists(ATarget) && !QFile::remove(ATarget))
        return false;
    return QFile::copy(ASource, ATarget);
}

} // namespace

QString AttachTypeName(TAttachType AType)
{
    switch (AType) {
    case attNone:
        return QStringLiteral("Прочее");
    case attApp1:
        return QStringLiteral("Приложение 1");
    case attApp2:
        return QStringLiteral("Приложение 2");
    }
    // Reached only by a value outside the enumeration, for example one cast from a number.
    return QString();
}

// Returns the name itself while it is free, else puts a counter before the last suffix: with
// "plan.pdf" taken it tries "plan_0.pdf", then "plan_1.pdf". Only the last suffix counts, so
// "a.tar.gz" becomes "a.tar_0.gz", and "README" becomes "README_0". The name is not reserved; the
// caller has to create the file.
QString UniqueAttachFileName(const QString &AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return AFileName;
    const QFileInfo info(AFileName);
    const QString dir = WithDelimiter(info.path());
    const QString suffix = info.suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(ext.size());
    for (int i = 0;; ++i) {
        const QString name = dir + base + QLatin1Char('_') + QString::number(i) + ext;
        if (!QFileInfo::exists(name))
            return name;
    }
}

bool IsEmbeddableExt(const QString &AFileName)
{
    static const QStringList exts = {
        QStringLiteral("wmf"), QStringLiteral("emf"), QStringLiteral("ico"), QStringLiteral("tiff"),
        QStringLiteral("tif"), QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("jpeg"),
        QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("doc"), QStringLiteral("docx"),
        QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("xls"), QStringLiteral("xlsx")};
    // Lower case makes the test independent of how the name is written: "PLAN.PNG" matches "png".
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    return !suffix.isEmpty() && exts.contains(suffix);
}

// ---- TAttachItem ----------------------------------------------------------------------------------

void TAttachItem::Assign(const TAttachItem *AItem)
{
    if (AItem == nullptr || AItem == this)
        return;
    FTimeStamp = AItem->FTimeStamp;
    FHandle = AItem->FHandle;
    FHandled = AItem->FHandled;
    FName = AItem->FName;
    FFullName = AItem->FFullName;
    FAttachType = AItem->FAttachType;
    FFileName = AItem->FFileName;
    // The copy counts as unsaved whatever the source's flag was, which is also how Swap makes the
    // list report a change.
    FChanged = true;
}

bool TAttachItem::CloseHandle()
{
    // The desktop's program runs on its own; there is no process to close, only the record.
    const bool had = FHandle;
    // FHandled stays set, so ItemChanged goes on comparing file times for an item that was opened
    // once.
    FHandle = false;
    return had;
}

QString TAttachItem::FileExt() const
{
    return QFileInfo(FFileName).suffix().toUpper();
}

void TAttachItem::SetFileName(const QString &AValue)
{
    // A name read from a project file must not lead out of the attachment folder.
    QString name = AValue;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Keeps only what follows the last separator, with backslashes already turned into slashes:
    // "..\docs/a.txt" gives "a.txt". A name ending in a separator becomes empty, which GetFileName
    // treats as no file.
    name = name.section(QLatin1Char('/'), -1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        name.clear();
    FFileName = name;
}

// ---- TAttachList ----------------------------------------------------------------------------------

TAttachList::TAttachList(const QString &ADirectory)
    : FDirectory(FolderWithDelimiter(QDir::fromNativeSeparators(ADirectory)))
{
}

TAttachList::~TAttachList() = default;

int TAttachList::IndexOf(const TAttachItem *AItem) const
{
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == AItem)
            return int(i);
    return -1;
}

QString TAttachList::GetFileName(const TAttachItem *AItem) const
{
    if (AItem == nullptr || AItem->FFileName.isEmpty())
        return QString();
    return FDirectory + AItem->FFileName;
}

// Returns the new item, owned by the list, or nullptr with the cause in AReason. The item enters
// the list only after its file is copied, so a failure leaves the list as it was. It is not
// stamped here: an item without a valid time stamp counts as changed until Saved.
TAttachItem *TAttachList::AddFromFile(const QString &AFileName, QString *AReason)
{
    const auto refuse = [AReason](const QString &AWhy) -> TAttachItem * {
        if (AReason != nullptr)
            *AReason = AWhy;
        return nullptr;
    };
    // Clears a reason left from an earlier call, so that it is empty on success.
    refuse(QString());
    const QFileInfo source(AFileName);
    if (AFileName.isEmpty())
        return refuse(QStringLiteral("файл не найден"));
    // A pipe or a device is refused as the readers refuse it, before anything waits on it; a link
    // that leads nowhere is told where it leads.
    if (const QString refused = FileReadRefusal(AFileName); !refused.isEmpty())
        return refuse(refused);
    auto item = std::make_unique<TAttachItem>();
    // The shown name comes from the user's file, so it stays "plan" even when the copy is stored
    // as "plan_0.pdf".
    item->FName = source.completeBaseName();
    // What the copy into the program's folder meets is told with that folder: it is not the disk
    // the user's file is on.
    const auto refuseCopy = [&](const QString &AWhy) {
        return refuse(InFolderFailureText(
            QStringLiteral("не удалось скопировать его во временную папку программы"), FDirectory, AWhy));
    };
    // Cleared first so that an old error code is not reported as the cause if mkpath fails without
    // setting one.
    errno = 0;
    if (!QDir().mkpath(FDirectory))
        return refuseCopy(FileWriteErrorText(errno, FDirectory));
    const QString target = UniqueAttachFileName(FDirectory + source.fileName());
    bool unread = false;
    // The unread flag tells which side failed: a source that cannot be read is reported as it is,
    // a failed write together with the folder.
    if (const QString failed = TryCopyFile(source.absoluteFilePath(), target, &unread); !failed.isEmpty())
        return unread ? refuse(failed) : refuseCopy(failed);
    item->FFileName = QFileInfo(target).fileName();
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

// Duplicates an item along with its file. The source's file is looked up in this list's folder, so
// the item has to belong there.
TAttachItem *TAttachList::AddAs(const TAttachItem *AItem)
{
    if (AItem == nullptr)
        return nullptr;
    TAttachItem *copy = AddFromFile(GetFileName(AItem));
    if (copy == nullptr)
        return nullptr;
    copy->FFullName = AItem->FFullName;
    copy->FAttachType = AItem->FAttachType;
    // Replaces the name AddFromFile took from the source with that of the stored copy, so the
    // duplicate of "plan.pdf" shows as "plan_0".
    copy->FName = QFileInfo(copy->FFileName).completeBaseName();
    return copy;
}

void TAttachList::Add(std::unique_ptr<TAttachItem> AItem)
{
    if (AItem == nullptr)
        return;
    // Stamping makes the item count as saved, unlike one from AddFromFile.
    Stamp(AItem.get());
    FItems.push_back(std::move(AItem));
}

// The item leaves the list and is destroyed even if its file could not be removed; the result
// tells only about the file. The caller's pointer is invalid after a successful lookup.
bool TAttachList::Delete(TAttachItem *AItem)
{
    const int index = IndexOf(AItem);
    if (index < 0)
        return false;
    // The path is taken while the item still exists; erasing destroys it.
    const QString name = GetFileName(AItem);
    const bool deleted = !name.isEmpty() && QFile::remove(name);
    FItems.erase(FItems.begin() + index);
    FChanged = true;
    return deleted;
}

void TAttachList::Clear()
{
    // Only the records go, the stored files stay in the folder. The emptied list counts as
    // unchanged.
    FItems.clear();
    FChanged = false;
}

bool TAttachList::CopyTo(const TAttachItem *AItem, const QString &ADir) const
{
    if (AItem == nullptr || AItem->FFileName.isEmpty())
        return false;
    const QString dir = FolderWithDelimiter(QDir::fromNativeSeparators(ADir));
    if (!QDir().mkpath(dir))
        return false;
    return CopyFileOver(GetFileName(AItem), dir + AItem->FFileName);
}

// Stops at the first item that fails, including one without a stored file; copies made before it
// remain.
bool TAttachList::CopyTo(const QString &ADir) const
{
    for (const auto &item : FItems)
        if (!CopyTo(item.get(), ADir))
            return false;
    return true;
}

bool TAttachList::Open(TAttachItem *AItem)
{
    if (AItem == nullptr)
        return false;
    AItem->CloseHandle();
    const QString name = GetFileName(AItem);
    if (name.isEmpty() || !QFileInfo(name).isFile())
        return false;
    if (!OpenWithDesktop(QUrl::fromLocalFile(name)))
        return false;
    AItem->FHandle = true;
    // From now on the user may edit the file in another program, so ItemChanged starts to watch
    // its time.
    AItem->FHandled = true;
    return true;
}

bool TAttachList::ItemChanged(TAttachItem *AItem) const
{
    // A change to the list as a whole makes each item count as changed, and so does a missing time
    // stamp.
    if (!AItem->FTimeStamp.isValid() || FChanged)
        return true;
    if (AItem->FChanged)
        return true;
    // The disk is asked only for items that were opened. A difference in either direction counts,
    // and the answer is kept in the item until the next Stamp.
    if (AItem->FHandled)
        AItem->FChanged = GetFileDateTime(GetFileName(AItem)) != AItem->FTimeStamp;
    return AItem->FChanged;
}

bool TAttachList::IsChanged()
{
    if (FChanged)
        return true;
    for (const auto &item : FItems)
        if (ItemChanged(item.get())) {
            // The finding is kept in the list's flag, so later calls return at once until Saved or
            // Clear resets it.
            FChanged = true;
            return true;
        }
    return false;
}

void TAttachList::Stamp(TAttachItem *AItem) const
{
    AItem->FTimeStamp = GetFileDateTime(GetFileName(AItem));
    // A missing stored file still counts as saved: there is nothing newer to keep.
    if (!AItem->FTimeStamp.isValid())
        AItem->FTimeStamp = QDateTime::fromMSecsSinceEpoch(0);
    AItem->FChanged = false;
}

void TAttachList::Saved()
{
    for (const auto &item : FItems)
        Stamp(item.get());
    FChanged = false;
}

// Exchanges the contents, not the places: a pointer held elsewhere keeps its position in the list
// but then shows the other attachment's data. Nothing happens if either item is not in the list or
// both are the same.
void TAttachList::Swap(TAttachItem *AItem1, TAttachItem *AItem2)
{
    const int i1 = IndexOf(AItem1);
    const int i2 = IndexOf(AItem2);
    if (i1 < 0 || i2 < 0 || i1 == i2)
        return;
    TAttachItem temp;
    temp.Assign(AItem1);
    AItem1->Assign(AItem2);
    AItem2->Assign(&temp);
}

bool TAttachList::IsEmpty(TAttachType AAttachType) const
{
    return std::any_of(FItems.begin(), FItems.end(),
                       [AAttachType](const auto &AItem) { return AItem->FAttachType == AAttachType; });
}

// Calls AProc in list order for items of the given type until it sets its second argument to true.
// AProc must not add or delete items, as that would invalidate the running iteration.
void TAttachList::Loop(TAttachType AAttachType, const TAttachLoopProc &AProc) const
{
    if (!AProc)
        return;
    bool stop = false;
    for (const auto &item : FItems) {
        if (item->FAttachType != AAttachType)
            continue;
        AProc(item.get(), stop);
        if (stop)
            break;
    }
}
