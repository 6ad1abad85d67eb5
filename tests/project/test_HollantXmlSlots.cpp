// The flow slot counts of the network in the project description. Reading used to allocate every
// node's slots at once, so 40 nodes of 100,000 slots in a small "fireModel.xml" took some 400 MB.
// The counts are now kept without allocation, and a count no calculation could make refuses the
// description.
#include "base/u_Errors.h"
#include "base/u_YV_DrawingSets.h"
#include "base/xml/u_XmlDocument.h"
#include "common/TestHelpers.h"
#include "plan/u_YV_Hollant.h"
#include "project/u_FireModelXml.h"
#include "project/u_FireModel_Scenario.h"
#include "project/u_HollantXml.h"
#include "project/u_UnionModel.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A "Hollant" element of ANodes entrances, each asking for ASlots flow slots.
QByteArray SlotHungryNetwork(int ANodes, const QByteArray &ASlots)
{
    QByteArray text = "<Hollant><Nodes>";
    for (int i = 1; i <= ANodes; ++i)
        text += "<Node _type=\"1\" H=\"10\" Size=\"" + ASlots + "\" PosX=\"" + QByteArray::number(10 * i) +
                "\" PosY=\"10\"/>";
    return text + "</Nodes></Hollant>";
}

void ExpectCountsWithoutRecords(const THollant &ANet, int ANodes, int ACount)
{
    ASSERT_EQ(ANet.GetNodeSize(), ANodes);
    for (int i = 1; i <= ANodes; ++i) {
        EXPECT_EQ(ANet.Node[i].Size, ACount) << i;
        EXPECT_EQ(ANet.Node[i].FlowCount(), 0) << i;
        EXPECT_EQ(ANet.Node[i].Params.size(), 1u) << i;
        EXPECT_EQ(ANet.Node[i].ParamFlags.size(), 1u) << i;
    }
}

} // namespace

TEST(HollantXml, FlowSlotCountsAreKeptWithoutAllocationAndImpossibleOnesRefused)
{
    const QByteArray beyond = QByteArray::number(TNode::MaxFlowSlots + 1);
    const struct {
        QByteArray Slots;
        int Kept; // -1: refused
    } cases[] = {
        {"100000", 100000}, {QByteArray::number(TNode::MaxFlowSlots), TNode::MaxFlowSlots},
        {"-5", 0},          {"много", 0},
        {beyond, -1},       {"99999999999", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Slots.toStdString());
        pugi::xml_document doc;
        XmlParseDocument(doc, "<M>" + SlotHungryNetwork(40, c.Slots) + "</M>");
        TYV_DrawingSets sets;
        THollant net(&sets, nullptr);
        TXmlReadContext context;
        if (c.Kept < 0) {
            try {
                LoadHollantXml(&net, doc.document_element(), context);
                ADD_FAILURE() << "read";
            } catch (const EQvError &error) {
                EXPECT_EQ(error.message(),
                          QStringLiteral("Сеть путей эвакуации в описании проекта повреждена: неверное "
                                         "число потоков узла 1 (%1)")
                              .arg(QString::fromUtf8(c.Slots)));
            }
            continue;
        }
        LoadHollantXml(&net, doc.document_element(), context);
        ExpectCountsWithoutRecords(net, 40, c.Kept);

        // Written back as it came.
        pugi::xml_document out;
        SaveHollantXml(&net, out.append_child("M"));
        EXPECT_EQ(
            out.document_element().child("Hollant").child("Nodes").first_child().attribute("Size").as_llong(),
            c.Kept);
    }
}

TEST(HollantXml, ASlotHungryProjectDescriptionOpensWithoutFlowRecords)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("fireModel.xml"));
    WriteTestFile(name, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FMScenario><FireModel>" +
                            SlotHungryNetwork(40, "100000") + "</FireModel></FMScenario>\n");
    TFMScenario project(nullptr, dir.path());
    LoadFMScenarioXml(&project, name);
    TFireModel *model = project.GetModel(-1);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->HollantNil());
    ExpectCountsWithoutRecords(*model->Hollant(), 40, 100000);
}
