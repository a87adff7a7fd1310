// Payments checked before a file is written, as the bank will check them on receipt: every fault
// at once, each with the payment (from 0) and the property it lies in.
//
// Errors: what the writer refuses, what the bank rejects (check digits, accounts, IBAN, BIC,
// dates, missing data a format and type need, a reference used twice) and what would be lost
// (more than two decimals in kroner). Warnings: what is written but differs from what was given
// (a text cut to its field, characters the file cannot carry, a negative amount written as its
// magnitude).
//
// Field widths are those of the writers' record tables (BBS, Telepay) and of the message schema
// (ISO 20022). A payment the writer refuses for a reason not found here still gets a finding:
// the writer itself is run on the payments and, when it refuses, on each payment alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbs/layout.h"
#include "common/account_check.h"
#include "common/findings.h"
#include "common/fixed_width.h"
#include "common/messages.h"
#include "common/subroutines.h"
#include "facade/presend.h"
#include "iso20022/out/pain001_rules.h"
#include "platform/blanks.h"
#include "sorvalen/paymentfile.h"
#include "telepay/layout.h"

namespace sorvalen {
namespace {

// A payment date may lie at most this many days after today: banks take requests for the
// coming year.
constexpr int kDaysAhead = 365;

// The KID lengths the clearing house accepts: a digit and its check digit at least, and at most
// the KID field of an amount item.
constexpr std::size_t kKidMinLength = 2;
constexpr auto kKidMaxLength = static_cast<std::size_t>(FieldOf(bbs::kRec30, "kid").width());

// Where a text is written and how long it may be there.
enum class Level { kPayment, kSub };
struct TextRule {
  std::string_view property;
  std::string Payment::*member;
  Level level;
  std::size_t width;
};

template <const auto& Table>
consteval std::size_t Width(std::string_view field) {
  return static_cast<std::size_t>(FieldOf(Table, field).width());
}

const TextRule kBbsTexts[] = {
    {"Name", &Payment::Name, Level::kPayment, Width<bbs::kRec40>("name")},
    {"PostalCode", &Payment::PostalCode, Level::kPayment, Width<bbs::kRec40>("postal_code")},
    {"City", &Payment::City, Level::kPayment, Width<bbs::kRec40>("city")},
    {"Address", &Payment::Address, Level::kPayment, Width<bbs::kRec41>("address")},
    {"Address2", &Payment::Address2, Level::kPayment, Width<bbs::kRec41>("address2")},
    {"countrycode", &Payment::countrycode, Level::kPayment, Width<bbs::kRec41>("countrycode")},
    {"Reference", &Payment::Reference, Level::kPayment, Width<bbs::kRec31>("reference")},
    {"TextTilGiro", &Payment::TextTilGiro, Level::kSub, Width<bbs::kRec49>("message")},
};

const TextRule kTelepayDomesticTexts[] = {
    {"Name", &Payment::Name, Level::kPayment, Width<telepay::kBetfor21>("name")},
    {"Address", &Payment::Address, Level::kPayment, Width<telepay::kBetfor21>("address_1")},
    {"Address2", &Payment::Address2, Level::kPayment, Width<telepay::kBetfor21>("address_2")},
    {"PostalCode", &Payment::PostalCode, Level::kPayment,
     Width<telepay::kBetfor21>("postal_code")},
    {"City", &Payment::City, Level::kPayment, Width<telepay::kBetfor21>("city")},
    {"ClientReference", &Payment::ClientReference, Level::kPayment,
     Width<telepay::kBetfor21>("client_reference")},
    {"Reference", &Payment::Reference, Level::kSub, Width<telepay::kBetfor23>("reference")},
    {"TextTilGiro", &Payment::TextTilGiro, Level::kSub, Width<telepay::kBetfor23>("message_1")},
    {"InvoiceNumber", &Payment::InvoiceNumber, Level::kSub,
     Width<telepay::kBetfor23>("invoice_number")},
    {"CustomerNo", &Payment::CustomerNo, Level::kSub, Width<telepay::kBetfor23>("customer_no")},
};

const TextRule kTelepayForeignTexts[] = {
    {"Bankname", &Payment::Bankname, Level::kPayment, Width<telepay::kBetfor02>("bank_name")},
    {"Bankaddress", &Payment::Bankaddress, Level::kPayment,
     Width<telepay::kBetfor02>("bank_address_1")},
    {"Bankaddress2", &Payment::Bankaddress2, Level::kPayment,
     Width<telepay::kBetfor02>("bank_address_2")},
    {"Bankaddress3", &Payment::Bankaddress3, Level::kPayment,
     Width<telepay::kBetfor02>("bank_address_3")},
    {"Bankkode", &Payment::Bankkode, Level::kPayment, Width<telepay::kBetfor02>("bank_code")},
    {"Name", &Payment::Name, Level::kPayment, Width<telepay::kBetfor03>("name")},
    {"Address", &Payment::Address, Level::kPayment, Width<telepay::kBetfor03>("address_1")},
    {"Address2", &Payment::Address2, Level::kPayment, Width<telepay::kBetfor03>("address_2")},
    {"Reference", &Payment::Reference, Level::kSub, Width<telepay::kBetfor04>("reference")},
    {"TextGiroAbroad", &Payment::TextGiroAbroad, Level::kSub,
     Width<telepay::kBetfor04>("beneficiary_text")},
    {"TextTilGiro", &Payment::TextTilGiro, Level::kSub,
     Width<telepay::kBetfor04>("beneficiary_text")},
    {"Artcode", &Payment::Artcode, Level::kSub, Width<telepay::kBetfor04>("artcode")},
    {"message", &Payment::message, Level::kSub, Width<telepay::kBetfor04>("message")},
};

const TextRule kIsoTexts[] = {
    {"Name", &Payment::Name, Level::kPayment, iso_out::kMax140Text},
    {"Address", &Payment::Address, Level::kPayment, iso_out::kMax70Text},
    {"PostalCode", &Payment::PostalCode, Level::kPayment, iso_out::kMax16Text},
    {"City", &Payment::City, Level::kPayment, iso_out::kMax35Text},
    {"Reference", &Payment::Reference, Level::kPayment,
     iso_out::kMax35Text - iso_out::kInstrIdHead.size()},
    {"TextTilGiro", &Payment::TextTilGiro, Level::kPayment, iso_out::kMax140Text},
    {"InvoiceNumber", &Payment::InvoiceNumber, Level::kSub, iso_out::kMax35Text},
    {"TextTilGiro", &Payment::TextTilGiro, Level::kSub, iso_out::kMax140Text},
    {"TextGiroAbroad", &Payment::TextGiroAbroad, Level::kSub, iso_out::kMax140Text},
    {"message", &Payment::message, Level::kSub, iso_out::kMax140Text},
};

// The next code point of UTF-8 text at pos (advanced); an invalid byte reads as U+FFFD.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto b = static_cast<unsigned char>(text[pos++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return 0xFFFD;
  char32_t cp = b & (0x3F >> extra);
  for (; extra > 0; --extra) {
    if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80)
      return 0xFFFD;
    cp = (cp << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  }
  return cp;
}

// A flat file carries ISO-8859-1 characters other than the controls; line breaks are removed.
bool FlatCarries(char32_t cp) { return cp >= 0x20 && cp <= 0xFF && !(cp >= 0x7F && cp < 0xA0); }

// The Latin set banks accept in ISO 20022 messages: letters (ASCII and the ISO-8859-1 letters,
// Norwegian Æ, Ø, Å among them), digits, space and / - ? : ( ) . , ' +.
bool IsoCarries(char32_t cp) {
  if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9'))
    return true;
  if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7) return true;
  return std::u32string_view(U" /-?:().,'+").find(cp) != std::u32string_view::npos;
}

