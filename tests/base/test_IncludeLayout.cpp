// The layers of the program as one table of allowed folder edges: which folders of src/ a folder
// may include, and from which Qt modules. A quoted include of another folder, or a Qt header of a
// module the folder may not use, fails the test with the include and the rule it breaks. A ui/
// folder (and every folder inside it) may include what its parent folder may, the parent itself and
// the ui/ folders of those.
#include "common/TestHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

enum TQtModules : unsigned {
    qmCore = 1,
    qmGui = 2,
    qmNetwork = 4,
    qmWidgets = 8, // QtWidgets and the widget modules (Charts, Svg, Concurrent, OpenGL ...)
};

struct TLayerRule {
    const char *Folder;
    QStringList MayInclude; // folders ("plan") or single headers ("zone/u_OvindraParams.h")
    unsigned Qt;
    const char *Why;
};

const QString kOvindraParams = QStringLiteral("zone/u_OvindraParams.h");

// From the bottom up. Keep ARCHITECTURE.md's layer table in step with this one.
const std::vector<TLayerRule> &LayerRules()
{
    static const std::vector<TLayerRule> rules = {
        {"base", {}, qmCore | qmGui | qmNetwork, "the bottom layer"},
        {"base/xml", {"base"}, qmCore, "XML values and documents, on base"},
        {"zone", {"base"}, qmCore, "a calculation engine: base, QtCore and the standard library"},
        {"flow/engine", {"base"}, qmCore, "a calculation engine: base, QtCore and the standard library"},
        {"ism/engine", {"base"}, qmCore, "a calculation engine: base, QtCore and the standard library"},
        {"plan",
         {"base", kOvindraParams},
         qmCore | qmGui,
         "the building plan: base and the engines' parameter types"},
        {"flow",
         {"base", "base/xml", "flow/engine", "plan"},
         qmCore | qmGui,
         "the flow engine's front end: plan and its engine, its results as XML"},
        {"project",
         {"base", "base/xml", "plan", "flow", kOvindraParams},
         qmCore | qmGui | qmNetwork,
         "the project and its files: plan and the flow front end"},
        {"fire",
         {"base", "base/xml", "zone", "plan", "flow", "project"},
         qmCore | qmGui | qmNetwork,
         "the zone engine's front end: project, plan and the engine"},
        {"ism",
         {"base", "base/xml", "ism/engine", "plan", "flow", "project", "fire/ChartModel.h",
          "fire/ChartUtils.h"},
         qmCore | qmGui,
         "the individual-flow front end"},
        // Its windows show charts through the zone front end's chart view as well.
        {"ism/ui",
         {"base", "base/xml", "ism/engine", "plan", "flow", "project", "fire/ChartModel.h",
          "fire/ChartUtils.h", "fire/ui/ChartView.h"},
         qmCore | qmGui,
         "the individual-flow windows"},
        {"risk",
         {"base", "base/xml", "plan", "flow", "project", "fire", "ism", kOvindraParams},
         qmCore | qmGui,
         "the assessment: what the models computed"},
        {"report",
         {"base", "base/xml", "plan", "flow", "project", "fire", "ism", "risk", kOvindraParams},
         qmCore | qmGui,
         "the reports: the assessment and the models"},
        {"draft", {"base", "base/xml", "plan", "project"}, qmCore | qmGui, "the survey draft: onto the plan"},
        {"shell",
         {"base", "base/xml", "zone", "flow/engine", "plan", "flow", "project", "fire", "ism", "risk",
          "report", "draft"},
         qmCore | qmGui | qmNetwork,
         "the commands: every subsystem"},
        {"app", {"base", "shell", "shell/ui"}, qmCore | qmGui | qmWidgets, "main()"},
    };
    return rules;
}

const TLayerRule *RuleOf(const QString &folder)
{
    for (const TLayerRule &r : LayerRules())
        if (folder == QLatin1String(r.Folder))
            return &r;
    return nullptr;
}

bool IsUi(const QString &folder)
{
    return folder == QLatin1String("ui") || folder.endsWith(QLatin1String("/ui"));
}

QString ParentOfUi(const QString &folder)
{
    return folder.left(folder.size() - 3);
}

// What a folder may include: the rule's folders and headers, and for a ui/ folder also its parent,
// and the ui/ folders of the parent's allowed folders.
struct TAllowed {
    QStringList Folders;
    QStringList Headers;
    unsigned Qt = 0;
    QString Text; // the rule as the failure shows it
};

