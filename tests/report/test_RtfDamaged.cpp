// Damaged RTF: every fixture cut short at many places and mutated at random (a fixed seed) is
// either refused with a Russian message or read into a model that writes back to itself,
// converts to well-formed WordprocessingML and survives the editor's QTextDocument unchanged.
#include "report/RichTextDocx.h"
#include "report/RichTextQt.h"
#include "report/RtfReader.h"

#include "RichTestCompare.h"
#include "RichTestFixtures.h"
#include "base/u_Errors.h"
#include "common/TestHelpers.h"

#include <QTextDocument>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <random>

using namespace rich;

namespace {

std::vector<std::pair<std::string, QByteArray>> DamageFixtures()
{
    std::vector<std::pair<std::string, QByteArray>> fixtures;
    fixtures.emplace_back("builder", richfix::BuilderRtf(richfix::PngPicture(6, 4)));
    for (const char *name : {"word_cyr.rtf", "word_table.rtf", "word_fields.rtf"})
        fixtures.emplace_back(name, richfix::SampleRtf(TestDataPath(QString::fromLatin1(name))));
    return fixtures;
}

// What must hold for any input; WithEditor also takes the document through the editor.
void CheckDamaged(const QByteArray &Rtf, const std::string &What, bool WithEditor)
{
    TDocument doc;
    try {
        doc = ReadRtf(Rtf);
    } catch (const EQvError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ошибка чтения RTF: ")))
            << What << ": " << e.what();
        return;
    }
    SCOPED_TRACE(What);
    richfix::ExpectRtfRoundTrip(doc);
    const QByteArray xml = richfix::DocxDocumentXml(ToWordprocessingML(doc));
    pugi::xml_document parsed;
    EXPECT_TRUE(parsed.load_buffer(xml.constData(), size_t(xml.size()))) << xml.left(500).toStdString();
    if (WithEditor) {
        QTextDocument qt;
        ToTextDocument(doc, qt);
        EXPECT_EQ(richfix::FirstDifference(doc, FromTextDocument(qt)).toStdString(), "");
    }
}

TEST(RtfDamaged, CutShort)
{
    for (const auto &[name, rtf] : DamageFixtures()) {
        const qsizetype step = std::max<qsizetype>(1, rtf.size() / 150);
        for (qsizetype cut = 0; cut < rtf.size(); cut += step)
            CheckDamaged(rtf.left(cut), name + " cut at " + std::to_string(cut), cut % (step * 10) == 0);
        if (HasFailure())
            return; // one broken fixture says enough
    }
}

TEST(RtfDamaged, Mutated)
{
    // QV_DAMAGE_SEED tries other damage than the fixed one.
    std::mt19937 random(
        qEnvironmentVariableIsSet("QV_DAMAGE_SEED") ? qEnvironmentVariableIntValue("QV_DAMAGE_SEED") : 55);
    const char pieces[][12] = {"{",     "}", "\\",         "\\'", "\\u",    "\\bin",   "\\par",   "\\cell",
                               "\\row", "-", "9999999999", "\\*", "\\pict", "\\field", "\\trowd", "\\cellx"};
    for (const auto &[name, rtf] : DamageFixtures()) {
        for (int round = 0; round < 300; ++round) {
            QByteArray damaged = rtf;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits && !damaged.isEmpty(); ++e) {
                const qsizetype at = qsizetype(random() % quint32(damaged.size()));
                switch (random() % 3) {
                case 0:
                    damaged[at] = char(random() % 256);
                    break;
                case 1:
                    damaged.insert(at, pieces[random() % std::size(pieces)]);
                    break;
                default:
                    damaged.remove(at, qsizetype(random() % 40));
                }
            }
            CheckDamaged(damaged, name + " round " + std::to_string(round), round % 5 == 0);
        }
        if (HasFailure())
            return;
    }
}

} // namespace
