/*
 * Converts payments to and from JSON, driven by one table that ties each exchanged name to a
 * Payment member or to a get and set pair. Input goes through ParseJson, which builds a tree and
 * keeps the digits of fractional numbers, then through ApplyPaymentJsonAt, which checks the names,
 * applies the values with the typed readers and recurses into sub-payments. Output has two routes,
 * a Json tree from PaymentToJson and text sent straight to a stream by PaymentJsonWriter, and both
 * must select and format values alike. Rejected input surfaces as a JsonInputError, with the path
 * of the value where one is known.
 */
#include "facade/payment_json.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "common/messages.h"

namespace sorvalen::facade {
namespace {

// ---- The property table ----

enum class JsonType { kText, kAmount, kReal, kInt16, kFlag, kDate };

struct ProvisionAccess {};      // Provision(): stored as an amount, handed out as a real
struct ProvisionCodeAccess {};  // StoredProvisionCode() out, SetProvisionCode() in

using Accessor = std::variant<std::string Payment::*, Currency Payment::*, double Payment::*,
                              std::int16_t Payment::*, bool Payment::*, DateValue Payment::*,
                              ProvisionAccess, ProvisionCodeAccess>;

// Reading and writing choose their branch by the accessor kind alone; type is only a cross-check
// for TableIsConsistent. A new kind needs a branch in ApplyProperty, PropertyValue and
// PaymentJsonWriter::Member too: in the last two an unlisted kind would fall into the final else,
// which handles the provision code.
struct Property {
  // Matched exactly, case included. PaymentJsonWriter::Key writes it between quotes unescaped, so
  // it must hold no character that JSON escapes.
  std::string_view name;
  JsonType type;
  Accessor at;
};

using enum JsonType;

// In the order of the Payment record's tables. RateFactor is derived and never exchanged;
// SubPayments follows the table.
const std::array kProperties{
    // Parties and addresses
    Property{"Name", kText, &Payment::Name},
    Property{"Address", kText, &Payment::Address},
    Property{"Address2", kText, &Payment::Address2},
    Property{"PostalCode", kText, &Payment::PostalCode},
    Property{"City", kText, &Payment::City},
    Property{"Country", kText, &Payment::Country},
    Property{"countrycode", kText, &Payment::countrycode},
    Property{"CustomerNo", kText, &Payment::CustomerNo},
    Property{"ReskontroNo", kText, &Payment::ReskontroNo},
    Property{"OrgNumber", kText, &Payment::OrgNumber},
    // Accounts and banks
    Property{"Giro", kText, &Payment::Giro},
    Property{"GiroPaidFrom", kText, &Payment::GiroPaidFrom},
    Property{"GiroPaidFromBIC", kText, &Payment::GiroPaidFromBIC},
    Property{"GiroPaidFromCurrency", kText, &Payment::GiroPaidFromCurrency},
    Property{"IBAN", kText, &Payment::IBAN},
    Property{"SWIFTcode", kText, &Payment::SWIFTcode},
    Property{"SWIFTcoderembbank", kText, &Payment::SWIFTcoderembbank},
    Property{"Bankname", kText, &Payment::Bankname},
    Property{"Bankaddress", kText, &Payment::Bankaddress},
    Property{"Bankaddress2", kText, &Payment::Bankaddress2},
    Property{"Bankaddress3", kText, &Payment::Bankaddress3},
    Property{"BankLandkode", kText, &Payment::BankLandkode},
    Property{"Bankkode", kText, &Payment::Bankkode},
    // Amounts, currency and charges
    Property{"Amount", kAmount, &Payment::Amount},
    Property{"AmountDetails", kAmount, &Payment::AmountDetails},
    Property{"OrgAmount", kAmount, &Payment::OrgAmount},
    Property{"CurrencyAmount", kAmount, &Payment::CurrencyAmount},
    Property{"CurrencyCode", kText, &Payment::CurrencyCode},
    Property{"CurrencyCodePay", kText, &Payment::CurrencyCodePay},
    Property{"currencyRate", kReal, &Payment::currencyRate},
    Property{"Provision", kReal, ProvisionAccess{}},
    Property{"ProvisionCode", kInt16, ProvisionCodeAccess{}},
    // References and texts
    Property{"KID", kText, &Payment::KID},
    Property{"KIDabroad", kText, &Payment::KIDabroad},
    Property{"InvoiceNumber", kText, &Payment::InvoiceNumber},
    Property{"InvoiceDate", kText, &Payment::InvoiceDate},
    Property{"DueDate", kText, &Payment::DueDate},
    Property{"Reference", kText, &Payment::Reference},
    Property{"ClientReference", kText, &Payment::ClientReference},
    Property{"message", kText, &Payment::message},
    Property{"TextTilGiro", kText, &Payment::TextTilGiro},
    Property{"TextGiroAbroad", kText, &Payment::TextGiroAbroad},
    Property{"DeleteMessage", kText, &Payment::DeleteMessage},
    Property{"Artcode", kText, &Payment::Artcode},
    Property{"BankRef", kText, &Payment::BankRef},
    // Dates, kind and flags
    Property{"paymentdate", kDate, &Payment::paymentdate},
    Property{"paymenttype", kInt16, &Payment::paymenttype},
    Property{"Wageperiod", kText, &Payment::Wageperiod},
    Property{"Remitsubtype", kText, &Payment::Remitsubtype},
    Property{"IsPaymentIn", kFlag, &Payment::IsPaymentIn},
    Property{"IsMerged", kFlag, &Payment::IsMerged},
    Property{"IsKidMismatch", kFlag, &Payment::IsKidMismatch},
    // BBS and ISO 20022 identifiers and status
    Property{"BBSlopenr", kText, &Payment::BBSlopenr},
    Property{"BBSOppdragsnr", kText, &Payment::BBSOppdragsnr},
    Property{"BBStransnr", kText, &Payment::BBStransnr},
    Property{"ISOstatus", kText, &Payment::ISOstatus},
    Property{"ISOstatusdescription", kText, &Payment::ISOstatusdescription},
    Property{"ISOErrorCode", kText, &Payment::ISOErrorCode},
    Property{"ISOErrorReason", kText, &Payment::ISOErrorReason},
    Property{"OrgMsgId", kText, &Payment::OrgMsgId},
    Property{"OrgBatchID", kText, &Payment::OrgBatchID},
    Property{"OrgItemID", kText, &Payment::OrgItemID},
};

constexpr std::string_view kSubPayments = "SubPayments";
// This name and the next are held back from the plain pass in ApplyPaymentJsonAt, since their
// result depends on what was applied before. Both must keep a row in kProperties, because the
// FindProperty result is dereferenced there without a test.
constexpr std::string_view kAmountDetails = "AmountDetails";
constexpr std::string_view kProvisionCode = "ProvisionCode";
// Has no row in the table; naming it here lets input that carries it fail as read-only instead of
// as an unknown property.
constexpr std::string_view kRateFactor = "RateFactor";

// The JSON type each accessor kind carries (checked once, on first use of the table).
bool TableIsConsistent() {
  for (const Property& p : kProperties) {
    const JsonType want = std::visit(
        [](auto at) {
          using A = decltype(at);
          // Each instantiation keeps exactly one of these returns. For an accessor kind without a
          // line here the lambda would return void, and the std::visit call would not compile.
          if constexpr (std::is_same_v<A, std::string Payment::*>) return kText;
          if constexpr (std::is_same_v<A, Currency Payment::*>) return kAmount;
          if constexpr (std::is_same_v<A, double Payment::*>) return kReal;
          if constexpr (std::is_same_v<A, std::int16_t Payment::*>) return kInt16;
          if constexpr (std::is_same_v<A, bool Payment::*>) return kFlag;
          if constexpr (std::is_same_v<A, DateValue Payment::*>) return kDate;
          if constexpr (std::is_same_v<A, ProvisionAccess>) return kReal;
          if constexpr (std::is_same_v<A, ProvisionCodeAccess>) return kInt16;
        },
        p.at);
    if (want != p.type) return false;
  }
  return true;
}

// Linear search. Null means the table does not handle the name, which is also the answer for
// SubPayments and RateFactor, so callers test those two themselves.
const Property* FindProperty(std::string_view name) {
  for (const Property& p : kProperties)
    if (p.name == name) return &p;
  return nullptr;
}

// Builds the path used in error texts: "SubPayments[0]" and "Amount" give "SubPayments[0].Amount".
// An empty where gives the bare name, without a leading dot.
std::string Join(std::string_view where, std::string_view name) {
  if (where.empty()) return std::string(name);
  std::string out(where);
  out += '.';
  out += name;
  return out;
}

// Being noreturn, the Fail functions can end a value-returning reader such as JsonReal without a
// return statement after them.
[[noreturn]] void Fail(std::string text) { throw JsonInputError(text); }
[[noreturn]] void FailType(std::string_view name, std::string_view type) {
  Fail(std::string(name) + std::string(msg::kJsonExpected) + std::string(type));
}
// For a value of the right form that does not fit its target; FailType is for a value of the wrong
// form.
[[noreturn]] void FailRange(std::string_view name, std::string_view type) {
  Fail(std::string(name) + std::string(msg::kJsonOutOfRange) + std::string(type));
}

// ---- Numbers with their source text ----
// A number with a fraction or exponent is kept as a binary value holding its source text
// (JSON text never produces binary values), so money is read from the digits.
constexpr std::uint8_t kNumberSubtype = 0x4e;

// The subtype is part of the test, so a binary value that code built without it does not pass for
// a number.
bool IsNumberText(const Json& v) {
  return v.is_binary() && v.get_binary().has_subtype() &&
         v.get_binary().subtype() == kNumberSubtype;
}

bool IsAnyNumber(const Json& v) { return v.is_number() || IsNumberText(v); }

std::string NumberText(const Json& v) {
  // Unsigned is asked first because the library counts an unsigned value as an integer too; read
  // as int64, one above the signed maximum would come out negative.
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  if (IsNumberText(v)) {
    const auto& bytes = v.get_binary();
    return std::string(bytes.begin(), bytes.end());
  }
  return v.dump();  // a double built in code
}

// Builds the document from the parser's events; numbers with a fraction or exponent keep
// their text. Tracks the path for error texts and limits the nesting depth.
class DomBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // Counts open containers, the root included: 64 may be nested and the next one fails. A level of
  // sub-payments takes two, the list and the object in it, so this also bounds the recursion of
  // ApplyPaymentJsonAt for parsed input.
  static constexpr std::size_t kMaxDepth = 64;

