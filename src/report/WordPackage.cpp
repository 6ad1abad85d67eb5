// The report's package: the template copied and read as a ZIP archive, its main part, relationships and
// content types as XML; every other part stays in its archive and is copied into the saved report as
// it is stored there, unpacked only when the report parses it.
#include "report/WordRtfImpl.h"

#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <utility>

using namespace wordml;

namespace wordml {

QByteArray XmlBytes(const pugi::xml_document &Doc, qint64 ASize)
{
    // Straight into the bytes: a report's main part is megabytes, and a string stream in between
    // copied it twice; room for all of them at once when the size is known, as growing them would
    // take twice as much at the end.
    struct TWriter final : pugi::xml_writer {
        QByteArray Bytes;
        void write(const void *AData, size_t ASize) override
        {
            Bytes.append(static_cast<const char *>(AData), qsizetype(ASize));
        }
    } writer;
    if (ASize > 0)
        writer.Bytes.reserve(qsizetype(ASize));
    Doc.save(writer, "", pugi::format_raw);
    return std::move(writer.Bytes);
}

} // namespace wordml

QString wordml::PackagePartKey(const QString &AName)
{
    return ZipEntryPath(AName).toCaseFolded().normalized(QString::NormalizationForm_C);
}

const TWordReport::TImpl::TPart *TWordReport::TImpl::FindPart(const QString &Name) const
{
    const auto it = PartIndex.constFind(PackagePartKey(Name));
    return it == PartIndex.constEnd() ? nullptr : &Parts[*it];
}

const QByteArray *TWordReport::TImpl::Part(const QString &Name)
{
    const auto it = PartIndex.constFind(PackagePartKey(Name));
    if (it == PartIndex.constEnd())
        return nullptr;
    TPart &part = Parts[*it];
    if (!part.Bytes) {
        QByteArray bytes;
        if (const QString reason = ReadPackagePart(*part.Source, part.Entry, bytes); !reason.isEmpty())
            throw EQvError(reason);
        part.Bytes = std::move(bytes);
    }
    return &*part.Bytes;
}

void TWordReport::TImpl::SetPart(const QString &Name, const QByteArray &Bytes)
{
    // A part of that name in another letter case is this one: it keeps its name.
    const QString key = PackagePartKey(Name);
    auto it = PartIndex.constFind(key);
    if (it == PartIndex.constEnd()) {
        it = PartIndex.insert(key, Parts.size());
        Parts.push_back({Name, nullptr, {}, {}, true});
        PackageBytes += EntryOverhead(Name);
    }
    TPart &part = Parts[*it];
    PackageBytes -= part.Stored();
    PackageUnpackedExtra -= part.UnpackedExtra();
    part.Bytes = Bytes;
    part.Written = true;
    PackageBytes += part.Stored();
}

void TWordReport::TImpl::CopyPart(const QString &Name, const TZipArchive &Source, const TZipEntry &Entry)
{
    const QString key = PackagePartKey(Name);
    auto it = PartIndex.constFind(key);
    if (it == PartIndex.constEnd()) {
        it = PartIndex.insert(key, Parts.size());
        Parts.push_back({Name, nullptr, {}, {}, false});
        PackageBytes += EntryOverhead(Name);
    }
    TPart &part = Parts[*it];
    PackageBytes -= part.Stored();
    PackageUnpackedExtra -= part.UnpackedExtra();
    part = {part.Name, &Source, Entry, {}, false};
    PackageBytes += part.Stored();
    PackageUnpackedExtra += part.UnpackedExtra();
}

void TWordReport::TImpl::MakeRoom(const char *APart, const pugi::xml_document &ADoc, TXmlSize &ASize,
                                  const TXmlSize &AAdded)
{
    const auto with = [&AAdded](TXmlSize ASize) { return ASize += AAdded; };
    if (PartOverLimitsText(APart, with(ASize)).isEmpty())
        return;
    if (!ASize.Changed)
        throw EQvError(PartOverLimitsText(APart, with(ASize)));
    ASize = XmlSizeOf(ADoc);
    if (const QString over = PartOverLimitsText(APart, with(ASize)); !over.isEmpty())
        throw EQvError(over);
}

