// XML assertions for tests, built on libxml2 directly (never on the library's own helpers).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace sorvalen::test {

// The path "A/B/C" (local names, any namespace): A anywhere in the document, then child steps,
// //*[local-name()='A']/*[local-name()='B']/... . Succeeds when the first match's text content
// equals text. A step may carry an XPath predicate: "PmtInf[2]", "InstdAmt[@Ccy='EUR']".
::testing::AssertionResult HasText(const std::string& xml, const std::string& path,
                                   const std::string& text);
// Number of elements the same query selects (0 when the XML does not parse).
int CountAt(const std::string& xml, const std::string& path);
// Validates the XML text against the schema file; success, or failure with libxml2's messages.
::testing::AssertionResult ValidatesAgainst(const std::string& xml, const std::string& xsd_path);

}  // namespace sorvalen::test
