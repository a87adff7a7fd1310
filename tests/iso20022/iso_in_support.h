// Helpers for the ISO 20022 reader tests: reading a text through a reader, a namespace-prefixed
// copy of a document, and small builders for camt.054 notifications.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "iso20022/in/readers.h"
#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen::test {

// The same document with every element in the prefix "p:" and the default namespace declared for
// that prefix instead (xmlns="u" becomes xmlns:p="u"). A document without a default namespace
// gets one, so that the prefix is bound.
inline std::string WithNamespacePrefix(const std::string& xml) {
  static const std::regex kDefaultNs(R"re(xmlns="([^"]*)")re");
  static const std::regex kTag(R"re(<(/?)([A-Za-z_][A-Za-z0-9_.\-]*)([\s/>]))re");
  std::string out = std::regex_replace(xml, kTag, "<$1p:$2$3");
  if (std::regex_search(out, kDefaultNs))
    return std::regex_replace(out, kDefaultNs, R"(xmlns:p="$1")");
  const auto root = out.find("<p:Document");
  if (root != std::string::npos) out.insert(root + 11, R"( xmlns:p="urn:test")");
  return out;
}

// Switches the calling thread to a locale whose decimal separator is a comma, when one is
// installed; restores the previous locale at the end.
class CommaLocale {
 public:
  CommaLocale() {
    for (const char* name : {"nb_NO.UTF-8", "nb_NO.utf8", "de_DE.UTF-8", "de_DE.utf8"}) {
      loc_ = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
      if (loc_) break;
    }
    if (loc_) old_ = uselocale(loc_);
  }
  ~CommaLocale() {
    if (loc_) {
      uselocale(old_);
      freelocale(loc_);
    }
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;
  bool ok() const { return loc_ != nullptr; }

 private:
  locale_t loc_ = nullptr;
  locale_t old_ = nullptr;
};

template <class Reader>
std::optional<Collection<Payment>> ReadText(Reader& reader, const std::string& xml) {
  return reader.EnumPaymentsSB(StringBuffer(xml));
}

// A camt.054.001.02 document around the given notifications.
inline std::string Camt054(const std::string& notifications) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.054.001.02"><BkToCstmrDbtCdtNtfctn>
<GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-03-15T10:00:00</CreDtTm></GrpHdr>)" +
         notifications + "</BkToCstmrDbtCdtNtfctn></Document>";
}

// A notification for account 86011117947 (owner 999888777) around the given entries.
inline std::string Ntfctn(const std::string& entries,
                          const std::string& account = "<Othr><Id>86011117947</Id></Othr>",
                          const std::string& owner = "999888777") {
  return "<Ntfctn><Id>N1</Id><Acct><Id>" + account + "</Id><Ownr><Id><OrgId><Othr><Id>" + owner +
         "</Id></Othr></OrgId></Id></Ownr></Acct>" + entries + "</Ntfctn>";
}

// An entry (booked 2024-03-15, bank reference BREF-1) around the given transaction details.
inline std::string Ntry(const std::string& tx_details, const std::string& extra = {},
                        const std::string& cdt_dbt = "CRDT") {
  return "<Ntry><Amt Ccy=\"NOK\">1</Amt><CdtDbtInd>" + cdt_dbt +
         "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-15</Dt></BookgDt>"
         "<AcctSvcrRef>BREF-1</AcctSvcrRef>" +
         extra + "<NtryDtls>" + tx_details + "</NtryDtls></Ntry>";
}

// One camt.054 document holding a single entry with the given transaction details.
inline std::string OneEntry(const std::string& tx_details, const std::string& cdt_dbt = "CRDT") {
  return Camt054(Ntfctn(Ntry(tx_details, {}, cdt_dbt)));
}

}  // namespace sorvalen::test
