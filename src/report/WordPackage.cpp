// The report's package: the template copied and read as a ZIP archive, its main part, relationships and
// content types as XML, every other part kept as bytes and written back as it was.
#include "report/WordRtfImpl.h"

#include "base/FileUtils.h"
#include "base/ZipArchive.h"
#include "base/u_Errors.h"
#include "base/u_GlobalState.h"
#include "base/u_ReportOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

#include <cstring>
#include <utility>

using namespace wordml;

namespace wordml {

QByteArray XmlBytes(const pugi::xml_document &Doc)
{
    // Straight into the bytes: a report's main part is megabytes, and a string stream in between
    // copied it twice.
    struct TWriter final : pugi::xml_writer {
        QByteArray Bytes;
        void write(const void *AData, size_t ASize) override
        {
            Bytes.append(static_cast<const char *>(AData), qsizetype(ASize));
        }
    } writer;
    Doc.save(writer, "", pugi::format_raw);
    return std::move(writer.Bytes);
}

} // namespace wordml

QByteArray *TWordReport::TImpl::Part(const QString &Name)
{
    for (auto &p : Parts)
        if (p.first == Name)
            return &p.second;
    return nullptr;
}

void TWordReport::TImpl::SetPart(const QString &Name, const QByteArray &Bytes)
{
    if (QByteArray *p = Part(Name))
        *p = Bytes;
    else
        Parts.emplace_back(Name, Bytes);
}

// A relationship of the main document part; Type is the last word of the relationship's URI.
void TWordReport::TImpl::AddRelationship(const QString &Id, const char *Type, const QString &Target)
{
    pugi::xml_node rel = Rels.document_element().append_child("Relationship");
    rel.append_attribute("Id") = Id.toUtf8().constData();
    rel.append_attribute("Type") =
        (QByteArrayLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/") + Type)
            .constData();
    rel.append_attribute("Target") = Target.toUtf8().constData();
    RelsChanged = true;
}

void TWordReport::TImpl::AddContentType(const QString &PartName, const QString &ContentType)
{
    pugi::xml_node o = ContentTypes.document_element().append_child("Override");
    o.append_attribute("PartName") = PartName.toUtf8().constData();
    o.append_attribute("ContentType") = ContentType.toUtf8().constData();
    ContentTypesChanged = true;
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
    if (!QFileInfo(ATmpFileName).isFile()) {
        r->FError = failed;
        return r;
    }
    // The copy is made only of a file the package reader would take.
    QByteArray bytes;
    if (const QString reason = ReadFileWithin(ATmpFileName, PackageMaxFileBytes, bytes); !reason.isEmpty()) {
        r->FError = failed + QStringLiteral(": ") + reason;
        return r;
    }
    r->FCopy = std::make_unique<QTemporaryFile>(WithDelimiter(GetPrivateTempPath()) +
                                                QStringLiteral("tmpXXXXXX.docx"));
    if (!r->FCopy->open())
        throw EQvError(
            QStringLiteral("Не удалось создать временный файл отчета: %1").arg(r->FCopy->errorString()));
    if (r->FCopy->write(bytes) != bytes.size() || !r->FCopy->flush())
        throw EQvError(
            QStringLiteral("Не удалось скопировать шаблон отчета: %1").arg(r->FCopy->errorString()));
    r->FCopy->close();
    if (!r->Open(r->FCopy->fileName()))
        r->FError =
            failed + (r->D->OpenFailure.isEmpty() ? QString() : QStringLiteral(": ") + r->D->OpenFailure);
    r->FFilePath = WithDelimiter(QFileInfo(ATmpFileName).absolutePath());
    return r;
}

namespace {

// A part the report parses as XML.
bool IsMarkupPart(const QString &AName)
{
    return AName.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) ||
           AName.endsWith(QStringLiteral(".rels"), Qt::CaseInsensitive);
}

} // namespace

// Every file entry of a ZIP package, in order. False when it is no readable archive or unpacks to
// more than a file of its size may.
bool wordml::ReadPackageParts(const QString &AFileName, std::vector<std::pair<QString, QByteArray>> &AParts,
                              QString *AReason)
{
    QString reason;
    if (const qint64 size = QFileInfo(AFileName).size(); size > PackageMaxFileBytes)
        reason = FileTooLargeText(size, PackageMaxFileBytes);
    std::unique_ptr<TZipArchive> zip;
    if (reason.isEmpty())
        zip = TZipArchive::TryOpen(AFileName, TZipArchive::TMode::Read, reason);
    if (zip) {
        try {
            const std::vector<TZipEntry> entries = zip->Entries();
            // A markup part over its limit is refused before it is unpacked (one that lies about
            // its size is held by the archive's own budget and then by its parser's limits).
            for (const TZipEntry &entry : entries)
                if (!entry.IsDir && IsMarkupPart(entry.Name) && entry.Size > PartLimits().MaxBytes)
                    throw EQvError(QStringLiteral("часть «%1»: %2")
                                       .arg(entry.Name, FileTooLargeText(entry.Size, PartLimits().MaxBytes)));
            for (const TZipEntry &entry : entries)
                if (!entry.IsDir)
                    AParts.emplace_back(entry.Name, zip->Read(entry));
            return true;
        } catch (const EQvError &e) {
            reason = e.message();
        }
    }
    if (AReason != nullptr)
        *AReason = reason;
    return false;
}

