#include "report/u_LibreOffice.h"

#include "base/ZipArchive.h"
#include "base/u_Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <pugixml.hpp>
#include <sstream>

#include <algorithm>
#include <climits>
#include <memory>

namespace {

// The Basic module LibreOffice runs over the report: it lays the document out, updates its
// contents index and writes the index's lines ("heading<tab>page") into a file.
const char *const ContentsMacro = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="QvContents" script:language="StarBasic">
Sub Pages(ADoc As String, AOut As String)
  Dim args(0) As New com.sun.star.beans.PropertyValue
  args(0).Name = "Hidden"
  args(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(ADoc), "_blank", 0, args())
  idx = doc.getDocumentIndexes()
  s = ""
  If idx.getCount() &gt; 0 Then
    idx.getByIndex(0).update()
    s = idx.getByIndex(0).getAnchor().getString()
  End If
  n = FreeFile
  Open AOut For Output As #n
  Print #n, s
  Close #n
  doc.close(True)
End Sub
</script:module>
)";

const char *const ContentsLibrary = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
%1 <library:element library:name="QvContents"/>
</library:library>
)";

// The settings of a new private profile: the last version LibreOffice ran as, one no release reaches.
const char *const ProfileRegistry = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Product"><prop oor:name="ooSetupLastVersion" oor:op="fuse"><value>99.9</value></prop></item>
</oor:items>
)";

// LibreOffice's own contents of the document after its layout: the lines "heading<tab>page" of the
// first index, empty when LibreOffice is missing, fails or runs out of time.
QStringList LibreOfficeContents(const QString &AProgram, const QString &AFileName, int ASeconds)
{
    if (AProgram.isEmpty() || !QFileInfo(AProgram).isExecutable())
        return {};
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QDeadlineTimer deadline(qint64(ASeconds) * 1000);
    const QString profile = dir.filePath(QStringLiteral("profile"));
    if (!SeedLibreOfficeProfile(profile))
        return {};
    // The first start makes the rest of the profile; the module is added to its library afterwards.
    if (!RunLibreOffice(AProgram, profile, {QStringLiteral("--terminate_after_init")}, deadline))
        return {};
    const QString library = profile + QStringLiteral("/user/basic/Standard/");
    const bool hasModule1 = QFileInfo::exists(library + QStringLiteral("Module1.xba"));
    QFile module(library + QStringLiteral("QvContents.xba"));
    QFile index(library + QStringLiteral("script.xlb"));
    if (!module.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly))
        return {};
    module.write(ContentsMacro);
    index.write(
        QString::fromLatin1(ContentsLibrary)
            .arg(hasModule1 ? QStringLiteral(" <library:element library:name=\"Module1\"/>\n") : QString())
            .toUtf8());
    module.close();
    index.close();
    // A copy, so that LibreOffice's lock file never lands beside the user's report.
    const QString copy = dir.filePath(QStringLiteral("report.docx"));
    const QString out = dir.filePath(QStringLiteral("contents.txt"));
    if (!QFile::copy(AFileName, copy))
        return {};
    const QString call = QStringLiteral("macro:///Standard.QvContents.Pages(\"%1\",\"%2\")").arg(copy, out);
    if (!RunLibreOffice(AProgram, profile, {call}, deadline))
        return {};
    QFile text(out);
    if (!text.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QString &line :
         QString::fromUtf8(text.readAll()).split(QRegularExpression(QStringLiteral("[\r\n]+"))))
        if (line.contains(u'\t'))
            lines << line;
    return lines;
}

// The text of a contents entry: the text runs before the tab that leads to its page reference (the
// run holding the reference's instruction), back to the start of the paragraph or to the field mark
// of the contents themselves that opens the first entry.
QString ContentsEntryText(pugi::xml_node AInstrRun)
{
    pugi::xml_node begin = AInstrRun.previous_sibling("w:r");
    QString text;
    for (pugi::xml_node r = begin ? begin.previous_sibling("w:r") : begin; r; r = r.previous_sibling("w:r")) {
        if (r.child("w:fldChar"))
            break;
        text.prepend(QString::fromUtf8(r.child("w:t").text().get()));
    }
    return text.simplified();
}