bool Allowed(const QString &folder, TAllowed &out)
{
    const bool ui = IsUi(folder);
    const QString owner = ui ? ParentOfUi(folder) : folder;
    // A ui folder with a row of its own takes that row; else its folder's.
    const TLayerRule *rule = ui && RuleOf(folder) ? RuleOf(folder) : RuleOf(owner);
    if (!rule)
        return false;
    out = TAllowed();
    for (const QString &item : rule->MayInclude)
        (item.endsWith(QLatin1String(".h")) ? out.Headers : out.Folders) << item;
    out.Qt = rule->Qt;
    out.Text = QStringLiteral("%1 may include %2 (%3)")
                   .arg(owner,
                        rule->MayInclude.isEmpty() ? QStringLiteral("no other folder")
                                                   : rule->MayInclude.join(QStringLiteral(", ")),
                        QLatin1String(rule->Why));
    if (ui) {
        const QStringList lower = out.Folders;
        out.Folders << owner;
        for (const QString &f : lower)
            out.Folders << f + QStringLiteral("/ui");
        out.Folders << QStringLiteral("base/ui");
        out.Qt |= qmCore | qmGui | qmNetwork | qmWidgets;
        out.Text +=
            QStringLiteral("; as a ui folder also %1, the ui folders of those and Qt widgets").arg(owner);
    }
    return true;
}

struct Include {
    QString file;
    int line;
    QString name;
    bool angled;
};

QList<Include> IncludesUnder(const QString &root)
{
    QList<Include> result;
    static const QRegularExpression re(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        int n = 0;
        while (!f.atEnd()) {
            ++n;
            const auto m = re.match(QString::fromUtf8(f.readLine()));
            if (m.hasMatch())
                result.append({path, n, m.captured(2), m.captured(1) == QLatin1String("<")});
        }
    }
    return result;
}

// The Qt module of an angled include, 0 for anything that is not a Qt header.
class TQtHeaders {
public:
    TQtHeaders()
    {
        const QString coreDir = QStringLiteral(QV_QTCORE_INCLUDE_DIR);
        FRoot = QFileInfo(coreDir).absolutePath();
        for (const QString &m : QDir(FRoot).entryList({QStringLiteral("Qt*")}, QDir::Dirs))
            FModules << m;
    }
    bool Valid() const { return FModules.contains(QStringLiteral("QtCore")); }

    unsigned ModuleOf(const QString &header) const
    {
        const int slash = header.indexOf(QLatin1Char('/'));
        if (slash > 0)
            return FModules.contains(header.left(slash)) ? Bit(header.left(slash)) : 0;
        if (!header.startsWith(QLatin1Char('Q')))
            return 0;
        for (const QString &m : FModules)
            if (QFileInfo::exists(FRoot + QLatin1Char('/') + m + QLatin1Char('/') + header))
                return Bit(m);
        return 0;
    }

private:
    static unsigned Bit(const QString &module)
    {
        if (module == QLatin1String("QtCore"))
            return qmCore;
        if (module == QLatin1String("QtGui"))
            return qmGui;
        if (module == QLatin1String("QtNetwork"))
            return qmNetwork;
        return qmWidgets;
    }
    QString FRoot;
    QStringList FModules;
};

// A folder inside a ui/ folder (shell/ui/props) is part of that ui/ folder.
QString LayerFolder(const QString &folder)
{
    const qsizetype ui = folder.indexOf(QLatin1String("/ui/"));
    return ui < 0 ? folder : folder.left(ui + 3);
}

QString FolderOf(const QString &srcRoot, const QString &file)
{
    return LayerFolder(QDir(srcRoot).relativeFilePath(QFileInfo(file).absolutePath()));
}

QString ModuleName(unsigned bit)
{
    switch (bit) {
    case qmCore:
        return QStringLiteral("QtCore");
    case qmGui:
        return QStringLiteral("QtGui");
    case qmNetwork:
        return QStringLiteral("QtNetwork");
    default:
        return QStringLiteral("Qt widgets");
    }
}