bool TWordReport::Open(const QString &AFileName)
{
    FLoaded = false;
    D->OpenFailure.clear();
    if (!ReadPackageParts(AFileName, D->Parts, &D->OpenFailure))
        return false;
    const QByteArray *doc = D->Part(QString::fromLatin1(DocumentPart));
    const QByteArray *types = D->Part(QString::fromLatin1(ContentTypesPart));
    const auto fail = [&](const char *APart, const QString &AReason = QString()) {
        D->OpenFailure =
            AReason.isEmpty()
                ? QStringLiteral("часть «%1» отсутствует или повреждена").arg(QLatin1String(APart))
                : QStringLiteral("часть «%1» не прочитана: %2").arg(QLatin1String(APart), AReason);
        return false;
    };
    if (!doc)
        return fail(DocumentPart);
    if (const QString reason = ParsePart(D->Document, *doc); !reason.isEmpty())
        return fail(DocumentPart, reason);
    if (!D->Body())
        return fail(DocumentPart);
    if (!types)
        return fail(ContentTypesPart);
    if (const QString reason = ParsePart(D->ContentTypes, *types); !reason.isEmpty())
        return fail(ContentTypesPart, reason);
    if (const QByteArray *rels = D->Part(QString::fromLatin1(DocumentRelsPart))) {
        if (const QString reason = ParsePart(D->Rels, *rels); !reason.isEmpty())
            return fail(DocumentRelsPart, reason);
    } else {
        D->Rels.load_string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><Relationships "
                            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>",
                            XmlParseFlags);
        D->RelsChanged = true;
    }
    // A relationship to a part the package lacks makes a report Word refuses to open.
    for (pugi::xml_node rel : D->Rels.document_element().children("Relationship")) {
        if (QString::fromUtf8(rel.attribute("TargetMode").value())
                .compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        const QString target =
            QUrl::fromPercentEncoding(QByteArray(rel.attribute("Target").value())).section(u'#', 0, 0);
        const QString part =
            target.startsWith(u'/') ? target.mid(1) : QDir::cleanPath(QStringLiteral("word/") + target);
        if (!D->Part(part)) {
            D->OpenFailure = QStringLiteral("в шаблоне нет части «%1», на которую он ссылается").arg(part);
            return false;
        }
    }
    FLoaded = true;
    Rebuild();
    return true;
}

void TWordReport::SaveAs(const QString &AFileName)
{
    if (!FLoaded)
        return;
    D->SetPart(QString::fromLatin1(DocumentPart), XmlBytes(D->Document));
    if (D->RelsChanged)
        D->SetPart(QString::fromLatin1(DocumentRelsPart), XmlBytes(D->Rels));
    if (D->UpdateFields) {
        pugi::xml_document settings;
        const QByteArray *bytes = D->Part(QString::fromLatin1(SettingsPart));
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
            D->SetPart(QString::fromLatin1(SettingsPart), XmlBytes(settings));
        } else if (!bytes) {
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
    if (D->ContentTypesChanged)
        D->SetPart(QString::fromLatin1(ContentTypesPart), XmlBytes(D->ContentTypes));

    // The previous file stays until the new package is complete.
    try {
        TZipArchive zip(AFileName, TZipArchive::TMode::Create);
        // zlib's usual level: a large report's file comes out a few per cent larger than at the
        // smallest, and its main part is deflated in half the time.
        for (const auto &part : D->Parts)
            zip.Write(part.first, part.second, 6);
        zip.Commit();
    } catch (const EQvError &) {
        throw EQvError(QStringLiteral("Не удалось сохранить отчет \"%1\"").arg(AFileName));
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
    const QByteArray *bytes = D->Part(target);
    pugi::xml_document header;
    if (!bytes || !ParsePart(header, *bytes).isEmpty())
        return QString();
    QString text;
    HeaderTextOf(header.document_element(), text);
    if (text.endsWith(u'\r'))
        text.chop(1);
    return text;
}