void TWordReport::TImpl::MakePackageRoom(qint64 ABytes, qint64 AUnpackedExtra) const
{
    if (PackageBytes + ABytes > PackageMaxFileBytes)
        throw EQvError(
            QStringLiteral("отчет занял бы больше допустимых %1 МБ").arg(PackageMaxFileBytes >> 20));
    if (PackageBytes + PackageUnpackedExtra + ABytes + AUnpackedExtra > PackageUnpackedBytes)
        throw EQvError(QStringLiteral("части отчета заняли бы в распакованном виде больше допустимых %1 МБ")
                           .arg(PackageUnpackedBytes >> 20));
}

// A relationship of the main document part; Type is the last word of the relationship's URI.
void TWordReport::TImpl::AddRelationship(const QString &Id, const char *Type, const QString &Target)
{
    pugi::xml_document scratch;
    pugi::xml_node rel = scratch.append_child("Relationship");
    rel.append_attribute("Id") = Id.toUtf8().constData();
    rel.append_attribute("Type") =
        (QByteArrayLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + Type)
            .constData();
    rel.append_attribute("Target") = Target.toUtf8().constData();
    const TXmlSize added = XmlSizeOf(rel);
    MakeRoom(DocumentRelsPart, Rels, RelsSize, added);
    MakePackageRoom(added.Bytes);
    Rels.document_element().append_copy(rel);
    RelsSize += added;
    PackageBytes += added.Bytes;
    RelsChanged = true;
}

void TWordReport::TImpl::AddContentType(const QString &PartName, const QString &ContentType)
{
    pugi::xml_document scratch;
    pugi::xml_node o = scratch.append_child("Override");
    o.append_attribute("PartName") = PartName.toUtf8().constData();
    o.append_attribute("ContentType") = ContentType.toUtf8().constData();
    const TXmlSize added = XmlSizeOf(o);
    MakeRoom(ContentTypesPart, ContentTypes, TypesSize, added);
    MakePackageRoom(added.Bytes);
    ContentTypes.document_element().append_copy(o);
    TypesSize += added;
    PackageBytes += added.Bytes;
    ContentTypesChanged = true;
}

TZipArchive *TWordReport::TImpl::SourceFor(const QString &AFileName, std::unique_ptr<TZipArchive> &AOpened)
{
    const QString key = QFileInfo(AFileName).absoluteFilePath();
    if (TZipArchive *known = SourceByFile.value(key)) {
        // Each insertion has the budget of a package of its own.
        known->SetUnpackLimit(known->Unpacked() + PackagePartsBudget);
        return known;
    }
    QString reason;
    AOpened = OpenPackage(AFileName, reason);
    if (!AOpened)
        throw EQvError(reason);
    return AOpened.get();
}

TWordReport::TWordReport() : D(std::make_unique<TImpl>()) {}

TWordReport::~TWordReport() = default;

std::unique_ptr<TWordReport> TWordReport::Create(const QString &AFileName, bool)
{
    std::unique_ptr<TWordReport> r(new TWordReport());
    if (!r->Open(AFileName))
        r->FError =
            QStringLiteral("Не удалось открыть шаблон отчета \"%1\"").arg(QFileInfo(AFileName).fileName()) +
            (r->D->OpenFailure.isEmpty() ? QString() : QStringLiteral(": ") + r->D->OpenFailure);
    return r;
}

std::unique_ptr<TWordReport> TWordReport::CreateByTemplate(const QString &ATmpFileName, bool)
{
    std::unique_ptr<TWordReport> r(new TWordReport());
    const QString failed =
        QStringLiteral("Не удалось открыть шаблон отчета \"%1\"").arg(QFileInfo(ATmpFileName).fileName());
    // The copy is made only of a file the package reader would take, piece by piece.
    QFile in(ATmpFileName);
    if (const QString reason = OpenFileWithin(in, PackageMaxFileBytes); !reason.isEmpty()) {
        r->FError = failed + QStringLiteral(": ") + reason;
        return r;
    }
    r->FCopy = std::make_unique<QTemporaryFile>(WithDelimiter(GetPrivateTempPath()) +
                                                QStringLiteral("tmpXXXXXX.docx"));
    // The copy goes into the program's temporary folder: a failure names that folder and the
    // system's reason, never the library's English.
    const auto raiseCopy = [](const QString &AWhat) {
        const int system = errno;
        const QString reason = system != 0 ? FileWriteErrorText(system, GetPrivateTempPath())
                                           : QStringLiteral("данные записаны не полностью");
        throw EQvFileError(InFolderFailureText(AWhat, GetPrivateTempPath(), reason), reason);
    };
    errno = 0;
    if (!r->FCopy->open())
        raiseCopy(QStringLiteral("Не удалось создать временный файл отчета в папке программы"));
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (qint64 left = in.size(); left > 0;) {
        const qint64 got = in.read(buffer.data(), std::min<qint64>(left, buffer.size()));
        if (got <= 0) {
            r->FError = failed + QStringLiteral(": файл не удалось прочитать");
            r->FCopy.reset();
            return r;
        }
        errno = 0;
        if (r->FCopy->write(buffer.constData(), got) != got)
            raiseCopy(QStringLiteral("Не удалось скопировать шаблон отчета во временную папку программы"));
        left -= got;
    }
    errno = 0;
    if (!r->FCopy->flush())
        raiseCopy(QStringLiteral("Не удалось скопировать шаблон отчета во временную папку программы"));
    r->FCopy->close();
    if (!r->Open(r->FCopy->fileName()))
        r->FError =
            failed + (r->D->OpenFailure.isEmpty() ? QString() : QStringLiteral(": ") + r->D->OpenFailure);
    r->FFilePath = WithDelimiter(QFileInfo(ATmpFileName).absolutePath());
    return r;
}