  // The parser goes on while these handlers return true. Put never returns null, so the plain
  // values always continue; a stop comes from Open, key, binary or parse_error.
  bool null() { return Put(Json(nullptr)) != nullptr; }
  bool boolean(bool b) { return Put(Json(b)) != nullptr; }
  bool number_integer(number_integer_t v) { return Put(Json(v)) != nullptr; }
  bool number_unsigned(number_unsigned_t v) { return Put(Json(v)) != nullptr; }
  // The parsed double is dropped and its source text kept, so 0.10 stays those four characters.
  // Integers too large for 64 bits also arrive here, with all their digits.
  bool number_float(number_float_t, const string_t& text) {
    return Put(Json::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kNumberSubtype)) !=
           nullptr;
  }
  bool string(string_t& s) { return Put(Json(std::move(s))) != nullptr; }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return Open(Json::object()); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  // Called before the member's value, so the name waits in the frame until Put uses it. Duplicates
  // have to be caught here: Put assigns through operator[], and a second value would silently
  // replace the first.
  bool key(string_t& k) {
    Frame& f = frames_.back();
    if (f.container->contains(k)) {
      error_ = Path(k) + std::string(msg::kJsonDuplicateProperty);
      return false;
    }
    f.key = std::move(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string& token, const Json::exception& ex) {
    if (ex.id == 406) {  // a number beyond the range of a double
      error_ = PathHere() + std::string(msg::kJsonNumberOutOfRange) + token;
      return false;
    }
    // The library's tag is cut off: "[json.exception.parse_error.101] parse error at ..." becomes
    // "parse error at ...". The 2 skips the bracket and the space after it.
    std::string what = ex.what();
    if (auto close = what.find("] ");
        what.rfind("[json.exception", 0) == 0 && close != std::string::npos)
      what.erase(0, close + 2);
    error_ = std::string(msg::kJsonMalformed) + what;
    return false;
  }

  Json& root() { return root_; }
  const std::string& error() const { return error_; }

 private:
  // container points into the tree under root_. It stays valid because a container receives new
  // elements only while it is the innermost frame, when none of its children is open. key is used
  // for objects only.
  struct Frame {
    Json* container;
    std::string key;
  };

  // Where the next value goes, as "a.b[2].c".
  std::string PathHere() const {
    if (frames_.empty()) return "(document)";
    const Frame& f = frames_.back();
    if (f.container->is_object()) return Path(f.key);
    // The value has not been stored yet, so its index is the current size: after two elements the
    // path ends in [2].
    return Path({}) + "[" + std::to_string(f.container->size()) + "]";
  }
  // Walks every frame but the innermost, whose part the caller supplies. An outer array already
  // holds its open child, hence size() - 1. A repeated Amount in the second sub-payment gives
  // "SubPayments", then "[1]", then ".Amount".
  std::string Path(std::string_view last) const {
    std::string out;
    for (std::size_t i = 0; i + 1 < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      if (f.container->is_object()) {
        if (!out.empty()) out += '.';
        out += f.key;
      } else {
        out += "[" + std::to_string(f.container->size() - 1) + "]";
      }
    }
    if (!last.empty()) {
      if (!out.empty()) out += '.';
      out += last;
    }
    return out;
  }

  // Stores the value where the innermost frame says, or as the root when nothing is open, and
  // returns its address inside the tree so that Open can point a new frame at it.
  Json* Put(Json value) {
    if (frames_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Frame& f = frames_.back();
    if (f.container->is_object()) {
      Json& slot = (*f.container)[f.key];
      slot = std::move(value);
      return &slot;
    }
    f.container->push_back(std::move(value));
    return &f.container->back();
  }
  bool Open(Json empty) {
    if (frames_.size() >= kMaxDepth) {
      error_ = std::string(msg::kJsonTooDeep);
      return false;
    }
    // The empty container is stored in its parent first and then filled in place, so the frame
    // must hold the stored element's address and not that of the local value.
    Json* slot = Put(std::move(empty));
    frames_.push_back(Frame{slot, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  // The frames point into this member, so the builder must not be copied or moved while a parse is
  // running.
  Json root_;
  std::vector<Frame> frames_;
  std::string error_;
};

// ---- Reading one property ----

void ApplyProperty(const Property& p, const Json& v, Payment& payment, const std::string& name) {
  if (v.is_null()) return;  // absent and null both leave the creation value
  std::visit(
      [&](auto at) {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Payment::*>) {
          payment.*at = JsonText(v, name);
        } else if constexpr (std::is_same_v<A, Currency Payment::*>) {
          payment.*at = JsonAmount(v, name);
        } else if constexpr (std::is_same_v<A, double Payment::*>) {
          payment.*at = JsonReal(v, name);
        } else if constexpr (std::is_same_v<A, std::int16_t Payment::*>) {
          // The cast loses nothing, because JsonInteger has already limited the value to the
          // 16-bit range.
          payment.*at = static_cast<std::int16_t>(
              JsonInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
        } else if constexpr (std::is_same_v<A, bool Payment::*>) {
          payment.*at = JsonFlag(v, name);
        } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
          if (!v.is_string()) FailType(name, msg::kJsonDate);
          const auto& text = v.get_ref<const std::string&>();
          // Only the two strict ISO forms are taken here. Any other text, an impossible date such
          // as 2023-02-30 included, is passed to DateValue::FromText instead of being reported as
          // an error at this point.
          auto date = ParseIsoDateTime(text);
          payment.*at = date ? *date : DateValue::FromText(text);
        } else if constexpr (std::is_same_v<A, ProvisionAccess>) {
          const double real = JsonReal(v, name);
          // An exception from the setter is turned into a range error with the property's path, so
          // callers still see a JsonInputError.
          try {
            payment.SetProvision(real);
          } catch (const std::exception&) {
            FailRange(name, msg::kJsonReal);
          }
        } else if constexpr (std::is_same_v<A, ProvisionCodeAccess>) {
          const auto code = static_cast<std::int16_t>(
              JsonInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
          try {
            payment.SetProvisionCode(code);  // a code <= 0 is derived from the amounts
          } catch (const std::exception&) {
            FailRange(name, msg::kJsonInt16);
          }
        }
      },
      p.at);
}

// ---- Writing one property ----

// The property's JSON value when it differs from a new Payment's; null otherwise.
Json PropertyValue(const Property& p, const Payment& payment) {
  // Null tells PaymentToJson to leave the member out. A property explicitly set to zero, false or
  // empty text is therefore not told apart from one never set. PaymentJsonWriter::Member repeats
  // these tests, and a change to one must be made in both.
  return std::visit(
      [&](auto at) -> Json {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Payment::*>) {
          const std::string& s = payment.*at;
          return s.empty() ? Json() : Json(s);
        } else if constexpr (std::is_same_v<A, Currency Payment::*>) {
          const Currency c = payment.*at;
          // Amounts go out as text, not as a JSON number, so a reader need not pass them through a
          // binary floating-point value. JsonAmount accepts this form again.
          return c == Currency() ? Json() : Json(c.ToString());
        } else if constexpr (std::is_same_v<A, double Payment::*>) {
          const double d = payment.*at;
          return d == 0.0 ? Json() : Json(d);
        } else if constexpr (std::is_same_v<A, std::int16_t Payment::*>) {
          const std::int16_t i = payment.*at;
          return i == 0 ? Json() : Json(i);
        } else if constexpr (std::is_same_v<A, bool Payment::*>) {
          return payment.*at ? Json(true) : Json();
        } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
          const DateValue& d = payment.*at;
          return d.IsUnset() ? Json() : Json(d.ToIso());
        } else if constexpr (std::is_same_v<A, ProvisionAccess>) {
          return payment.ProvisionAmount() == Currency() ? Json() : Json(payment.Provision());
        } else {
          // Only a stored code: the read rule would store 3 as a side effect.
          const std::int16_t code = payment.StoredProvisionCode();
          return code == 0 ? Json() : Json(code);
        }
      },
      p.at);
}

// Declared ahead because this function and ApplySubPayments call each other, once per level of
// nesting.
void ApplyPaymentJsonAt(const Json& object, Payment& payment, std::string_view where);

// Adds to the payment's sub-payments without clearing the ones it already has. Each entry is added
// and completely filled before the next, so the pointer to the new sub-payment is never used after
// a later addition.
void ApplySubPayments(const Json& list, Payment& payment, const std::string& name) {
  if (list.is_null()) return;
  if (!list.is_array()) FailType(name, msg::kJsonArray);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    const std::string entry_name = name + "[" + std::to_string(i) + "]";
    if (!entry.is_object()) FailType(entry_name, msg::kJsonObject);
    Currency amount;
    // Read ahead of the other properties because AddSubPayment needs the amount for the running
    // AmountDetails. A missing or null Amount counts as a default Currency. The entry's own pass
    // below then writes the same value to the member again.
    if (auto it = entry.find("Amount"); it != entry.end() && !it->is_null())
      amount = JsonAmount(*it, Join(entry_name, "Amount"));
    Payment* sub = nullptr;
    try {
      sub = &payment.AddSubPayment(amount);
    } catch (const std::exception&) {
      FailRange(Join(entry_name, "Amount"), msg::kJsonAmount);  // AmountDetails overflowed
    }
    ApplyPaymentJsonAt(entry, *sub, entry_name);
  }
}

// Applies in a fixed order: plain properties, sub-payments, AmountDetails, ProvisionCode. Only
// names are checked up front; values are checked as they are applied, so a bad value throws with
// earlier properties already set. The names inside a sub-payment are checked when that entry is
// reached.
void ApplyPaymentJsonAt(const Json& object, Payment& payment, std::string_view where) {
  // Evaluated once, on the first payment read; the output functions do not run this check.
  static const bool consistent = TableIsConsistent();
  if (!consistent) throw std::logic_error("payment property table: type and accessor differ");
  if (!object.is_object()) FailType(where.empty() ? "(payment)" : where, msg::kJsonObject);

  // Every key is checked before anything is applied.
  for (const auto& [key, value] : object.items()) {
    if (key == kSubPayments || FindProperty(key)) continue;
    if (key == kRateFactor) Fail(Join(where, key) + std::string(msg::kJsonReadOnly));
    Fail(std::string(msg::kJsonUnknownProperty) + Join(where, key));
  }
  for (const auto& [key, value] : object.items()) {
    if (key == kSubPayments || key == kAmountDetails || key == kProvisionCode) continue;
    // The dereference relies on the loop above, which has rejected every name that is neither
    // SubPayments nor in the table.
    ApplyProperty(*FindProperty(key), value, payment, Join(where, key));
  }
  if (auto it = object.find(kSubPayments); it != object.end())
    ApplySubPayments(*it, payment, Join(where, kSubPayments));
  // An explicit AmountDetails overrides the sum of the sub-payments.
  if (auto it = object.find(kAmountDetails); it != object.end())
    ApplyProperty(*FindProperty(kAmountDetails), *it, payment, Join(where, kAmountDetails));
  // Last: writing a code of 0 or less derives it from the other amounts.
  if (auto it = object.find(kProvisionCode); it != object.end())
    ApplyProperty(*FindProperty(kProvisionCode), *it, payment, Join(where, kProvisionCode));
}

// Reads exactly count digits; signs and spaces are refused, so "+1" is no two-digit number. When
// it returns false, out may hold a partial value and must not be used.
bool Digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
  if (from + count > s.size()) return false;
  out = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// The month is tested first because it indexes kDays. By the leap rule 2000 has a 29 February and
// 1900 has none; year 0 is refused.
bool ValidDate(int y, int m, int d) {
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

}  // namespace

// ---- Output ----

Json PaymentToJson(const Payment& payment) {
  Json out = Json::object();
  for (const Property& p : kProperties) {
    Json value = PropertyValue(p, payment);
    if (!value.is_null()) out[std::string(p.name)] = std::move(value);
  }
  // An empty list is left out just like a missing one, whereas PaymentsToJson called directly
  // gives [] for an empty collection.
  if (const auto* subs = payment.SubPaymentsIfAny(); subs && subs->Count() > 0)
    out[std::string(kSubPayments)] = PaymentsToJson(subs);
  return out;
}

// A null pointer gives JSON null and an empty collection gives []. PaymentsFromJson reads both
// back as an empty collection.
Json PaymentsToJson(const Collection<Payment>* payments) {
  if (!payments) return Json();
  Json out = Json::array();
  for (const Payment& p : *payments) out.push_back(PaymentToJson(p));
  return out;
}

// Indents by two and leaves non-ASCII characters unescaped. With the replace handler an ill-formed
// UTF-8 sequence becomes the replacement character; the default handler would throw.
std::string DumpJson(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// Writes what DumpJson gives for the same values, into one text buffer.
class PaymentJsonWriter {
 public:
  // The size is tested only after a whole payment, so the text may run past kBlock; the extra 4096
  // bytes take up a small overrun without a reallocation.
  explicit PaymentJsonWriter(std::ostream& out) : out_(out) { text_.reserve(kBlock + 4096); }
  // Writes what is still buffered, so the stream must outlive the writer. WritePaymentsJson
  // depends on this, as it makes no Flush call of its own.
  ~PaymentJsonWriter() { Flush(); }
  PaymentJsonWriter(const PaymentJsonWriter&) = delete;
  PaymentJsonWriter& operator=(const PaymentJsonWriter&) = delete;

  // indent is that of the line on which the array begins. The opening bracket gets no indentation
  // itself, so it can follow a key on the same line.
  void Payments(const Collection<Payment>* payments, int indent) {
    if (payments == nullptr) {
      text_ += "null";
      return;
    }
    std::size_t count = 0;
    for (const Payment& p : *payments) Item(p, indent, count);
    End(indent, count);
  }

  // The array's next payment; count: the payments written before.
  void Item(const Payment& p, int indent, std::size_t& count) {
    // The first payment opens the array and later ones write the separator, so count must start at
    // 0 and be handed to End afterwards.
    text_ += count++ == 0 ? "[\n" : ",\n";
    Indent(indent + 2);
    Object(p, indent + 2);
    // Nested payments pass here too, so part of an outer object may already be written. No text
    // value is half written at this point, which keeps the start offset in String valid.
    if (text_.size() >= kBlock) Flush();
  }

  void End(int indent, std::size_t count) {
    // With no payments Item never wrote the opening bracket, so both brackets are written here.
    if (count == 0) {
      text_ += "[]";
      return;
    }
    text_ += '\n';
    Indent(indent);
    text_ += ']';
  }

  void Flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  // The buffer is handed to the stream once it reaches 1,048,576 bytes, so a long list is never
  // held as a whole.
  static constexpr std::size_t kBlock = 1 << 20;

  void Indent(int n) { text_.append(static_cast<std::size_t>(n), ' '); }

  // Opens the next member of an object at indent.
  void Key(std::string_view name, int indent, bool& first) {
    // The opening brace is written with the first member, since only then is it known that the
    // object is not empty.
    text_ += first ? "{\n" : ",\n";
    first = false;
    Indent(indent + 2);
    text_ += '"';
    text_ += name;
    text_ += "\": ";
  }

  void Object(const Payment& payment, int indent) {
    bool first = true;
    for (const Property& p : kProperties) Member(p, payment, indent, first);
    if (const auto* subs = payment.SubPaymentsIfAny(); subs && subs->Count() > 0) {
      Key(kSubPayments, indent, first);
      Payments(subs, indent + 2);
    }
    // first still being true means no member was written and no brace opened, so the whole empty
    // object goes out here.
    if (first) {
      text_ += "{}";
      return;
    }
    text_ += '\n';
    Indent(indent);
    text_ += '}';
  }

  // The member when PropertyValue gives a value other than null.
  void Member(const Property& p, const Payment& payment, int indent, bool& first) {
    // The branches mirror PropertyValue, with the same tests for leaving a member out. If the two
    // drift apart, the stream and the Json tree give different output for the same payment.
    std::visit(
        [&](auto at) {
          using A = decltype(at);
          if constexpr (std::is_same_v<A, std::string Payment::*>) {
            const std::string& s = payment.*at;
            if (s.empty()) return;
            Key(p.name, indent, first);
            String(s);
          } else if constexpr (std::is_same_v<A, Currency Payment::*>) {
            const Currency c = payment.*at;
            if (c == Currency()) return;
            Key(p.name, indent, first);
            String(c.ToString());
          } else if constexpr (std::is_same_v<A, double Payment::*>) {
            const double d = payment.*at;
            if (d == 0.0) return;
            Key(p.name, indent, first);
            Real(d);
          } else if constexpr (std::is_same_v<A, std::int16_t Payment::*>) {
            const std::int16_t i = payment.*at;
            if (i == 0) return;
            Key(p.name, indent, first);
            text_ += std::to_string(i);
          } else if constexpr (std::is_same_v<A, bool Payment::*>) {
            if (!(payment.*at)) return;
            Key(p.name, indent, first);
            text_ += "true";
          } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
            const DateValue& d = payment.*at;
            if (d.IsUnset()) return;
            Key(p.name, indent, first);
            String(d.ToIso());
          } else if constexpr (std::is_same_v<A, ProvisionAccess>) {
            if (payment.ProvisionAmount() == Currency()) return;
            Key(p.name, indent, first);
            Real(payment.Provision());
          } else {
            const std::int16_t code = payment.StoredProvisionCode();
            if (code == 0) return;
            Key(p.name, indent, first);
            text_ += std::to_string(code);
          }
        },
        p.at);
  }

  // Reals keep the library's own shortest form.
  void Real(double d) { text_ += Json(d).dump(); }

  // Well-formed UTF-8 is written here with the library's escapes; a text with an ill-formed
  // sequence leaves it to the library, which replaces that sequence.
  void String(std::string_view s) {
    const std::size_t start = text_.size();
    text_ += '"';
    for (std::size_t i = 0; i < s.size();) {
      const auto u = static_cast<unsigned char>(s[i]);
      if (u >= 0x80) {
        const std::size_t n = Utf8Length(s, i);
        if (n == 0) {
          // Takes back everything written for this text, the opening quote included, because the
          // library writes the complete value with its own quotes.
          text_.resize(start);
          text_ += Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
          return;
        }
        // A multi-byte character is copied unescaped, as DumpJson does with its ASCII-only option
        // off.
        text_.append(s.data() + i, n);
        i += n;
        continue;
      }
      Escaped(static_cast<char>(u));
      ++i;
    }
    text_ += '"';
  }

  void Escaped(char c) {
    switch (c) {
      case '"':
        text_ += "\\\"";
        return;
      case '\\':
        text_ += "\\\\";
        return;
      case '\b':
        text_ += "\\b";
        return;
      case '\t':
        text_ += "\\t";
        return;
      case '\n':
        text_ += "\\n";
        return;
      case '\f':
        text_ += "\\f";
        return;
      case '\r':
        text_ += "\\r";
        return;
      default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      text_ += "\\u00";
      text_ += kHex[(c >> 4) & 0xF];
      text_ += kHex[c & 0xF];
      return;
    }
    text_ += c;
  }

  // The length of the well-formed UTF-8 sequence of two to four bytes at s[i]; 0 when ill-formed
  // (overlong forms, surrogates and code points beyond U+10FFFF included).
  static std::size_t Utf8Length(std::string_view s, std::size_t i) {
    // Past the end this gives 0, which is no continuation byte, so a sequence cut off at the end
    // of the text counts as ill-formed and nothing beyond it is read.
    const auto at = [&](std::size_t k) {
      return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
    };
    const unsigned b0 = at(0), b1 = at(1);
    auto tail = [](unsigned b) { return b >= 0x80 && b <= 0xBF; };
    if (b0 >= 0xC2 && b0 <= 0xDF) return tail(b1) ? 2 : 0;
    // Bounds for the second byte, narrowed for four lead bytes: E0 from A0 and F0 from 90 exclude
    // overlong forms, ED up to 9F excludes surrogates, and F4 up to 8F stops at U+10FFFF.
    unsigned lo = 0x80, hi = 0xBF;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
    if (b0 >= 0xE0 && b0 <= 0xEF) return b1 >= lo && b1 <= hi && tail(at(2)) ? 3 : 0;
    if (b0 >= 0xF0 && b0 <= 0xF4) return b1 >= lo && b1 <= hi && tail(at(2)) && tail(at(3)) ? 4 : 0;
    // Reached by lone continuation bytes, by C0 and C1, which could only start overlong forms, and
    // by F5 and above.
    return 0;
  }

  std::ostream& out_;
  std::string text_;
};

}  // namespace

void WritePaymentsJson(std::ostream& out, const Collection<Payment>* payments, int indent) {
  PaymentJsonWriter writer(out);
  writer.Payments(payments, indent);
}

// Wraps the writer, whose type is local to this source file, so that the class can hold it through
// a pointer to an incomplete type.
struct PaymentsJsonStream::Writer {
  explicit Writer(std::ostream& out) : json(out) {}
  PaymentJsonWriter json;
};

PaymentsJsonStream::PaymentsJsonStream(std::ostream& out, int indent)
    : writer_(std::make_unique<Writer>(out)), indent_(indent) {}

// Defined here because deleting Writer needs its complete type. Destruction also flushes text
// still buffered, but it does not close the array; that takes Finish.
PaymentsJsonStream::~PaymentsJsonStream() = default;

// count_ carries the position from call to call, so the first payment opens the array and the rest
// are separated by commas.
void PaymentsJsonStream::Add(const Payment& payment) {
  writer_->json.Item(payment, indent_, count_);
}

// To be called once, after the last Add, as each call writes an array end. Without any Add the
// result is []. The flush hands the text to the stream now and not only at destruction.
void PaymentsJsonStream::Finish() {
  writer_->json.End(indent_, count_);
  writer_->json.Flush();
}

// ---- Input ----

Json ParseJson(std::string_view text) {
  DomBuilder builder;
  bool ok = false;
  try {
    // The whole text must be one JSON document; anything but white space after it is a parse
    // error. Failures usually come back as false with the reason in the builder, while the catch
    // covers exceptions the library throws itself.
    ok = Json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const Json::exception& e) {
    throw JsonInputError(std::string(msg::kJsonMalformed) + e.what());
  }
  if (!ok) {
    throw JsonInputError(builder.error().empty() ? std::string(msg::kJsonMalformed)
                                                 : builder.error());
  }
  return std::move(builder.root());
}

// The payment may already hold values: properties that are absent or null keep them. If this
// throws, the payment may be partly changed.
void ApplyPaymentJson(const Json& object, Payment& payment, std::string_view where) {
  ApplyPaymentJsonAt(object, payment, where);
}

// Fills a new payment, so when a value is rejected the caller is not left with a half-filled one.
Payment PaymentFromJson(const Json& object, std::string_view where) {
  Payment payment;
  ApplyPaymentJsonAt(object, payment, where);
  return payment;
}

// Null counts as an empty list. Entries are named by index in errors, such as where followed by
// "[2]" for the third, and the first bad entry ends the whole read.
Collection<Payment> PaymentsFromJson(const Json& array, std::string_view where) {
  Collection<Payment> out;
  if (array.is_null()) return out;
  if (!array.is_array()) FailType(where, msg::kJsonArray);
  for (std::size_t i = 0; i < array.size(); ++i)
    out.Add(PaymentFromJson(array[i], std::string(where) + "[" + std::to_string(i) + "]"));
  return out;
}

// ---- Typed values ----

std::string JsonText(const Json& value, std::string_view name) {
  // Nothing is converted: the number 123 is refused for a text property, and so is null, which
  // ApplyProperty filters out beforehand.
  if (!value.is_string()) FailType(name, msg::kJsonText);
  return value.get<std::string>();
}

bool JsonFlag(const Json& value, std::string_view name) {
  if (!value.is_boolean()) FailType(name, msg::kJsonFlag);
  return value.get<bool>();
}

std::int64_t JsonInteger(const Json& value, std::string_view name, std::int64_t min,
                         std::int64_t max, std::string_view type_name) {
  if (value.is_number_unsigned()) {
    const std::uint64_t u = value.get<std::uint64_t>();
    // max is tested for being negative first, because its cast to unsigned would otherwise become
    // a huge limit. With the 16-bit limits 40000 exceeds 32767 and fails as out of range.
    if (max < 0 || u > static_cast<std::uint64_t>(max)) FailRange(name, type_name);
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) {
    const std::int64_t i = value.get<std::int64_t>();
    if (i < min || i > max) FailRange(name, type_name);
    return i;
  }
  if (IsNumberText(value)) {
    // An integer beyond 64 bits arrives as a number with a fraction or exponent.
    const std::string text = NumberText(value);
    // Text without point or exponent is a whole number too long for 64 bits, so it is out of
    // range. 3.5 and 1e3 go on to the type error below, even though 1e3 has a whole value.
    if (text.find_first_of(".eE") == std::string::npos) FailRange(name, type_name);
  }
  FailType(name, type_name);
}

double JsonReal(const Json& value, std::string_view name) {
  if (value.is_number_integer() || value.is_number_unsigned() || IsNumberText(value)) {
    const std::string text = NumberText(value);
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);  // JSON number syntax: locale-free
    if (!std::isfinite(d)) FailRange(name, msg::kJsonReal);
    return d;
  }
  // Parsed numbers never get here, since they arrive as integers or as number text; this serves a
  // Json value that code built from a double.
  if (value.is_number_float()) return value.get<double>();
  FailType(name, msg::kJsonReal);
}