// The contents' page references (to the bookmarks "_TocQv<n>" the contents were filled with) show
// the pages of the lines whose heading they name, taken in order; the number of references filled.
// The report changes only when it was written whole with them.
int SetContentsPages(const QString &AFileName, const QStringList &ALines)
{
    QString reason;
    const std::unique_ptr<TZipArchive> zip =
        TZipArchive::TryOpen(AFileName, TZipArchive::TMode::Update, reason);
    if (!zip)
        return 0;
    const QString part = QStringLiteral("word/document.xml");
    QByteArray xml;
    try {
        if (zip->Contains(part))
            xml = zip->Read(part);
    } catch (const EQvError &) {
        return 0;
    }
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.constData(), size_t(xml.size()), pugi::parse_default | pugi::parse_ws_pcdata))
        return 0;
    static const QRegularExpression ref(QStringLiteral("^\\s*PAGEREF\\s+_TocQv\\d+"));
    int filled = 0;
    int next = 0; // the first line not used yet
    for (pugi::xpath_node x : doc.select_nodes("//w:instrText")) {
        if (!ref.match(QString::fromUtf8(x.node().text().get())).hasMatch())
            continue;
        pugi::xml_node run = x.node().parent();
        const QString entry = ContentsEntryText(run);
        int found = -1;
        for (int i = next; i < ALines.size() && found < 0; ++i)
            if (ALines[i].section(u'\t', 0, -2).simplified() == entry)
                found = i;
        if (found < 0)
            continue;
        next = found + 1;
        const QString page = ALines[found].section(u'\t', -1).trimmed();
        pugi::xml_node separate = run.next_sibling("w:r");
        if (!separate ||
            QByteArray(separate.child("w:fldChar").attribute("w:fldCharType").value()) != "separate" ||
            page.isEmpty())
            continue;
        while (pugi::xml_node old = separate.next_sibling("w:r")) {
            if (old.child("w:fldChar"))
                break;
            old.parent().remove_child(old);
        }
        pugi::xml_node t = separate.parent().insert_child_after("w:r", separate).append_child("w:t");
        t.text().set(page.toUtf8().constData());
        ++filled;
    }
    if (filled == 0)
        return 0;
    std::ostringstream stream;
    doc.save(stream, "", pugi::format_raw);
    try {
        zip->Write(QStringLiteral("word/document.xml"), QByteArray::fromStdString(stream.str()));
        zip->Commit();
    } catch (const EQvError &) {
        return 0;
    }
    return filled;
}

} // namespace

QString FindLibreOffice()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (!found.isEmpty())
        return found;
    const QString debian = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return QFileInfo(debian).isExecutable() ? debian : QString();
}

bool SeedLibreOfficeProfile(const QString &AFolder)
{
    if (!QDir().mkpath(AFolder + QStringLiteral("/user")))
        return false;
    QFile registry(AFolder + QStringLiteral("/user/registrymodifications.xcu"));
    if (!registry.open(QIODevice::WriteOnly))
        return false;
    const qint64 size = qint64(qstrlen(ProfileRegistry));
    return registry.write(ProfileRegistry, size) == size;
}

QString LibreOfficeProfileArgument(const QString &AFolder)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(AFolder).toString();
}

bool RunLibreOffice(const QString &AProgram, const QString &AProfile, const QStringList &AArguments,
                    const QDeadlineTimer &ADeadline)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(AProgram, QStringList{LibreOfficeProfileArgument(AProfile), QStringLiteral("--headless"),
                                        QStringLiteral("--norestore"), QStringLiteral("--nologo")} +
                                AArguments);
    if (!process.waitForStarted(int(std::clamp<qint64>(ADeadline.remainingTime(), 0, 30000))))
        return false;
    if (!process.waitForFinished(int(std::clamp<qint64>(ADeadline.remainingTime(), 0, INT_MAX)))) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

int PaginateContentsWithLibreOffice(const QString &AProgram, const QString &AFileName, int ASeconds)
{
    const QStringList lines = LibreOfficeContents(AProgram, AFileName, ASeconds);
    if (lines.isEmpty())
        return 0;
    return SetContentsPages(AFileName, lines);
}