std::unique_ptr<TZipArchive> wordml::OpenPackage(const QString &AFileName, QString &AReason)
{
    AReason.clear();
    {
        // Refused unread when larger than a package may be, at once when no regular file.
        QFile file(AFileName);
        if (const QString refused = OpenFileWithin(file, PackageMaxFileBytes); !refused.isEmpty()) {
            AReason = refused;
            return nullptr;
        }
    }
    std::unique_ptr<TZipArchive> zip = TZipArchive::TryOpen(AFileName, TZipArchive::TMode::Read, AReason);
    if (!zip)
        return nullptr;
    zip->SetUnpackLimit(PackagePartsBudget);
    // Two entries of one path are refused on opening; two part names that differ only in case or
    // in how their letters are written are one part to Word, and only one of them would be used.
    try {
        QHash<QString, QString> names;
        for (const TZipEntry &entry : zip->Entries()) {
            const QString key = PackagePartKey(entry.Name);
            if (key.isEmpty())
                continue;
            const auto it = names.constFind(key);
            if (it == names.constEnd()) {
                names.insert(key, entry.Name);
                continue;
            }
            AReason = QStringLiteral("в документе две части с одним именем: «%1» и «%2» (имена частей не "
                                     "различают регистр и способ записи букв)")
                          .arg(it->left(200), entry.Name.left(200));
            return nullptr;
        }
    } catch (const EQvError &) {
        AReason = QStringLiteral("ZIP-архив повреждён");
        return nullptr;
    }
    return zip;
}

QString wordml::ReadPackagePart(const TZipArchive &AZip, const TZipEntry &AEntry, QByteArray &AData)
{
    // A part over its limit is refused before it is unpacked; one that lies about its size is held
    // by the same limit while unpacking, and all by the package's budget.
    if (AEntry.Size > PartLimits().MaxBytes)
        return QStringLiteral("часть «%1»: %2")
            .arg(AEntry.Name, FileTooLargeText(AEntry.Size, PartLimits().MaxBytes));
    if (const QString reason = AZip.TryRead(AEntry, PartLimits().MaxBytes, AData); !reason.isEmpty())
        return QStringLiteral("часть «%1» не прочитана: %2").arg(AEntry.Name, reason);
    return QString();
}

