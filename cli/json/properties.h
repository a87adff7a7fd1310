// The properties of a Payment by the names its JSON form uses, in the order of the Payment
// record's tables (parties, accounts, amounts, references, dates and flags, identifiers and
// status). RateFactor is derived and never exchanged; SubPayments follows the table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"

namespace sorvalen::cli {

// The form a property takes in JSON, which need not match how its name reads: InvoiceDate and
// DueDate are kText because their members are strings, while paymentdate is a DateValue and so
// kDate.
enum class JsonType { kText, kAmount, kReal, kInt16, kFlag, kDate };

// These two tags are empty because their type alone tells a std::visit which Payment functions to
// use, for properties reached through functions instead of a member pointer.
struct ProvisionAccess {};      // Provision(): stored as an amount, handed out as a real
struct ProvisionCodeAccess {};  // StoredProvisionCode() out, SetProvisionCode() in

using PropertyAccess = std::variant<std::string Payment::*, Currency Payment::*, double Payment::*,
                                    std::int16_t Payment::*, bool Payment::*, DateValue Payment::*,
                                    ProvisionAccess, ProvisionCodeAccess>;

// One row of the table, holding what is needed to exchange a property without naming its member in
// code.
struct PaymentProperty {
  // Matched exactly, including case: "countrycode" and "CurrencyCode" are spelled as the table has
  // them.
  std::string_view name;
  // Stated separately from `at`; the static_assert below keeps the two in agreement.
  JsonType type;
  // Either a pointer to the member, to be applied to a given Payment, or one of the tags above.
  PropertyAccess at;
};

// The order of the rows is the order of the output, so moving a row changes the text that the
// golden tests compare. The array's size is deduced from the rows, so a new property needs no
// count changed, only a type that fits its accessor.
inline constexpr std::array kPaymentProperties{
    // Parties and addresses
    PaymentProperty{"Name", JsonType::kText, &Payment::Name},
    PaymentProperty{"Address", JsonType::kText, &Payment::Address},
    PaymentProperty{"Address2", JsonType::kText, &Payment::Address2},
    PaymentProperty{"PostalCode", JsonType::kText, &Payment::PostalCode},
    PaymentProperty{"City", JsonType::kText, &Payment::City},
    PaymentProperty{"Country", JsonType::kText, &Payment::Country},
    PaymentProperty{"countrycode", JsonType::kText, &Payment::countrycode},
    PaymentProperty{"CustomerNo", JsonType::kText, &Payment::CustomerNo},
    PaymentProperty{"ReskontroNo", JsonType::kText, &Payment::ReskontroNo},
    PaymentProperty{"OrgNumber", JsonType::kText, &Payment::OrgNumber},
    // Accounts and banks
    PaymentProperty{"Giro", JsonType::kText, &Payment::Giro},
    PaymentProperty{"GiroPaidFrom", JsonType::kText, &Payment::GiroPaidFrom},
    PaymentProperty{"GiroPaidFromBIC", JsonType::kText, &Payment::GiroPaidFromBIC},
    PaymentProperty{"GiroPaidFromCurrency", JsonType::kText, &Payment::GiroPaidFromCurrency},
    PaymentProperty{"IBAN", JsonType::kText, &Payment::IBAN},
    PaymentProperty{"SWIFTcode", JsonType::kText, &Payment::SWIFTcode},
    PaymentProperty{"SWIFTcoderembbank", JsonType::kText, &Payment::SWIFTcoderembbank},
    PaymentProperty{"Bankname", JsonType::kText, &Payment::Bankname},
    PaymentProperty{"Bankaddress", JsonType::kText, &Payment::Bankaddress},
    PaymentProperty{"Bankaddress2", JsonType::kText, &Payment::Bankaddress2},
    PaymentProperty{"Bankaddress3", JsonType::kText, &Payment::Bankaddress3},
    PaymentProperty{"BankLandkode", JsonType::kText, &Payment::BankLandkode},
    PaymentProperty{"Bankkode", JsonType::kText, &Payment::Bankkode},
    // Amounts, currency and charges
    PaymentProperty{"Amount", JsonType::kAmount, &Payment::Amount},
    PaymentProperty{"AmountDetails", JsonType::kAmount, &Payment::AmountDetails},
    PaymentProperty{"OrgAmount", JsonType::kAmount, &Payment::OrgAmount},
    PaymentProperty{"CurrencyAmount", JsonType::kAmount, &Payment::CurrencyAmount},
    PaymentProperty{"CurrencyCode", JsonType::kText, &Payment::CurrencyCode},
    PaymentProperty{"CurrencyCodePay", JsonType::kText, &Payment::CurrencyCodePay},
    PaymentProperty{"currencyRate", JsonType::kReal, &Payment::currencyRate},
    PaymentProperty{"Provision", JsonType::kReal, ProvisionAccess{}},
    PaymentProperty{"ProvisionCode", JsonType::kInt16, ProvisionCodeAccess{}},
    // References and texts
    PaymentProperty{"KID", JsonType::kText, &Payment::KID},
    PaymentProperty{"KIDabroad", JsonType::kText, &Payment::KIDabroad},
    PaymentProperty{"InvoiceNumber", JsonType::kText, &Payment::InvoiceNumber},
    PaymentProperty{"InvoiceDate", JsonType::kText, &Payment::InvoiceDate},
    PaymentProperty{"DueDate", JsonType::kText, &Payment::DueDate},
    PaymentProperty{"Reference", JsonType::kText, &Payment::Reference},
    PaymentProperty{"ClientReference", JsonType::kText, &Payment::ClientReference},
    PaymentProperty{"message", JsonType::kText, &Payment::message},
    PaymentProperty{"TextTilGiro", JsonType::kText, &Payment::TextTilGiro},
    PaymentProperty{"TextGiroAbroad", JsonType::kText, &Payment::TextGiroAbroad},
    PaymentProperty{"DeleteMessage", JsonType::kText, &Payment::DeleteMessage},
    PaymentProperty{"Artcode", JsonType::kText, &Payment::Artcode},
    PaymentProperty{"BankRef", JsonType::kText, &Payment::BankRef},
    // Dates, kind and flags
    PaymentProperty{"paymentdate", JsonType::kDate, &Payment::paymentdate},
    PaymentProperty{"paymenttype", JsonType::kInt16, &Payment::paymenttype},
    PaymentProperty{"Wageperiod", JsonType::kText, &Payment::Wageperiod},
    PaymentProperty{"Remitsubtype", JsonType::kText, &Payment::Remitsubtype},
    PaymentProperty{"IsPaymentIn", JsonType::kFlag, &Payment::IsPaymentIn},
    PaymentProperty{"IsMerged", JsonType::kFlag, &Payment::IsMerged},
    PaymentProperty{"IsKidMismatch", JsonType::kFlag, &Payment::IsKidMismatch},
    // BBS and ISO 20022 identifiers and status
    PaymentProperty{"BBSlopenr", JsonType::kText, &Payment::BBSlopenr},
    PaymentProperty{"BBSOppdragsnr", JsonType::kText, &Payment::BBSOppdragsnr},
    PaymentProperty{"BBStransnr", JsonType::kText, &Payment::BBStransnr},
    PaymentProperty{"ISOstatus", JsonType::kText, &Payment::ISOstatus},
    PaymentProperty{"ISOstatusdescription", JsonType::kText, &Payment::ISOstatusdescription},
    PaymentProperty{"ISOErrorCode", JsonType::kText, &Payment::ISOErrorCode},
    PaymentProperty{"ISOErrorReason", JsonType::kText, &Payment::ISOErrorReason},
    PaymentProperty{"OrgMsgId", JsonType::kText, &Payment::OrgMsgId},
    PaymentProperty{"OrgBatchID", JsonType::kText, &Payment::OrgBatchID},
    PaymentProperty{"OrgItemID", JsonType::kText, &Payment::OrgItemID},
};

// SubPayments and RateFactor have no row in the table, so FindPaymentProperty returns null for
// them and a caller must handle these names itself. AmountDetails and ProvisionCode do have rows;
// if one is renamed, its constant must change too, as nothing here compares the two spellings.
inline constexpr std::string_view kSubPayments = "SubPayments";
inline constexpr std::string_view kAmountDetails = "AmountDetails";
inline constexpr std::string_view kProvisionCode = "ProvisionCode";
inline constexpr std::string_view kRateFactor = "RateFactor";

// The JSON type each kind of accessor carries.
template <class A>
constexpr JsonType JsonTypeOf() {
  // The conditions exclude one another, so one return remains for each accessor kind. A kind added
  // to PropertyAccess needs a branch here; without it there is no value to return, and the
  // compile-time check below cannot be evaluated for a row that uses it.
  if constexpr (std::is_same_v<A, std::string Payment::*>) return JsonType::kText;
  if constexpr (std::is_same_v<A, Currency Payment::*>) return JsonType::kAmount;
  // The provision is a real here although it is stored as an amount, since the tag stands for the
  // value as handed out.
  if constexpr (std::is_same_v<A, double Payment::*> || std::is_same_v<A, ProvisionAccess>)
    return JsonType::kReal;
  if constexpr (std::is_same_v<A, std::int16_t Payment::*> ||
                std::is_same_v<A, ProvisionCodeAccess>)
    return JsonType::kInt16;
  if constexpr (std::is_same_v<A, bool Payment::*>) return JsonType::kFlag;
  if constexpr (std::is_same_v<A, DateValue Payment::*>) return JsonType::kDate;
}

// Visits each row's accessor and compares the type derived from it with the one the row states.
// Only the accessor's type is used, so no Payment is needed and the whole check runs at compile
// time.
constexpr bool PropertyTypesMatchAccessors() {
  for (const PaymentProperty& p : kPaymentProperties)
    if (std::visit([](auto at) { return JsonTypeOf<decltype(at)>(); }, p.at) != p.type)
      return false;
  return true;
}
// Stops the build if, for example, paymentdate were marked kText while pointing at a DateValue. It
// cannot tell whether a name goes with its member: a "City" row pointing at &Payment::Country
// would pass, because both are text.
static_assert(PropertyTypesMatchAccessors(), "a property's JSON type differs from its accessor");

// A linear search that returns the first row with this exact name, or null for an unknown one, so
// the result must be tested before use. The pointer refers to the constant table itself: it stays
// valid for the whole run and is not the caller's to free.
constexpr const PaymentProperty* FindPaymentProperty(std::string_view name) {
  for (const PaymentProperty& p : kPaymentProperties)
    if (p.name == name) return &p;
  return nullptr;
}

}  // namespace sorvalen::cli
