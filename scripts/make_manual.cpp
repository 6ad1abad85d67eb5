// Turns the user's manual from its Markdown text into the PDF file the Help command opens.
//
//     make_manual <manual.md> <out.pdf>
//
// The PDF is written beside its final name and renamed over it only when complete, so a broken
// run never leaves half a manual behind.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

namespace {

// The manual is a few pages of text; anything larger is not the file meant.
constexpr qint64 MaxManualBytes = 4 * 1024 * 1024;

int Fail(const QString &AText)
{
    std::fprintf(stderr, "make_manual: %s\n", qPrintable(AText));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: make_manual <manual.md> <out.pdf>"));
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1").arg(args[1]));
    if (source.size() > MaxManualBytes)
        return Fail(QStringLiteral("%1 is larger than %2 bytes").arg(args[1]).arg(MaxManualBytes));
    const QString text = QString::fromUtf8(source.read(MaxManualBytes));
    if (text.trimmed().isEmpty())
        return Fail(QStringLiteral("%1 is empty").arg(args[1]));

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    document.setMarkdown(text);

    QSaveFile out(args[2]);
    if (!out.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("cannot write %1").arg(args[2]));
    {
        QPdfWriter writer(&out);
        writer.setTitle(QStringLiteral("Руководство пользователя"));
        writer.setCreator(QStringLiteral("Quorvantile"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
        document.print(&writer);
    }
    if (!out.commit())
        return Fail(QStringLiteral("cannot write %1").arg(args[2]));
    return 0;
}