std::string Upper(std::string_view text) { return iso_out::Upper(text); }

bool IsLetters(std::string_view text, std::size_t n) {
  if (text.size() != n) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool IsNok(std::string_view currency) {
  const std::string c = Upper(TrimSpaces(currency));
  return c.empty() || c == "NOK";
}

// Digits of a whole number.
std::size_t DigitCount(std::int64_t n) {
  std::size_t d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

class PresendCheck {
 public:
  PresendCheck(const Paymentfile& settings, std::int16_t format, std::int16_t type)
      : s_(settings), format_(format), type_(type) {}

  std::vector<Finding> Run(Collection<Payment>& payments, const std::string& org_number) {
    CheckSettings(payments);
    std::size_t index = 0;
    for (const Payment& p : payments) {
      errors_before_ = CountErrors();
      if (IsCancellation())
        CheckCancellation(index, p);
      else
        CheckPayment(index, p);
      if (CountErrors() > errors_before_) with_errors_.push_back(index);
      ++index;
    }
    RunWriter(payments, org_number);
    return std::move(found_).Take();
  }

 private:
  bool IsBbs() const { return format_ == Paymentfile::kBBS; }
  bool IsTelepay() const { return format_ == Paymentfile::kTelepay; }
  bool IsIso() const { return format_ == Paymentfile::kIso20022; }
  bool IsCancellation() const {
    return IsIso() && (type_ == Paymentfile::kCancelMessage || type_ == Paymentfile::kCancelPayments);
  }
  bool IsWages() const { return type_ == Paymentfile::kWages; }
  bool Writes() const {
    return (IsBbs() && (IsWages() || type_ == Paymentfile::kDomestic)) ||
           ((IsTelepay() || IsIso()) && type_ >= Paymentfile::kWages &&
            type_ <= Paymentfile::kDomestic);
  }
  // A payment abroad: a foreign batch, or in a domestic ISO 20022 message a foreign currency.
  bool IsForeign(const Payment& p) const {
    return type_ == Paymentfile::kForeign ||
           (IsIso() && type_ == Paymentfile::kDomestic && !IsNok(p.CurrencyCode));
  }

  std::size_t CountErrors() const {
    return static_cast<std::size_t>(
        std::count_if(found_.all().begin(), found_.all().end(),
                      [](const Finding& f) { return f.severity == Severity::kError; }));
  }

  void Add(const FindingKind& kind, std::optional<std::size_t> payment, std::string property,
           std::string_view details = {}) {
    FindingPlace place;
    place.payment = payment;
    place.property = std::move(property);
    found_.Add(kind, std::move(place), details);
  }

  static std::string SubProperty(std::size_t j, std::string_view property) {
    return "SubPayments[" + std::to_string(j) + "]." + std::string(property);
  }

  // ---- Settings ----

  void CheckSettings(const Collection<Payment>& payments) {
    if (IsCancellation() || !Writes()) return;
    const std::string_view from = TrimSpaces(s_.GiroFromSetting);
    const bool used = std::any_of(payments.begin(), payments.end(),
                                  [](const Payment& p) { return p.GiroPaidFrom.empty(); });
    if (used && !from.empty() && !IsNorwegianAccount(from))
      Add(msg::kPresendAccount, std::nullopt, "GiroFromSetting", from);
    if (IsIso()) CheckText(std::nullopt, "Companyname", s_.Companyname, iso_out::kMax140Text);
  }

  // ---- Payments ----

  void CheckPayment(std::size_t i, const Payment& p) {
    if (!Writes()) return;
    const bool foreign = IsForeign(p);
    CheckDebitAccount(i, p);
    if (foreign)
      CheckAbroad(i, p);
    else
      CheckCreditAccount(i, p);
    CheckDate(i, p.paymentdate, "paymentdate", true);
    CheckAmounts(i, p, foreign);
    CheckTexts(i, p, foreign);
    if (IsIso()) {
      CheckUnique(i, p.Reference, "Reference");
      // The creditor's town is written as given and the message needs one.
      if (IsSpaces(p.City)) Add(msg::kPresendMissing, i, "City");
    }
  }

  void CheckDebitAccount(std::size_t i, const Payment& p) {
    const std::string_view own = TrimSpaces(p.GiroPaidFrom);
    if (p.GiroPaidFrom.empty()) {
      if (TrimSpaces(s_.GiroFromSetting).empty()) Add(msg::kPresendMissing, i, "GiroPaidFrom");
      return;
    }
    if (own.empty())
      Add(msg::kPresendMissing, i, "GiroPaidFrom");
    else if (!IsNorwegianAccount(own))
      Add(msg::kPresendAccount, i, "GiroPaidFrom", own);
  }

  // A blank account is a payment without one (BBS: name and address instead; wages: a money
  // order) except in a domestic Telepay or ISO 20022 transfer.
  void CheckCreditAccount(std::size_t i, const Payment& p) {
    const std::string_view giro = TrimSpaces(p.Giro);
    if (giro.empty()) {
      if (!IsBbs() && !IsWages()) Add(msg::kPresendMissing, i, "Giro");
      return;
    }
    // The Telepay wage run's own account for a money order.
    if (IsTelepay() && IsWages() && (giro == "19" || giro == "00000000019")) return;
    if (!IsNorwegianAccount(giro)) Add(msg::kPresendAccount, i, "Giro", giro);
  }

  void CheckAbroad(std::size_t i, const Payment& p) {
    const std::string iban = iso_out::RemoveSpaces(p.IBAN);
    if (iban.empty()) {
      if (TrimSpaces(p.Giro).empty()) Add(msg::kPresendMissing, i, "IBAN");
    } else if (!iso_out::IsNumberText(iban) && !IsValidIban(iban)) {
      Add(msg::kPresendIban, i, "IBAN", p.IBAN);
    }
    CheckBic(i, p.SWIFTcode, "SWIFTcode", true);
    if (IsTelepay() && TrimSpaces(p.SWIFTcoderembbank) != "0")
      CheckBic(i, p.SWIFTcoderembbank, "SWIFTcoderembbank", false);
    CheckCountry(i, p.countrycode, "countrycode", true);
    CheckCountry(i, p.BankLandkode, "BankLandkode", false);
    const std::string currency = Upper(TrimSpaces(p.CurrencyCode));
    if (currency.empty())
      Add(msg::kPresendMissing, i, "CurrencyCode");
    else if (!IsLetters(currency, 3))
      Add(msg::kPresendCurrency, i, "CurrencyCode", p.CurrencyCode);
  }

  void CheckBic(std::size_t i, const std::string& value, std::string_view property, bool needed) {
    const std::string bic = iso_out::RemoveSpaces(value);
    if (bic.empty()) {
      if (needed) Add(msg::kPresendMissing, i, std::string(property));
    } else if (!IsValidBic(bic)) {
      Add(msg::kPresendBic, i, std::string(property), value);
    }
  }

  void CheckCountry(std::size_t i, const std::string& value, std::string_view property,
                    bool needed) {
    const std::string code = Upper(TrimSpaces(value));
    if (code.empty()) {
      if (needed) Add(msg::kPresendMissing, i, std::string(property));
    } else if (!IsCountryCode(code)) {
      Add(msg::kPresendCountry, i, std::string(property), value);
    }
  }

  // Not before today, at most kDaysAhead after it (ahead: false for a cancellation, whose date
  // is the original payment's).
  void CheckDate(std::size_t i, const DateValue& value, std::string_view property, bool ahead) {
    const std::optional<DateValue> date = value.AsDate();
    if (!date) {
      Add(msg::kPresendDateMissing, i, std::string(property));
      return;
    }
    if (!ahead) return;
    const double day = std::floor(date->Serial());
    const double today = std::floor(Today().Serial());
    if (day < today) {
      Add(msg::kPresendDatePast, i, std::string(property), date->ToIso());
    } else if (day > today + kDaysAhead) {
      Add(msg::kPresendDateTooFar, i, std::string(property),
          std::to_string(kDaysAhead) + std::string(msg::kPresendDaysAhead) + date->ToIso());
    }
  }

  // The width in digits of the amount field a sub-payment is written in.
  std::size_t AmountDigits(bool foreign) const {
    if (IsBbs()) return Width<bbs::kRec30>("amount_ore");
    if (IsTelepay()) {
      if (foreign) return Width<telepay::kBetfor04>("amount");
      if (IsWages()) return Width<telepay::kBetfor22>("amount");
      return Width<telepay::kBetfor23>("amount");
    }
    return 0;  // ISO 20022: every amount of the range fits
  }

  void CheckAmounts(std::size_t i, const Payment& p, bool foreign) {
    const Collection<Payment>* subs = p.SubPaymentsIfAny();
    if (subs == nullptr || subs->Count() == 0) {
      // BBS and the Telepay wage run write nothing for it; a wage message needs a line.
      if (IsBbs() || IsWages() || (IsTelepay() && foreign))
        Add(msg::kPresendMissing, i, "SubPayments");
      else if (p.AmountDetails == Currency())
        Add(msg::kPresendAmountZero, i, "AmountDetails");
      return;
    }
    bool any_zero = false;
    std::size_t j = 0;
    for (const Payment& sub : *subs) {
      const Currency amount = foreign ? sub.CurrencyAmount : sub.Amount;
      const std::string property = SubProperty(j, foreign ? "CurrencyAmount" : "Amount");
      if (amount == Currency()) {
        any_zero = true;
        Add(msg::kPresendAmountZero, i, property);
      } else {
        CheckAmount(i, property, amount, !foreign || IsNok(p.CurrencyCode), AmountDigits(foreign));
        if (IsWages() && amount < Currency())
          Add(msg::kPresendAmountNegative, i, property, amount.ToString());
      }
      if (!foreign && !IsSpaces(sub.KID)) CheckKid(i, SubProperty(j, "KID"), sub.KID);
      ++j;
    }
    if (!foreign && !IsWages()) {
      if (p.AmountDetails == Currency() && !any_zero)
        Add(msg::kPresendAmountZero, i, "AmountDetails");
      else if (p.AmountDetails < Currency())
        Add(msg::kPresendAmountNegative, i, "AmountDetails", p.AmountDetails.ToString());
      // A BBS payment with a credit note is one transaction under the payment's own KID.
      if (IsBbs() && HasNegativeSubPayment(p) && !IsSpaces(p.KID)) CheckKid(i, "KID", p.KID);
    }
  }

  void CheckAmount(std::size_t i, const std::string& property, Currency amount, bool kroner,
                   std::size_t digits) {
    if (kroner && amount.raw() % 100 != 0)
      Add(msg::kPresendAmountDecimals, i, property, amount.ToString());
    if (digits == 0) return;
    try {
      if (DigitCount(MagnitudeInHundredths(amount)) <= digits) return;
    } catch (...) {
    }
    Add(msg::kPresendAmountTooLarge, i, property, amount.ToString());
  }

  void CheckKid(std::size_t i, const std::string& property, std::string_view value) {
    const std::string_view kid = TrimSpaces(value);
    bool form = kid.size() >= kKidMinLength && kid.size() <= kKidMaxLength;
    for (std::size_t k = 0; form && k < kid.size(); ++k) {
      const char c = kid[k];
      form = (c >= '0' && c <= '9') || (c == '-' && k + 1 == kid.size());
    }
    if (!form) {
      Add(msg::kPresendKidForm, i, property, kid);
    } else if (!(kid.back() != '-' && Mod10Valid(kid)) && !Mod11Valid(kid)) {
      Add(msg::kPresendKidCheckDigit, i, property, kid);
    }
  }

  // ---- Texts ----

  void CheckTexts(std::size_t i, const Payment& p, bool foreign) {
    std::span<const TextRule> rules;
    if (IsBbs())
      rules = kBbsTexts;
    else if (IsTelepay())
      rules = foreign ? std::span<const TextRule>(kTelepayForeignTexts)
                      : std::span<const TextRule>(kTelepayDomesticTexts);
    else
      rules = kIsoTexts;
    const Collection<Payment>* subs = p.SubPaymentsIfAny();
    for (const TextRule& rule : rules) {
      if (rule.level == Level::kPayment) {
        CheckText(i, std::string(rule.property), p.*rule.member, rule.width);
      } else if (subs != nullptr) {
        std::size_t j = 0;
        for (const Payment& sub : *subs)
          CheckText(i, SubProperty(j++, rule.property), sub.*rule.member, rule.width);
      }
    }
    if (IsTelepay() && IsWages()) {
      const std::size_t room =
          Width<telepay::kBetfor21>("wage_text") - Utf8Length(msg::kTelepayWageText);
      CheckText(i, "Wageperiod", p.Wageperiod, room);
    }
  }

  // Longer than its field: a flat file keeps the first characters, an ISO 20022 message is
  // refused. Characters the file cannot carry: changed (flat) or at risk at the bank (ISO).
  void CheckText(std::optional<std::size_t> i, const std::string& property,
                 const std::string& value, std::size_t width) {
    if (value.empty()) return;
    std::size_t chars = 0;
    bool changed = false;
    for (std::size_t pos = 0; pos < value.size();) {
      const char32_t cp = NextCodePoint(value, pos);
      if (cp != '\r' && cp != '\n') ++chars;
      if (!(IsIso() ? IsoCarries(cp) : FlatCarries(cp))) changed = true;
    }
    if (chars > width) {
      Add(IsIso() ? msg::kPresendTextTooLong : msg::kPresendTextCut, i, property,
          std::to_string(width) + std::string(msg::kPresendCharacters));
    }
    if (changed) Add(msg::kPresendTextChanged, i, property, value);
  }

  // An end-to-end identification (or the one a cancellation names) is given once per file.
  void CheckUnique(std::size_t i, const std::string& value, std::string_view property) {
    if (IsSpaces(value)) {
      Add(msg::kPresendMissing, i, std::string(property));
      return;
    }
    const auto [it, added] = seen_.try_emplace(value, i);
    if (!added) {
      Add(msg::kPresendDuplicate, i, std::string(property),
          std::to_string(it->second) + std::string(msg::kPresendDuplicateEnd));
    }
  }

  // ---- Cancellations ----

  void CheckCancellation(std::size_t i, const Payment& p) {
    if (IsSpaces(p.OrgMsgId)) Add(msg::kPresendMissing, i, "OrgMsgId");
    if (type_ == Paymentfile::kCancelMessage) return;  // the message as a whole
    CheckUnique(i, p.OrgBatchID, "OrgBatchID");
    CheckText(i, "OrgBatchID", p.OrgBatchID, iso_out::kMax35Text - iso_out::kInstrIdHead.size());
    if (IsSpaces(p.GiroPaidFrom)) Add(msg::kPresendMissing, i, "GiroPaidFrom");
    if (p.paymenttype != Paymentfile::kWages) CheckDate(i, p.paymentdate, "paymentdate", false);
  }

  // ---- The writer's own refusals ----

  // The writer runs on a copy of the payments. When it refuses and the refusal is the settings'
  // (it refuses no payments at all as well, or every payment alone for the same reason), that is
  // one finding for the file; otherwise each payment without an error of its own is run alone,
  // and one the writer refuses gets the writer's reason. A refusal no payment explains is
  // reported for the file.
  void RunWriter(const Collection<Payment>& payments, const std::string& org_number) {
    Collection<Payment> copy = payments;
    const std::string whole = facade::WriterRefusal(s_, org_number, format_, type_, copy);
    if (whole.empty()) return;
    // A pain.001 message without payments is refused by the schema whatever the settings.
    const bool empty_is_valid = !IsIso() || IsCancellation();
    if (empty_is_valid || payments.Count() == 0) {
      Collection<Payment> none;
      const std::string alone = facade::WriterRefusal(s_, org_number, format_, type_, none);
      if (!alone.empty() || payments.Count() == 0) {
        Add(msg::kPresendWriterRefuses, std::nullopt, {}, alone.empty() ? whole : alone);
        return;
      }
    }
    std::vector<std::pair<std::size_t, std::string>> refused;
    std::size_t run = 0;
    std::size_t index = 0;
    for (const Payment& p : payments) {
      if (!std::binary_search(with_errors_.begin(), with_errors_.end(), index)) {
        ++run;
        Collection<Payment> one;
        one.Add(p);
        std::string refusal = facade::WriterRefusal(s_, org_number, format_, type_, one);
        if (!refusal.empty()) refused.emplace_back(index, std::move(refusal));
      }
      ++index;
    }
    // Every payment refused for the same reason: the settings' (a pain.001 company address
    // without a town, say), told once.
    const bool shared =
        run > 1 && refused.size() == run &&
        std::all_of(refused.begin(), refused.end(),
                    [&](const auto& r) { return r.second == refused.front().second; });
    if (shared) {
      Add(msg::kPresendWriterRefuses, std::nullopt, {}, refused.front().second);
      return;
    }
    for (const auto& [i, refusal] : refused) Add(msg::kPresendWriterRefuses, i, {}, refusal);
    if (refused.empty() && with_errors_.empty())
      Add(msg::kPresendWriterRefuses, std::nullopt, {}, whole);
  }

  const Paymentfile& s_;
  const std::int16_t format_;
  const std::int16_t type_;
  FindingList found_;
  std::size_t errors_before_ = 0;
  std::vector<std::size_t> with_errors_;  // indexes of payments with an error, ascending
  std::map<std::string, std::size_t> seen_;
};

}  // namespace

std::vector<Finding> Paymentfile::CheckPayments(Collection<Payment>& payments,
                                                std::int16_t paymentformat,
                                                std::int16_t paymenttype) noexcept {
  try {
    return PresendCheck(*this, paymentformat, paymenttype).Run(payments, org_number_);
  } catch (...) {
    m_error = msg::kOutOfMemory;
    return {};
  }
}

}  // namespace sorvalen
