// The flow XML report as the assessment reads it: the parsed document's calculation-point items
// and person total. Values out of range or of the wrong kind give defaults, never a fault.
#include "FuzzCommon.h"

#include "base/xml/u_XmlDocument.h"
#include "flow/u_YV_ReportXml.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qvfuzz::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray data(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    qvfuzz::Read([&] {
        pugi::xml_document doc;
        XmlParseDocument(doc, data);
        const TFlowXmlReport report = ReadFlowXmlReport(doc.document_element());
        // What was read is stable: reading the same tree again gives the same answer.
        if (!(ReadFlowXmlReport(doc.document_element()) == report))
            qvfuzz::Finding("unstable read", QString::number(report.Items.size()));
    });
    return 0;
}
