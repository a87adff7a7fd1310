// A file read (received, or one this system sends) checked as a whole: identity, totals per
// account and currency, findings.
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "common/errors.h"
#include "common/findings.h"
#include "common/messages.h"
#include "common/schema_validation.h"
#include "facade/read_state.h"
#include "platform/digest.h"
#include "platform/file_bytes.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen {
namespace {

std::string Hex(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

}  // namespace

FileCheck Paymentfile::Check() noexcept {
  FileCheck check;
  try {
    EnsureDetected();
    // The bytes as received: the buffer the host gave (or the detection loaded), else the file.
    std::string file_bytes;
    std::string_view bytes;
    if (file_bd_) {
      bytes = file_bd_->bytes();
    } else if (!filename_.empty() && ReadRegularFile(filename_, file_bytes) == 0) {
      bytes = file_bytes;
    } else if (file_sb_) {
      bytes = file_sb_->GetAsString();
    }
    if (const auto digest = Sha256(bytes)) check.sha256 = Hex(*digest);

    const facade::ReadState& r = *read_;

    // A credit notification lists incoming payments even where a reader leaves IsPaymentIn clear.
    const bool all_incoming = r.IsISO20022 && r.IsOcr && !r.IsReceipt;
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    const bool read = VisitPayments([&](Payment& p) {
      const bool incoming = p.IsPaymentIn || all_incoming;
      std::pair<std::string, std::string> key(incoming ? p.Giro : p.GiroPaidFrom,
                                              p.CurrencyCode.empty() ? "NOK" : p.CurrencyCode);
      auto [it, added] = index.try_emplace(key, check.totals.size());
      if (added) check.totals.push_back({key.first, key.second, 0, Currency{}});
      AccountTotal& total = check.totals[it->second];
      ++total.count;
      // A payment sent in another currency gives its amount in that currency only.
      const bool in_currency = r.IsOutgoing && !p.CurrencyCode.empty() && p.CurrencyCode != "NOK";
      total.sum += in_currency ? p.CurrencyAmount : p.Amount;
      return true;
    });
    check.findings = Findings();
    // A message sent is checked against the published schema of its version, when at hand.
    if (r.IsISO20022 && r.IsOutgoing && !r.outgoing_schema.empty()) {
      const std::string folder = SchemaFolder({}, r.outgoing_schema);
      std::error_code ec;
      if (std::filesystem::is_regular_file(folder + r.outgoing_schema, ec)) {
        cXML validator;
        const bool valid = !filename_.empty() && !file_bd_
                               ? validator.Validate(filename_, {}, r.outgoing_schema)
                               : validator.Validate({}, std::string(bytes), r.outgoing_schema);
        if (!valid) {
          FindingList schema;
          schema.Add(msg::kIsoSchemaInvalid, {}, validator.m_error);
          for (Finding& f : std::move(schema).Take()) check.findings.push_back(std::move(f));
        }
      }
    }
    // A flat file's identity is known once it was read (the reader's, else the detection's).
    check.id = r.IsISO20022 ? r.ISOMsgID : !r.file_id.empty() ? r.file_id : r.BBSshipmentid;
    check.created = r.IsISO20022 ? r.ISOCreDtTm : r.file_created;
    const bool known = r.IsTelepay || r.IsBBS || r.IsISO20022;
    if (known && !read && !read_->payments) {
      FindingList unreadable;
      unreadable.Add(msg::kFindingUnreadable, {}, m_error);
      for (Finding& f : std::move(unreadable).Take()) check.findings.push_back(std::move(f));
    }
  } catch (...) {
    m_error = msg::kOutOfMemory;
  }
  return check;
}

}  // namespace sorvalen
