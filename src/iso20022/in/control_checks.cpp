/*
 * Compares the counts and sums that a message declares about itself with what was actually read
 * from it, and records each difference as a finding. Callers fill an AmountTally or StatusTally
 * while reading and hand it to a check once the last item is in. Declared values are read by
 * helpers that return no value for an absent element, silently, and for an unreadable one, with a
 * finding; a comparison lacking its value is skipped. All findings pass through one local Add,
 * which stops at the list's limit. The only state is in the tallies and the finding list, both
 * passed in by the caller.
 */
#include "iso20022/in/control_checks.h"

#include <cstdint>

#include "common/messages.h"
#include "common/xml_query.h"
#include "platform/blanks.h"

namespace sorvalen::iso_in {
namespace {

// What a finding quotes of a text that could not be read, at most this many bytes of it.
constexpr std::size_t kQuotedLength = 40;

// An absent element gives the same empty view as an empty one, so callers that must tell them
// apart test the element first.
std::string_view RawText(XNode element) {
  if (!element) return {};
  return TrimWhiteSpace(element.document()->Text(element.index()));
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text.substr(0, kQuotedLength);
  if (text.size() > kQuotedLength) out += "...";
  out += '"';
  return out;
}

// The element's Ccy attribute (no prefix), trimmed; empty when it has none.
std::string_view CurrencyText(XNode element) {
  // Unlike RawText, this needs an element that exists. CheckedAmount tests for it, and CompareSum
  // is called only after a total was read from the element.
  const ReceivedXml& doc = *element.document();
  for (const ReceivedXml::Attribute& a : doc.Attributes(element.index())) {
    if (a.prefix == ReceivedXml::kNoName && doc.Name(a.name) == "Ccy") {
      return TrimWhiteSpace(doc.Value(a));
    }
  }
  return {};
}

void Add(FindingList& findings, const FindingKind& kind, XNode element,
         std::string_view details = {}) {
  // Past the limit nothing more is kept: the path, which walks siblings, is not made for it.
  if (findings.all().size() >= FindingList::kMaxFindings) return;
  findings.Add(kind, XmlPlace(element), details);
}

// An absent parent gives an absent child, so a check handed an empty node finds no declared values
// and records nothing.
XNode Child(XNode parent, std::string_view name) {
  return parent ? SelectPathNode(parent, name, /*anchored=*/true) : XNode();
}

// A count (NbOfTxs, NbOfNtries): a whole number not below 0.
std::optional<std::uint64_t> ControlCount(FindingList& findings, XNode element) {
  if (!element) return std::nullopt;
  const std::string_view text = RawText(element);
  std::uint64_t n = 0;
  // At most 18 digits are accepted: the largest such number is below 10^18 and fits in 64 bits. On
  // a longer text n may wrap, which is defined for unsigned numbers, and is then discarded. A sign
  // or a decimal point also makes the count unreadable.
  bool digits = !text.empty() && text.size() <= 18;
  for (char c : text) {
    if (c < '0' || c > '9') {
      digits = false;
      break;
    }
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (!digits) {
    Add(findings, msg::kIsoControlUnreadable, element, Quoted(text));
    return std::nullopt;
  }
  return n;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Accepts a date alone or one followed by 'T' and a time. Only the ten characters of the date are
// examined, not what follows the 'T'.
bool IsIsoDate(std::string_view text) {
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  if (text.size() > 10 && text[10] != 'T') return false;
  int parts[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  // For "2024-03-15" this reads four digits from 0, two from 5 and two from 8, giving 2024, 3 and
  // 15.
  for (int i = 0; i < 3; ++i) {
    for (std::size_t k = 0; k < lengths[i]; ++k) {
      const char c = text[starts[i] + k];
      if (c < '0' || c > '9') return false;
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  const int year = parts[0], month = parts[1], day = parts[2];
  // The month must be checked before it indexes kDays below.
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February has 29 days in 2024 and 2000, but 28 in 2023 and 1900.
  const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= days;
}

// Declaring 5 with 3 present records short_kind with "NbOfTxs 5, transactions 3"; declaring 3 with
// 5 present records over_kind. Equal counts record nothing.
void CompareCounts(FindingList& findings, XNode at, std::uint64_t declared, std::size_t present,
                   const FindingKind& short_kind, const FindingKind& over_kind,
                   std::string_view declared_name, std::string_view present_name) {
  if (declared == present) return;
  std::string details(declared_name);
  details += ' ' + std::to_string(declared) + ", " + std::string(present_name) + ' ' +
             std::to_string(present);
  Add(findings, declared > present ? short_kind : over_kind, at, details);
}

// total (of element, in its Ccy when it names one) against tally: a currency-mixed finding when
// the tally's amounts are not of one currency or not of total's, else sum_kind when it differs.
void CompareSum(FindingList& findings, XNode element, Currency total, const AmountTally& tally,
                const FindingKind& sum_kind, std::string_view total_name) {
  const std::string_view currency = CurrencyText(element);
  // Amounts of different currencies cannot be summed against one total, so this finding replaces
  // the comparison. When the total or the tally names no currency, or the tally is empty, only the
  // values are compared.
  if (tally.mixed() || (!currency.empty() && tally.count() > 0 && !tally.currency().empty() &&
                        currency != tally.currency())) {
    std::string details(total_name);
    if (!currency.empty()) details += " in " + std::string(currency);
    details += ", amounts in ";
    details += tally.mixed() ? "more than one currency" : tally.currency();
    Add(findings, msg::kIsoCurrencyMixed, element, details);
    return;
  }
  if (tally.Matches(total)) return;
  Add(findings, sum_kind, element,
      std::string(total_name) + ' ' + total.ToString() + ", " + tally.Describe());
}

}  // namespace

// The calls made through Add pass an element that was found, because a count or total is compared
// only after being read from it.
FindingPlace XmlPlace(XNode element) {
  FindingPlace place;
  place.line = element.Line();
  place.path = element.Path();
  return place;
}

// The two findings are independent: "abc" without Ccy records both. A readable amount is returned
// even when its currency is missing.
std::optional<Currency> CheckedAmount(FindingList& findings, XNode element) {
  if (!element) return std::nullopt;
  const std::string_view text = RawText(element);
  std::optional<Currency> amount = Currency::Parse(text);
  if (!amount) Add(findings, msg::kIsoAmountUnreadable, element, Quoted(text));
  if (CurrencyText(element).empty()) Add(findings, msg::kIsoCurrencyMissing, element);
  return amount;
}

// An element that is present but empty is recorded as unreadable; an absent one is not.
void CheckDate(FindingList& findings, XNode element) {
  if (!element) return;
  const std::string_view text = RawText(element);
  if (!IsIsoDate(text)) Add(findings, msg::kIsoDateUnreadable, element, Quoted(text));
}

// Differs from CheckedAmount in not asking for a Ccy, since sums such as CtrlSum carry none.
std::optional<Currency> ControlNumber(FindingList& findings, XNode element) {
  if (!element) return std::nullopt;
  const std::string_view text = RawText(element);
  std::optional<Currency> value = Currency::Parse(text);
  if (!value) Add(findings, msg::kIsoControlUnreadable, element, Quoted(text));
  return value;
}

void CheckInitiationCounts(FindingList& findings, XNode holder, std::size_t transactions,
                           std::optional<Currency> sum, bool beyond) {
  if (!holder) return;
  const XNode count_element = Child(holder, "NbOfTxs");
  if (const auto declared = ControlCount(findings, count_element)) {
    // The same kind is passed twice, so too few and too many transactions are recorded alike.
    CompareCounts(findings, count_element, *declared, transactions, msg::kIsoInitiationCount,
                  msg::kIsoInitiationCount, "NbOfTxs", "transactions");
  }
  const XNode sum_element = Child(holder, "CtrlSum");
  const std::optional<Currency> total = ControlNumber(findings, sum_element);
  // Without a sum from the caller nothing is compared. With beyond set, the sum left the amount
  // range and its value means nothing, so a finding is recorded even if it happens to equal the
  // total.
  if (!total || !sum || (!beyond && *sum == *total)) return;
  std::string details = "CtrlSum " + total->ToString() + ", transactions ";
  details += beyond ? std::string("beyond the amount range") : sum->ToString();
  Add(findings, msg::kIsoInitiationSum, sum_element, details);
}

// An absent indicator, or any text other than exactly DBIT, counts as credit.
bool IsDebit(XNode indicator) { return indicator && RawText(indicator) == "DBIT"; }

void AmountTally::Add(Currency amount, std::string_view currency, bool debit) {
  ++count_;
  (debit ? debits_ : credits_) += amount;
  // The first amount fixes the currency, even an empty one: an amount without currency followed by
  // one in NOK makes the tally mixed. Adding goes on after that, so count and sums stay complete.
  if (!has_currency_) {
    has_currency_ = true;
    currency_ = currency;
  } else if (currency != currency_) {
    mixed_ = true;
  }
}

// A total may be stated gross or net, and its sign is ignored. With credits of 100 and debits of
// 30, the totals 130, 70 and -70 match, but 100 does not.
bool AmountTally::Matches(Currency total) const {
  Currency net = credits_ - debits_;
  if (net.raw() < 0) net = -net;
  if (total.raw() < 0) total = -total;
  return total == credits_ + debits_ || total == net;
}

std::string AmountTally::Describe() const {
  std::string text =
      std::to_string(count_) + " amounts summing to " + (credits_ + debits_).ToString();
  // The split is given only when both sides are present; otherwise it would repeat the sum.
  if (credits_ != Currency() && debits_ != Currency()) {
    text += " (credits " + credits_.ToString() + ", debits " + debits_.ToString() + ")";
  }
  return text;
}

// Each distinct status has one counter: ACCP, RJCT, ACCP gives ACCP 2, RJCT 1 and a total of 3.
void StatusTally::Add(std::string_view status) {
  ++total_;
  for (auto& [name, count] : counts_) {
    if (name == status) {
      ++count;
      return;
    }
  }
  counts_.emplace_back(std::string(status), 1);
}

std::size_t StatusTally::Of(std::string_view status) const {
  for (const auto& [name, count] : counts_) {
    if (name == status) return count;
  }
  // A status never added counts as 0, so a declared status with no listed transactions records
  // nothing.
  return 0;
}

void CheckStatusCounts(FindingList& findings, XNode group, const StatusTally& listed,
                       std::string_view per_status_name) {
  const XNode count_element = Child(group, "OrgnlNbOfTxs");
  const std::optional<std::uint64_t> original = ControlCount(findings, count_element);
  const XNode sum_element = Child(group, "OrgnlCtrlSum");
  const std::optional<Currency> original_sum = ControlNumber(findings, sum_element);
  // Only more listed than declared is a finding; a report may list fewer transactions than the
  // original message held.
  if (original && listed.total() > *original) {
    Add(findings, msg::kIsoStatusTotalListed, count_element,
        "OrgnlNbOfTxs " + std::to_string(*original) + ", listed " + std::to_string(listed.total()));
  }
  std::uint64_t counted = 0;
  Currency summed;
  // One entry whose count is absent or unreadable leaves the running count incomplete, so that
  // comparison is dropped. Counts and sums have separate flags, and a missing sum does not stop
  // the count from being compared.
  bool counts_read = true, sums_read = true;
  std::size_t per_status = 0;
  for (XNode entry : SelectPathNodes(group, per_status_name, /*anchored=*/true)) {
    ++per_status;
    const XNode n_element = Child(entry, "DtldNbOfTxs");
    const std::optional<std::uint64_t> n = ControlCount(findings, n_element);
    const std::optional<Currency> sum = ControlNumber(findings, Child(entry, "DtldCtrlSum"));
    if (n) {
      counted += *n;
      const std::string_view status = RawText(Child(entry, "DtldSts"));
      if (const std::size_t present = listed.Of(status); present > *n) {
        Add(findings, msg::kIsoStatusListed, n_element,
            "DtldSts " + std::string(status) + ", DtldNbOfTxs " + std::to_string(*n) + ", listed " +
                std::to_string(present));
      }
    } else {
      counts_read = false;
    }
    if (sum) {
      summed += *sum;
    } else {
      sums_read = false;
    }
  }
  // With no entries per status both flags are still true and the totals 0; without this return, a
  // declared 10 would be recorded as differing from 0.
  if (per_status == 0) return;
  // A declared 10 with statuses of 7 and 2 is recorded, as they sum to 9.
  if (original && counts_read && counted != *original) {
    Add(findings, msg::kIsoStatusCountSum, count_element,
        "OrgnlNbOfTxs " + std::to_string(*original) + ", DtldNbOfTxs summing to " +
            std::to_string(counted));
  }
  if (original_sum && sums_read && summed != *original_sum) {
    Add(findings, msg::kIsoStatusSumSum, sum_element,
        "OrgnlCtrlSum " + original_sum->ToString() + ", DtldCtrlSum summing to " +
            summed.ToString());
  }
}

void CheckBatch(FindingList& findings, XNode batch, const AmountTally& transactions) {
  const XNode count_element = Child(batch, "NbOfTxs");
  if (const auto count = ControlCount(findings, count_element)) {
    // The test is made here as well as in CompareCounts because a difference must also end the
    // check. A count that is absent or unreadable does not, and the total is still compared.
    if (*count != transactions.count()) {
      CompareCounts(findings, count_element, *count, transactions.count(), msg::kIsoBatchCountShort,
                    msg::kIsoBatchCountOver, "NbOfTxs", "transaction details");
      return;  // totals of different sets of transactions are not compared
    }
  }
  const XNode total_element = Child(batch, "TtlAmt");
  if (const auto total = ControlNumber(findings, total_element)) {
    CompareSum(findings, total_element, *total, transactions, msg::kIsoBatchSum, "TtlAmt");
  }
}

void CheckSummary(FindingList& findings, XNode summary, const AmountTally& all,
                  const AmountTally& credits, const AmountTally& debits) {
  struct Part {
    std::string_view name;
    const AmountTally& tally;
  };
  for (const Part& part :
       {Part{"TtlNtries", all}, Part{"TtlCdtNtries", credits}, Part{"TtlDbtNtries", debits}}) {
    const XNode totals = Child(summary, part.name);
    // The three parts are optional and checked independently; an absent summary skips them all.
    if (!totals) continue;
    const XNode count_element = Child(totals, "NbOfNtries");
    if (const auto count = ControlCount(findings, count_element)) {
      if (*count != part.tally.count()) {
        CompareCounts(findings, count_element, *count, part.tally.count(),
                      msg::kIsoSummaryCountShort, msg::kIsoSummaryCountOver, "NbOfNtries",
                      "entries");
        // Skips the sum of this part only, since it would cover a different set of entries; the
        // remaining parts are still checked.
        continue;
      }
    }
    const XNode sum_element = Child(totals, "Sum");
    if (const auto sum = ControlNumber(findings, sum_element)) {
      CompareSum(findings, sum_element, *sum, part.tally, msg::kIsoSummarySum, "Sum");
    }
  }
}

}  // namespace sorvalen::iso_in
