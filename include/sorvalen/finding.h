// What a reading (or a check before sending) found wrong with a file: its severity, a short
// stable code a host can act on, the message, and where in the file it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sorvalen/currency.h"

namespace sorvalen {

// error: payment data lost, unreadable or contradicted. warning: the file contradicts itself or
// its format, but every payment was read.
enum class Severity : std::uint8_t { kWarning = 1, kError = 2 };

// The place of a finding; empty members do not apply. Flat files: the line (from 1), the record
// type as the format names it ("89", "BETFOR99"), the field's name and its first and last
// character positions in the record (from 1). XML: the line of the element and its path from
// the root ("Document/BkToCstmrDbtCdtNtfctn/Ntfctn[2]/Ntry[1]/Amt", an index where an element
// has siblings of its name). Payments checked before sending: the payment's index (from 0) and
// the property's name.
struct FindingPlace {
  std::size_t line = 0;  // 0: the file as a whole
  std::string record;
  std::string field;
  std::size_t first = 0, last = 0;  // 0: the whole record
  std::string path;
  std::optional<std::size_t> payment;
  std::string property;
};

struct Finding {
  Severity severity = Severity::kWarning;
  std::string code;
  std::string message;
  FindingPlace place;
};

// The payments of one account in one currency: incoming payments by the account credited,
// outgoing ones by the account debited; the currency is the payment's (NOK when it names none).
struct AccountTotal {
  std::string account;
  std::string currency;
  std::size_t count = 0;
  Currency sum;
};

// A received file checked as a whole (Paymentfile::Check): its identity, so that a host can
// refuse a file delivered twice, its totals and every finding.
struct FileCheck {
  std::string id;       // transmission or message id
  std::string created;  // creation date (and time) as the file gives it
  std::string sha256;   // of the input's bytes, lower-case hexadecimal
  std::vector<AccountTotal> totals;  // in the order the accounts first appear
  std::vector<Finding> findings;
  // Any error finding; with strict, any finding at all.
  bool Fails(bool strict) const {
    for (const Finding& f : findings) {
      if (strict || f.severity == Severity::kError) return true;
    }
    return false;
  }
};

}  // namespace sorvalen