bool TWordReport::Open(const QString &AFileName)
{
    FLoaded = false;
    D->OpenFailure.clear();
    std::unique_ptr<TZipArchive> zip = OpenPackage(AFileName, D->OpenFailure);
    if (!zip)
        return false;
    try {
        for (const TZipEntry &entry : zip->Entries())
            if (!entry.IsDir) {
                D->PartIndex.insert(PackagePartKey(entry.Name), D->Parts.size());
                D->Parts.push_back({entry.Name, zip.get(), entry, {}, false});
                D->PackageBytes += D->Parts.back().Stored() + EntryOverhead(entry.Name);
                D->PackageUnpackedExtra += D->Parts.back().UnpackedExtra();
            }
    } catch (const EQvError &) {
        D->OpenFailure = QStringLiteral("ZIP-архив повреждён");
        return false;
    }
    if (D->PackageBytes + D->PackageUnpackedExtra > PackageUnpackedBytes) {
        D->OpenFailure = QStringLiteral("части шаблона занимают в распакованном виде больше допустимых %1 МБ")
                             .arg(PackageUnpackedBytes >> 20);
        return false;
    }
    const TZipArchive &package = *D->Sources.emplace_back(std::move(zip));
    // What the report does not read goes into it as it is stored: it is checked first, so that the
    // report never carries a damaged part.
    for (const TImpl::TPart &part : D->Parts) {
        const QString key = PackagePartKey(part.Name);
        if (key == QLatin1String(DocumentPart) ||
            key == PackagePartKey(QString::fromLatin1(ContentTypesPart)) ||
            key == QLatin1String(DocumentRelsPart))
            continue; // read whole below, which checks them as well
        if (const QString damaged = package.Check(part.Entry); !damaged.isEmpty()) {
            D->OpenFailure = damaged;
            return false;
        }
    }
    const auto fail = [&](const char *APart, const QString &AReason = QString()) {
        D->OpenFailure =
            AReason.isEmpty()
                ? QStringLiteral("часть «%1» отсутствует или повреждена").arg(QLatin1String(APart))
                : QStringLiteral("часть «%1» не прочитана: %2").arg(QLatin1String(APart), AReason);
        return false;
    };
    // The three parts the report edits are read once, never kept as bytes beside their trees.
    const auto read = [&](const char *APart, QByteArray &AData) {
        const TImpl::TPart *part = D->FindPart(QString::fromLatin1(APart));
        if (!part)
            return false;
        if (const QString reason = ReadPackagePart(package, part->Entry, AData); !reason.isEmpty()) {
            D->OpenFailure = reason;
            return false;
        }
        return true;
    };
    if (!read(DocumentPart, D->DocumentText))
        return D->OpenFailure.isEmpty() ? fail(DocumentPart) : false;
    if (const QString reason = ParsePartInPlace(D->Document, D->DocumentText); !reason.isEmpty())
        return fail(DocumentPart, reason);
    if (!D->Body())
        return fail(DocumentPart);
    if (StoryCharsOf(D->Body()) > MaxStoryChars)
        return fail(DocumentPart, StoryTooLongText(false));
    QByteArray bytes;
    if (!read(ContentTypesPart, bytes))
        return D->OpenFailure.isEmpty() ? fail(ContentTypesPart) : false;
    if (const QString reason = ParsePart(D->ContentTypes, bytes); !reason.isEmpty())
        return fail(ContentTypesPart, reason);
    if (D->HasPart(QString::fromLatin1(DocumentRelsPart))) {
        if (!read(DocumentRelsPart, bytes))
            return false;
        if (const QString reason = ParsePart(D->Rels, bytes); !reason.isEmpty())
            return fail(DocumentRelsPart, reason);
    } else {
        D->Rels.load_string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>",
                            XmlParseFlags);
        D->RelsChanged = true;
    }
    bytes.clear();
    // A relationship to a part the package lacks makes a report Word refuses to open.
    for (pugi::xml_node rel : D->Rels.document_element().children("Relationship")) {
        if (QString::fromUtf8(rel.attribute("TargetMode").value())
                .compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        const QString target =
            QUrl::fromPercentEncoding(QByteArray(rel.attribute("Target").value())).section(u'#', 0, 0);
        const QString part =
            target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("word/") + target);
        if (!D->HasPart(part)) {
            D->OpenFailure = QStringLiteral("в шаблоне нет части «%1», на которую он ссылается").arg(part);
            return false;
        }
    }
    // As the report writes them: a part that would come out past the limits (its text escaped
    // anew) would make a report that does not read back.
    D->DocumentSize = XmlSizeOf(D->Document);
    D->RelsSize = XmlSizeOf(D->Rels);
    D->TypesSize = XmlSizeOf(D->ContentTypes);
    for (const auto &[part, size] :
         {std::pair{DocumentPart, D->DocumentSize}, std::pair{DocumentRelsPart, D->RelsSize},
          std::pair{ContentTypesPart, D->TypesSize}})
        if (const QString over = PartOverLimitsText(part, size); !over.isEmpty()) {
            D->OpenFailure = over;
            return false;
        }
    FLoaded = true;
    Rebuild();
    return true;
}

