#pragma once
// Where a word processor drew a table's borders: the pages of a PDF rendered by pdftoppm, and the
// vertical rules on them, so that a test can tell whether a table's border passes the page's right
// margin (its words may all lie within it while the border does not).
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

inline bool PdfToPpmMissing()
{
    return QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// One page: its width and the x (points) of every vertical rule at least AMinLength points long.
struct TPdfPageRules {
    double Width = 0; // points
    std::vector<double> Rules;
};

// The pages of APdf, rendered at 144 dots an inch (half a point a dot); empty, with a failure,
// when pdftoppm gives nothing.
inline std::vector<TPdfPageRules> PdfVerticalRules(const QString &APdf, double AMinLength = 17)
{
    std::vector<TPdfPageRules> pages;
    QTemporaryDir dir;
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")),
                  {QStringLiteral("-r"), QStringLiteral("144"), QStringLiteral("-gray"), APdf,
                   dir.filePath(QStringLiteral("page"))});
    if (!process.waitForFinished(120000)) {
        ADD_FAILURE() << "pdftoppm did not finish";
        return pages;
    }
    constexpr double PointsPerDot = 0.5;
    const int minDots = int(AMinLength / PointsPerDot);
    // pdftoppm numbers the pages with as many digits as the last one needs: the names sort in order.
    for (const QString &name :
         QDir(dir.path()).entryList({QStringLiteral("page*.pgm")}, QDir::Files, QDir::Name)) {
        const QImage image(dir.filePath(name));
        if (image.isNull()) {
            ADD_FAILURE() << "unreadable page " << name.toStdString();
            continue;
        }
        const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        TPdfPageRules page;
        page.Width = gray.width() * PointsPerDot;
        for (int x = 0; x < gray.width(); ++x) {
            int run = 0;
            for (int y = 0; y < gray.height() && run < minDots; ++y)
                run = gray.constScanLine(y)[x] < 128 ? run + 1 : 0;
            if (run >= minDots)
                page.Rules.push_back(x * PointsPerDot);
        }
        pages.push_back(page);
    }
    if (pages.empty())
        ADD_FAILURE() << "no pages rendered from " << APdf.toStdString();
    return pages;
}

// The rules drawn past the page's right margin (in twips) by more than a point, as "page N: rule
// at x of w". (A table may hang into the left margin by its cells' gap, to set its text at it.)
inline QStringList PdfRulesPastRightMargin(const std::vector<TPdfPageRules> &APages, int ARightTwips)
{
    QStringList past;
    for (size_t p = 0; p < APages.size(); ++p)
        for (const double x : APages[p].Rules)
            if (x > APages[p].Width - ARightTwips / 20.0 + 1)
                past << QStringLiteral("page %1: rule at %2 of %3").arg(p + 1).arg(x).arg(APages[p].Width);
    return past;
}
