/*
 * Gives the dictionary its fire-protection entries, each with a time to failure or a probability
 * and an optional document, and carries them to and from XML and import lines. A loaded entry
 * holds its document as a path in the folder, while the XML holds the bare file name, so reading
 * joins the folder on and writing strips it. A save therefore runs in a fixed order: outside
 * documents are copied in and their entries pointed at the copies, the XML is written, then files
 * that no user entry uses are deleted. Paths are compared by a key that follows links.
 */
#include "shell/u_FPSDict.h"

#include "base/FileUtils.h"
#include "base/FloatUtils.h"
#include "base/misc.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_HostServices.h"
#include "base/xml/u_XmlValues.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cmath>

namespace {

// The path a file is known by: through its links when it exists, else the cleaned text.
QString PathKey(const QString &AFileName)
{
    const QFileInfo info(AFileName);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so a missing "/d/a/../x.pdf" is
    // still known, as "/d/x.pdf".
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool IsBareName(const QString &AFileName)
{
    return !AFileName.contains(QLatin1Char('/')) && !AFileName.contains(QLatin1Char('\\'));
}

QString FileNameOf(const QString &APath)
{
    return QFileInfo(APath).fileName();
}
} // namespace

// ---- TFPSItem -----------------------------------------------------------------------------------

const TDictAttrs &TFPSItem::ClassAttrs()
{
    // The names here are the ones GetAttrValue and AttrSortKey test for; a row added here needs a
    // branch in both, or it falls through to the base class, which knows only its own attributes.
    static const TDictAttrs attrs{
        {QStringLiteral("NAME"), QStringLiteral("Наименование"), atLongStr},
        {QStringLiteral("TF"), QStringLiteral("Наработка на отказ, час"), atNumeric},
        {QStringLiteral("PE"), QStringLiteral("Вероятность безотказной работы"), atNumeric},
    };
    return attrs;
}

double TFPSItem::GetPe() const
{
    // A positive Tf decides and the stored FPe is ignored: Tf = 10000 gives exp(-0.1), about
    // 0.9048. FPe counts only when Tf is zero, negative or not a number, which also keeps the
    // division away from zero.
    return FTf > 0 ? std::exp(-1000.0 / FTf) : FPe;
}

bool TFPSItem::GetAttrValue(const QString &AName, QString &AValue) const
{
    if (SameAttr(AName, "TF")) {
        AValue = FormatFloat(QStringLiteral("#.###"), FTf);
        return true;
    }
    if (SameAttr(AName, "PE")) {
        AValue = FormatFloat(QStringLiteral("0.########"), GetPe());
        return true;
    }
    return TDictItem::GetAttrValue(AName, AValue);
}

bool TFPSItem::AttrSortKey(const QString &AName, TDictSortKey &AKey) const
{
    // Both columns sort as numbers, so 900 comes before 10000, which a comparison of texts would
    // reverse. PE goes through GetPe, so that computed and stored probabilities are ordered
    // together as they are shown.
    if (SameAttr(AName, "TF") || SameAttr(AName, "PE")) {
        AKey.IsNumber = true;
        AKey.Number = SameAttr(AName, "TF") ? FTf : GetPe();
        return true;
    }
    return TDictItem::AttrSortKey(AName, AKey);
}

void TFPSItem::Assign(const TDictItem &ASrcItem)
{
    TDictItem::Assign(ASrcItem);
    if (const auto *src = dynamic_cast<const TFPSItem *>(&ASrcItem)) {
        FTf = src->FTf;
        // With a positive Tf the probability is derived, so the old FPe may stay. Otherwise FTf
        // was just made equal to the source's, and GetPe returns the source's stored value.
        if (!(FTf > 0))
            FPe = src->GetPe();
        FAttachFile = src->FAttachFile;
    }
}

QString TFPSItem::ShortAttachName() const
{
    return FileNameOf(FAttachFile);
}

bool TFPSItem::IsLocalAttachFile(const QString &ADataPath) const
{
    if (FAttachFile.isEmpty() || ADataPath.isEmpty())
        return false;
    // Only the directories are compared, so a document in a subfolder is not local, while a link
    // lying directly in the folder is, wherever it points.
    return PathKey(QFileInfo(FAttachFile).absolutePath()) == PathKey(ADataPath);
}

QString TFPSItem::LocalAttachFileName(const QString &ADataPath, int AIndex) const
{
    if (FAttachFile.isEmpty())
        return QString();
    // Only names are put together here; whether the file exists is for the caller to check. A
    // negative AIndex keeps the name, otherwise the number goes before the last suffix:
    // "scan.v2.pdf" with 1 becomes "scan.v2_1.pdf", and "readme" becomes "readme_1".
    const QString dir = WithDelimiter(ADataPath);
    if (AIndex < 0)
        return dir + ShortAttachName();
    const QFileInfo info(ShortAttachName());
    const QString suffix = info.suffix();
    return dir + info.completeBaseName() + QStringLiteral("_%1").arg(AIndex) +
           (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

bool TFPSItem::IsDocumentFile(const QString &AFileName)
{
    static const QStringList documentSuffixes{
        QStringLiteral("pdf"),  QStringLiteral("djvu"), QStringLiteral("djv"), QStringLiteral("doc"),
        QStringLiteral("docx"), QStringLiteral("rtf"),  QStringLiteral("odt"), QStringLiteral("txt"),
        QStringLiteral("xls"),  QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("ppt"),
        QStringLiteral("pptx"), QStringLiteral("odp"),  QStringLiteral("xps"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("bmp"), QStringLiteral("gif"),
        QStringLiteral("tif"),  QStringLiteral("tiff")};
    const QFileInfo info(AFileName);
    // The suffix is checked first, without regard to case, so a file of another kind is refused
    // before its content is read.
    if (!documentSuffixes.contains(info.suffix().toLower()))
        return false;
    // A program renamed to "x.pdf" is still a program: the desktop may go by the content.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchContent);
    static const char *const programs[] = {"application/x-executable",        "application/x-sharedlib",
                                           "application/x-shellscript",       "application/x-desktop",
                                           "application/x-ms-dos-executable", "application/x-elf"};
    // inherits also matches types derived from the listed ones, so a more specific program type is
    // refused too.
    for (const char *p : programs)
        if (mime.inherits(QLatin1String(p)))
            return false;
    return true;
}

bool TFPSItem::OpenAttachFile(const QString &AFileName) const
{
    // An empty AFileName stands for the entry's own document. The document test applies to either,
    // so a caller's path gets no way around it.
    const QString fileName = AFileName.isEmpty() ? FAttachFile : AFileName;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !IsDocumentFile(fileName))
        return false;
    return OpenWithDesktop(QUrl::fromLocalFile(QFileInfo(fileName).absoluteFilePath()));
}

// ---- TFPSItemList -------------------------------------------------------------------------------

TFPSItem *TFPSItemList::UseAttachFile(const QString &AFileName, bool AIsClient) const
{
    if (AFileName.isEmpty())
        return nullptr;
    // File names compare as the platform's file system does: with regard to letter case.
    const bool bare = IsBareName(AFileName);
    // A bare name is compared with file names alone, whatever the folder; a path is compared by
    // its key, which queries the file system for every candidate. The first match in list order
    // wins.
    const QString key = bare ? AFileName : PathKey(AFileName);
    for (const auto &p : AllItems()) {
        auto *item = static_cast<TFPSItem *>(p.get());
        if (item->IsClient() != AIsClient || item->IsEmptyAttachFile())
            continue;
        if (bare ? item->ShortAttachName() == key : PathKey(item->AttachFile()) == key)
            return item;
    }
    return nullptr;
}

QString TFPSItemList::AttachFullName(const QString &AFileName, bool AIsClient) const
{
    const QString name = AFileName.trimmed();
    // Text with a separator is taken as a path and returned trimmed, without a lookup. A bare name
    // that no entry of that part uses gives an empty string.
    if (name.isEmpty() || !IsBareName(name))
        return name;
    const TFPSItem *item = UseAttachFile(name, AIsClient);
    return item ? item->AttachFile() : QString();
}

std::vector<std::pair<QString, TFPSItem *>> TFPSItemList::AttachFileList() const
{
    std::vector<std::pair<QString, TFPSItem *>> result;
    QSet<QString> seen;
    for (const auto &p : AllItems()) {
        auto *item = static_cast<TFPSItem *>(p.get());
        if (!item->IsClient() || item->IsEmptyAttachFile())
            continue;
        // Entries sharing a document give one row, paired with the first of them in list order.
        const QString key = PathKey(item->AttachFile());
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.emplace_back(item->FileAttached() ? item->ShortAttachName() : item->AttachFile(), item);
    }
    return result;
}

QStringList TFPSItemList::DeleteNotUsedFile(const QString &APathData, const QString &AExcludeMask) const
{
    QStringList deleted;
    // An empty path must stop here: QDir would take it for the current directory, and the loop
    // below would delete files there.
    if (APathData.isEmpty() || IsProtectedDir(APathData))
        return deleted;
    const QStringList masks =
        AExcludeMask.split(QRegularExpression(QStringLiteral("[,;|]")), Qt::SkipEmptyParts);
    // Only user entries keep a file. Both sides of the later comparison go through PathKey, so an
    // entry that reaches the file by another spelling of the path still protects it.
    QSet<QString> used;
    for (const auto &p : AllItems()) {
        const auto *item = static_cast<const TFPSItem *>(p.get());
        if (item->IsClient() && !item->IsEmptyAttachFile())
            used.insert(PathKey(item->AttachFile()));
    }
    const QDir dir(APathData);
    // Subfolders are not entered and links are left alone.
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo &info : files) {
        if (info.isSymLink() || !info.isFile())
            continue;
        const QString name = info.fileName();
        if (std::any_of(masks.begin(), masks.end(),
                        [&](const QString &m) { return MatchMask(name, m.trimmed()); }))
            continue;
        if (used.contains(PathKey(info.absoluteFilePath())))
            continue;
        // A file that could not be removed is left out of the result and does not stop the rest.
        if (QFile::remove(info.absoluteFilePath()))
            deleted << name;
    }
    return deleted;
}

// ---- TXmlFPSSerializer --------------------------------------------------------------------------

TXmlFPSSerializer::TXmlFPSSerializer(TFPSItemList &ADict)
    : TXmlFPSSerializer(ADict, GetExeDictPath() + QStringLiteral("FPS"),
                        GetUserDictPath() + QStringLiteral("FPS"))
{
}

TXmlFPSSerializer::TXmlFPSSerializer(TFPSItemList &ADict, const QString &ACommonDataPath,
                                     const QString &AClientDataPath)
    : TXmlDictSerializer<TFPSItem>(ADict, ACommonDataPath, AClientDataPath)
{
}

bool TXmlFPSSerializer::ReadItem(pugi::xml_node ANode, std::unique_ptr<TFPSItem> &AItem, bool AIsClient,
                                 const QString &AGUID, const QString &ADataPath)
{
    AItem = std::make_unique<TFPSItem>(AGUID, AIsClient);
    AItem->SetName(XmlReadText(ANode, "Name").trimmed());
    AItem->SetTf(XmlReadReal(ANode, "Tf", 0));
    // Pe is read only when it is not derived from Tf, matching what WriteItem puts out.
    if (!(AItem->Tf() > 0))
        AItem->SetPe(XmlReadReal(ANode, "Pe", 0));
    const QString attach = XmlReadText(ANode, "AttachFile").trimmed();
    if (!IsBareFileName(attach)) {
        Warn(QStringLiteral("Элемент справочника \"%1\": имя документа \"%2\" отклонено, документ должен "
                            "находиться в папке справочника.")
                 .arg(AItem->Name(), attach));
    } else if (!attach.isEmpty()) {
        // Set twice on purpose: LocalAttachFileName builds its result from the stored name, so the
        // bare name has to be in place before the folder is joined to it. The file's existence is
        // not checked here.
        AItem->SetAttachFile(attach);
        AItem->SetAttachFile(AItem->LocalAttachFileName(ADataPath, -1));
        AItem->SetFileAttached(true);
    }
    return true;
}

QString TXmlFPSSerializer::FreeCopyName(const TFPSItem &AItem, const QString &APath) const
{
    auto taken = [&](const QString &AName) {
        const QFileInfo info(AName);
        // exists follows links and is false for one whose target is gone, so the link itself is
        // tested as well; its name is occupied all the same.
        if (info.exists() || info.isSymLink())
            return true;
        // The name of another entry's document stays its own, even while the file is missing.
        const TFPSItem *user = List().UseAttachFile(FileNameOf(AName), true);
        return user != nullptr && user != &AItem;
    };
    QString name = AItem.LocalAttachFileName(APath, -1);
    // Tries "a.pdf", then "a_1.pdf", "a_2.pdf" and so on until a name is free.
    for (int i = 1; taken(name); ++i)
        name = AItem.LocalAttachFileName(APath, i);
    return name;
}

void TXmlFPSSerializer::CopyDocumentsIn(const QString &APath)
{
    // The map from source to copy holds for one pass only. A target kept from an earlier save
    // might since have been deleted, and an entry would be pointed at nothing.
    FFiles.clear();
    for (const auto &p : FDict.AllItems()) {
        auto &item = static_cast<TFPSItem &>(*p);
        if (!item.IsClient() || item.IsEmptyAttachFile() || item.IsLocalAttachFile(APath))
            continue;
        // The key is taken before SetAttachFile changes the path. When two entries use
        // "/docs/a.pdf", the first copies it and the second finds the key and is pointed at the
        // same copy.
        const QString source = PathKey(item.AttachFile());
        const auto done = FFiles.constFind(source);
        if (done != FFiles.constEnd()) {
            item.SetAttachFile(*done);
            item.SetFileAttached(true);
            continue;
        }
        const QString target = FreeCopyName(item, APath);
        // QFile::copy does not overwrite, so a file that appears under the target name after the
        // check makes the copy fail and is kept.
        if (QFileInfo(source).isFile() && QFile::copy(source, target)) {
            FFiles.insert(source, target);
            item.SetAttachFile(target);
            item.SetFileAttached(true);
            continue;
        }
        // The entry is written without it: a name of a document the folder does not hold would
        // show the entry as having one, and every later save would try again.
        Warn(QStringLiteral("Не удалось скопировать документ \"%1\" элемента справочника \"%2\" в папку "
                            "справочника: элемент сохранен без документа.")
                 .arg(QDir::toNativeSeparators(item.AttachFile()), item.Name()));
        item.SetAttachFile(QString());
        item.SetFileAttached(false);
    }
    FFiles.clear();
}

bool TXmlFPSSerializer::WriteItem(TXmlOut ANode, const TFPSItem &AItem) const
{
    XmlWriteText(ANode, "Name", AItem.Name());
    XmlWriteReal(ANode, "Tf", AItem.Tf());
    // A derived Pe is not written, since GetPe computes it again from Tf after loading.
    if (!(AItem.Tf() > 0))
        XmlWriteReal(ANode, "Pe", AItem.Pe());
    // The folder is dropped here, so the document must already lie in it; CopyDocumentsIn sees to
    // that before the write.
    XmlWriteText(ANode, "AttachFile", AItem.ShortAttachName());
    return true;
}

bool TXmlFPSSerializer::SaveToFolder(const QString &APath)
{
    // Copying comes first because it changes the names that are written, and the clean-up comes
    // last because it goes by the final paths. An exception from the write leaves before the
    // clean-up, so no document is deleted then. The masks keep the dictionary file and the
    // settings files, which no entry names.
    CopyDocumentsIn(APath);
    const bool ok = TXmlDictSerializer<TFPSItem>::SaveToFolder(APath);
    List().DeleteNotUsedFile(APath, QStringLiteral("Main.xml,*.ini"));
    return ok;
}

bool TXmlFPSSerializer::ParseItemLine(TFPSItem &AItem, const QString &ALine, const QString &ADataPath,
                                      QStringList &AWarnings) const
{
    if (LineSkipped(ALine))
        return false;
    const TLineFields fields = LineFields(ALine);
    AItem.SetName(TextField(fields, 0));
    // A filled third field takes precedence and the second is then not even read: "A;5000;0.95"
    // sets Pe to 0.95, while "A;5000" sets Tf to 5000. With both blank, NumberField raises for Tf.
    if (!fields.value(2).trimmed().isEmpty())
        AItem.SetPe(NumberField(fields, 2, TFPSInputs::Pe));
    else
        AItem.SetTf(NumberField(fields, 1, TFPSInputs::Tf));
    const QString attach = fields.value(3).trimmed().toString();
    if (!attach.isEmpty()) {
        AItem.SetAttachFile(attach);
        // Any folder given in the line is dropped: "sub/a.pdf" is looked for as "a.pdf" directly
        // in ADataPath. If it is not there, the entry is still imported, with a warning and no
        // document.
        AItem.SetAttachFile(AItem.LocalAttachFileName(ADataPath, -1));
        if (!QFileInfo(AItem.AttachFile()).isFile()) {
            AWarnings << QStringLiteral("документ \"%1\" не найден, элемент \"%2\" загружен без документа.")
                             .arg(QDir::toNativeSeparators(AItem.AttachFile()), AItem.Name());
            AItem.SetAttachFile(QString());
        }
    }
    AItem.SetFileAttached(false);
    return true;
}