void TWordReport::SaveAs(const QString &AFileName)
{
    if (!FLoaded)
        return;
    const QString failed = QStringLiteral("Не удалось сохранить отчет \"%1\"").arg(AFileName);
    // What the report was given is held to the limits as it went in; this holds its own edits too:
    // the main part is measured as it is written, once.
    const auto refuseOver = [&](const TXmlSize &ASize) {
        if (const QString over = PartOverLimitsText(DocumentPart, ASize); !over.isEmpty())
            throw EQvError(failed + QStringLiteral(": ") + over);
    };
    const qint64 nodes = XmlNodeCount(D->Document);
    refuseOver({0, nodes});
    if (FText.size() > MaxStoryChars)
        throw EQvError(failed + QStringLiteral(": часть «%1»: ").arg(QLatin1String(DocumentPart)) +
                       StoryTooLongText(false));
    // The main part goes into the package through a file: a large one is never held whole.
    QTemporaryFile document(WithDelimiter(GetPrivateTempPath()) + QStringLiteral("documentXXXXXX.xml"));
    {
        // Past the limit of a part the text is only counted.
        struct TFileWriter final : pugi::xml_writer {
            explicit TFileWriter(QFile &AFile) : File(AFile) {}
            void write(const void *AData, size_t ASize) override
            {
                Bytes += qint64(ASize);
                if (Bytes <= PartLimits().MaxBytes)
                    Ok = Ok && File.write(static_cast<const char *>(AData), qint64(ASize)) == qint64(ASize);
            }
            QFile &File;
            qint64 Bytes = 0;
            bool Ok = true;
        };
        // The system's reason (a full disk) in its own words, never the library's English.
        const auto raise = [&failed] {
            const int system = errno;
            const QString reason = system != 0 ? FileWriteErrorText(system, GetPrivateTempPath())
                                               : QStringLiteral("данные записаны не полностью");
            throw EQvFileError(failed + QStringLiteral(": ") + reason, reason);
        };
        errno = 0;
        if (!document.open())
            raise();
        TFileWriter writer(document);
        D->Document.save(writer, "", pugi::format_raw);
        D->DocumentSize = {writer.Bytes, nodes};
        refuseOver(D->DocumentSize);
        if (!writer.Ok || !document.flush())
            raise();
    }
    if (D->RelsChanged) {
        D->RelsSize = XmlSizeOf(D->Rels);
        if (const QString over = PartOverLimitsText(DocumentRelsPart, D->RelsSize); !over.isEmpty())
            throw EQvError(failed + QStringLiteral(": ") + over);
        D->SetPart(QString::fromLatin1(DocumentRelsPart), XmlBytes(D->Rels, D->RelsSize.Bytes));
    }
    if (D->UpdateFields) {
        pugi::xml_document settings;
        const QByteArray *bytes = nullptr;
        bool readable = true;
        try {
            bytes = D->Part(QString::fromLatin1(SettingsPart));
        } catch (const EQvError &) {
            readable = false; // left as it is
        }
        if (bytes && ParsePart(settings, *bytes).isEmpty()) {
            pugi::xml_node root = settings.document_element();
            if (!root.child("w:updateFields")) {
                // Word reads the settings in the schema's order and calls the file damaged otherwise.
                static const char *const after[] = {"w:hdrShapeDefaults",
                                                    "w:footnotePr",
                                                    "w:endnotePr",
                                                    "w:compat",
                                                    "w:docVars",
                                                    "w:rsids",
                                                    "m:mathPr",
                                                    "w:attachedSchema",
                                                    "w:themeFontLang",
                                                    "w:clrSchemeMapping",
                                                    "w:doNotIncludeSubdocsInStats",
                                                    "w:doNotAutoCompressPictures",
                                                    "w:forceUpgrade",
                                                    "w:captions",
                                                    "w:readModeInkLockDown",
                                                    "w:smartTagType",
                                                    "sl:schemaLibrary",
                                                    "w:shapeDefaults",
                                                    "w:doNotEmbedSmartTags",
                                                    "w:decimalSymbol",
                                                    "w:listSeparator"};
                pugi::xml_node next;
                for (pugi::xml_node c = root.first_child(); c && !next; c = c.next_sibling())
                    for (const char *name : after)
                        if (std::strcmp(c.name(), name) == 0) {
                            next = c;
                            break;
                        }
                pugi::xml_node field = next ? root.insert_child_before("w:updateFields", next)
                                            : root.append_child("w:updateFields");
                field.append_attribute("w:val") = "true";
            }
            // One element more, unless the part has no room for it.
            if (PartOverLimitsText(SettingsPart, XmlSizeOf(settings)).isEmpty())
                D->SetPart(QString::fromLatin1(SettingsPart), XmlBytes(settings));
        } else if (!bytes && readable) {
            D->SetPart(QString::fromLatin1(SettingsPart),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><w:settings "
                       "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "<w:updateFields w:val=\"true\"/></w:settings>");
            D->AddContentType(
                QStringLiteral("/word/settings.xml"),
                QStringLiteral(
                    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"));
            D->AddRelationship(QStringLiteral("rIdReportSettings"), "settings",
                               QStringLiteral("settings.xml"));
            D->SetPart(QString::fromLatin1(DocumentRelsPart), XmlBytes(D->Rels));
        }
    }
    if (D->ContentTypesChanged) {
        D->TypesSize = XmlSizeOf(D->ContentTypes);
        if (const QString over = PartOverLimitsText(ContentTypesPart, D->TypesSize); !over.isEmpty())
            throw EQvError(failed + QStringLiteral(": ") + over);
        D->SetPart(QString::fromLatin1(ContentTypesPart), XmlBytes(D->ContentTypes, D->TypesSize.Bytes));
    }

    // The previous file stays until the new package is complete.
    try {
        TZipArchive zip(AFileName, TZipArchive::TMode::Create);
        for (const TImpl::TPart &part : D->Parts) {
            if (part.Name == QLatin1String(DocumentPart))
                zip.WriteFile(part.Name, document.fileName(), 6);
            else if (part.Written)
                // zlib's usual level: a large report's file comes out a few per cent larger than at
                // the smallest, and its main part is deflated in half the time.
                zip.Write(part.Name, *part.Bytes, 6);
            else
                zip.Copy(part.Name, *part.Source, part.Entry);
        }
        zip.Commit();
    } catch (const EQvFileError &e) {
        // The archive is the report's file: its reason alone, kept for a caller naming its own.
        throw EQvFileError(failed + QStringLiteral(": ") + e.Reason(), e.Reason());
    } catch (const EQvError &e) {
        throw EQvError(failed + QStringLiteral(": ") + e.message());
    }
}

void TWordReport::Activate(const QString &AFileName)
{
    if (!FLoaded)
        return;
    SaveAs(AFileName);
    FCopy.reset();
    OpenReportFile(AFileName);
}

namespace {

void HeaderTextOf(pugi::xml_node Node, QString &Text)
{
    const TWalkLevel level;
    for (pugi::xml_node c : Node.children()) {
        if (c.type() != pugi::node_element)
            continue;
        if (IsName(c, "w:t")) {
            Text += NodeText(c);
        } else if (IsName(c, "w:tab")) {
            Text += u'\t';
        } else if (IsName(c, "w:br") || IsName(c, "w:cr")) {
            Text += u'\v';
        } else if (IsName(c, "w:p")) {
            HeaderTextOf(c, Text);
            Text += u'\r';
        } else if (IsName(c, "w:tc")) {
            HeaderTextOf(c, Text);
            if (Text.endsWith(u'\r'))
                Text.chop(1);
            Text += u'\a';
        } else if (!IsName(c, "w:drawing") && !IsName(c, "w:pict") && !IsName(c, "w:instrText") &&
                   !IsName(c, "w:delText") && !IsName(c, "w:pPr") && !IsName(c, "w:rPr") &&
                   !IsName(c, "w:object")) {
            HeaderTextOf(c, Text);
        }
    }
}

} // namespace

QString TWordReport::FirstSectionHeaderText() const
{
    if (!FLoaded)
        return QString();
    // The first section ends with the first paragraph carrying section settings, else it is the
    // body's own.
    pugi::xml_node sect = D->Body().select_node(".//w:p/w:pPr/w:sectPr").node();
    if (!sect)
        sect = D->Body().child("w:sectPr");
    const pugi::xml_node ref = sect.find_child_by_attribute("w:headerReference", "w:type", "default");
    if (!ref)
        return QString();
    const pugi::xml_node rel = D->Rels.document_element().find_child_by_attribute(
        "Relationship", "Id", ref.attribute("r:id").value());
    QString target = QString::fromUtf8(rel.attribute("Target").value());
    if (target.isEmpty())
        return QString();
    target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("word/") + target;
    const QByteArray *bytes = nullptr;
    try {
        bytes = D->Part(target);
    } catch (const EQvError &) {
        return QString(); // a header that cannot be read shows nothing
    }
    pugi::xml_document header;
    if (!bytes || !ParsePart(header, *bytes).isEmpty())
        return QString();
    QString text;
    HeaderTextOf(header.document_element(), text);
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}