Currency JsonAmount(const Json& value, std::string_view name) {
  // Strings, the form the output uses, go to Currency::Parse as they stand. Numbers go there as
  // their decimal digits, so a parsed amount never passes through a double.
  std::string text;
  if (value.is_string()) {
    text = value.get<std::string>();
  } else if (IsAnyNumber(value)) {
    text = NumberText(value);
    // An exponent is written out as plain digits first ("1.5e2" is 150).
    if (auto e = text.find_first_of("eE"); e != std::string::npos) {
      const std::string_view exp_text(text.c_str() + e + 1);
      int exp = 0;
      // std::from_chars accepts a minus sign but no plus sign, so a leading plus is skipped.
      auto [ptr, ec] = std::from_chars(exp_text.data() + (exp_text.starts_with('+') ? 1 : 0),
                                       exp_text.data() + exp_text.size(), exp);
      // The limits on the exponent also bound the number of zeros added below, so a short input
      // such as 1e999999 cannot grow into a huge text.
      if (ec != std::errc() || ptr != exp_text.data() + exp_text.size() || exp > 40 || exp < -60)
        FailRange(name, msg::kJsonAmount);
      std::string mantissa = text.substr(0, e);
      const bool neg = !mantissa.empty() && mantissa[0] == '-';
      if (neg) mantissa.erase(0, 1);
      std::string digits;
      // point is the number of digits before the decimal point; without a point in the mantissa
      // that is all of them. For 1.5e2 digits is "15" and point goes from 1 to 3.
      long point = static_cast<long>(mantissa.size());
      for (std::size_t i = 0; i < mantissa.size(); ++i) {
        if (mantissa[i] == '.')
          point = static_cast<long>(i);
        else
          digits += mantissa[i];
      }
      point += exp;
      // The value lies below 1, so zeros go in front: -2.5e-3 has digits "25" and point -2, which
      // gives "0025" and in the end "-0.0025".
      if (point <= 0) {
        digits = std::string(static_cast<std::size_t>(-point), '0') + digits;
        point = 0;
      }
      // Zeros fill up to the point: for 1.5e2 "15" becomes "150", and the text is "150." before
      // the closing step makes it "150.0".
      if (point >= static_cast<long>(digits.size()))
        digits += std::string(static_cast<std::size_t>(point) - digits.size(), '0');
      text = (neg ? "-" : "") + (point == 0 ? std::string("0") : digits.substr(0, point)) + "." +
             digits.substr(static_cast<std::size_t>(point));
      if (text.back() == '.') text += '0';
    }
  } else {
    FailType(name, msg::kJsonAmount);
  }
  auto amount = Currency::Parse(text);
  if (!amount) {
    // Digits that do not fit are out of range; anything else is not an amount.
    bool numeric = !text.empty();
    // Decides only which error is reported. Digits, points, signs and spaces with at least one
    // digit mean an amount that does not fit; "abc" or a lone "-" is a type error.
    for (char c : text)
      if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
            c == ' '))
        numeric = false;
    if (numeric && text.find_first_of("0123456789") != std::string::npos)
      FailRange(name, msg::kJsonAmount);
    FailType(name, msg::kJsonAmount);
  }
  return *amount;
}

std::optional<DateValue> ParseIsoDateTime(std::string_view text) {
  // The lengths are those of 2024-05-31 and 2024-05-31T08:30:00. Fractions of a second and zone
  // suffixes change the length and give no result, and the fixed length makes the index reads
  // below stay within the text.
  if (text.size() != 10 && text.size() != 19) return std::nullopt;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!Digits(text, 0, 4, y) || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d) || !ValidDate(y, mo, d))
    return std::nullopt;
  if (text.size() == 19) {
    if (text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' || !Digits(text, 14, 2, mi) ||
        text[16] != ':' || !Digits(text, 17, 2, s) || h > 23 || mi > 59 || s > 59)
      return std::nullopt;
  }
  // For a date alone the hour, minute and second are still 0, so it stands for midnight.
  return DateValue::FromYmd(y, mo, d, h, mi, s);
}

}  // namespace sorvalen::facade
