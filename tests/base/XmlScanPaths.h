#pragma once
// The measuring pass of XML documents runs with the processor's wider instructions where it has
// them, else with the baseline ones: tests of what it measures run both (where the processor has
// only the baseline, both runs take it).
#include "base/xml/u_XmlDocument.h"

#include <gtest/gtest.h>

// Keeps the pass to the baseline instructions (AWide false) or lets it take the wider ones while it
// lives, and names the choice in the failures of the test.
class TXmlScanPath {
public:
    explicit TXmlScanPath(bool AWide)
        : FWas(XmlAllowWideScan(AWide)), FTrace(__FILE__, __LINE__, AWide ? "wide scan" : "baseline scan")
    {
    }
    ~TXmlScanPath() { XmlAllowWideScan(FWas); }
    TXmlScanPath(const TXmlScanPath &) = delete;
    TXmlScanPath &operator=(const TXmlScanPath &) = delete;

private:
    bool FWas;
    testing::ScopedTrace FTrace;
};

inline constexpr bool XmlScanPaths[] = {true, false};