// Every include of the tree that breaks the table, as "file:line: include — rule".
QStringList LayoutViolations(const QString &srcRoot)
{
    static const TQtHeaders qt;
    QStringList bad;
    if (!qt.Valid())
        return {QStringLiteral("Qt headers not found under %1").arg(QStringLiteral(QV_QTCORE_INCLUDE_DIR))};
    QHash<QString, TAllowed> cache;
    for (const Include &inc : IncludesUnder(srcRoot)) {
        const QString folder = FolderOf(srcRoot, inc.file);
        auto it = cache.find(folder);
        if (it == cache.end()) {
            TAllowed allowed;
            if (!Allowed(folder, allowed)) {
                bad << QStringLiteral("%1: the folder %2 has no row in the table of layers")
                           .arg(QDir(srcRoot).relativeFilePath(inc.file), folder);
                cache.insert(folder, TAllowed{{}, {}, ~0u, {}});
                continue;
            }
            it = cache.insert(folder, allowed);
        }
        const TAllowed &allowed = *it;
        if (allowed.Text.isEmpty())
            continue; // already reported
        const QString at =
            QStringLiteral("%1:%2:").arg(QDir(srcRoot).relativeFilePath(inc.file)).arg(inc.line);
        // An angled include of a project folder ("<plan/u_GraphicXQ.h>") compiles through the
        // same include root as a quoted one, so it is held to the same table.
        const int firstSlash = inc.name.indexOf(QLatin1Char('/'));
        const bool projectHeader =
            firstSlash > 0 && QFileInfo(srcRoot + QLatin1Char('/') + inc.name.left(firstSlash)).isDir();
        if (inc.angled && !projectHeader) {
            const unsigned module = qt.ModuleOf(inc.name);
            if (module != 0 && !(allowed.Qt & module))
                bad << QStringLiteral("%1 <%2> is %3 — %4")
                           .arg(at, inc.name, ModuleName(module), allowed.Text);
            continue;
        }
        const int slash = inc.name.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            continue; // a file of the same folder
        const QString target = LayerFolder(inc.name.left(slash));
        if (target == folder || allowed.Folders.contains(target) || allowed.Headers.contains(inc.name))
            continue;
        bad << QStringLiteral("%1 \"%2\" — %3").arg(at, inc.name, allowed.Text);
    }
    return bad;
}

} // namespace

TEST(IncludeLayout, EveryIncludeFollowsTheTableOfLayers)
{
    const QStringList bad = LayoutViolations(SourceRootPath() + QStringLiteral("/src"));
    EXPECT_TRUE(bad.isEmpty()) << bad.join(QLatin1Char('\n')).toStdString();
}

TEST(IncludeLayout, ATreeThatBreaksTheTableIsNamed)
{
    // A small tree with one violation of each kind: an engine reaching the plan, a plan file
    // using widgets, and a folder the table does not know.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString &path, const QByteArray &text) {
        QDir().mkpath(QFileInfo(dir.filePath(path)).absolutePath());
        QFile f(dir.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("zone/a.cpp"),
          "#include \"zone/a.h\"\n#include \"base/b.h\"\n#include \"plan/p.h\"\n");
    write(QStringLiteral("plan/p.cpp"), "#include <QString>\n#include <QImage>\n#include <QWidget>\n");
    write(QStringLiteral("plan/ui/w.cpp"),
          "#include <QWidget>\n#include \"plan/p.h\"\n#include \"base/ui/d.h\"\n");
    write(QStringLiteral("nowhere/n.cpp"), "#include <QString>\n");
    // Angled brackets do not hide a project header from the table.
    write(QStringLiteral("plan/q.cpp"), "#include <base/b.h>\n#include <project/u.h>\n");
    write(QStringLiteral("project/u.h"), "#pragma once\n");
    QStringList bad = LayoutViolations(dir.path());
    bad.sort();
    ASSERT_EQ(bad.size(), 4) << bad.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(bad[0].contains(QLatin1String("nowhere/n.cpp: the folder nowhere has no row")));
    EXPECT_TRUE(
        bad[1].startsWith(QStringLiteral("plan/p.cpp:3: <QWidget> is Qt widgets — plan may include base")));
    EXPECT_TRUE(bad[2].startsWith(QStringLiteral("plan/q.cpp:2: \"project/u.h\" — plan may include base")))
        << bad[2].toStdString();
    EXPECT_TRUE(bad[3].startsWith(QStringLiteral("zone/a.cpp:3: \"plan/p.h\" — zone may include base")))
        << bad[3].toStdString();
}
