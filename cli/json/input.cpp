/*
 * Fills Payment objects and writing settings from parsed JSON, and stops at the first problem by
 * throwing. LoadWriteInput hands each setting to ApplySetting and the payments array to
 * PaymentsFromJson, which builds one Payment per entry. ApplyPaymentJsonAt fills a payment and
 * works with ApplySubPayments in a recursion that follows the nesting of the input. The property
 * and settings tables hold variants that say how a value is stored, and std::visit picks the
 * conversion for each. A path for the error texts is built up on the way down.
 */
#include "json/input.h"

#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "common/messages.h"
#include "facade/write_settings.h"
#include "json/parse.h"
#include "json/properties.h"
#include "platform/text_table.h"

namespace sorvalen::cli {
namespace {

// An empty where means the top level, so no dot is put in front: "" and "Amount" give "Amount".
std::string Join(std::string_view where, std::string_view name) {
  if (where.empty()) return std::string(name);
  std::string out(where);
  out += '.';
  out += name;
  return out;
}

[[noreturn]] void Fail(std::string text) { throw JsonInputError(text); }

// ---- Reading one property ----

void ApplyProperty(const PaymentProperty& p, const Json& v, Payment& payment,
                   const std::string& name) {
  if (v.is_null()) return;  // absent and null both leave the creation value
  // The alternative held in p.at selects the branch. The chain has no final else, so an
  // alternative added to the variant needs its own branch here, or its values are dropped without
  // an error.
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
          // The cast relies on the limits passed to JsonInteger, which are those of the target
          // type.
          payment.*at = static_cast<std::int16_t>(
              JsonInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
        } else if constexpr (std::is_same_v<A, bool Payment::*>) {
          payment.*at = JsonFlag(v, name);
        } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
          if (!v.is_string()) FailJsonType(name, msg::kJsonDate);
          const auto& text = v.get_ref<const std::string&>();
          auto date = ParseIsoDateTime(text);
          // Only a value that is not a string is an error. Text that ParseIsoDateTime does not
          // accept is kept through DateValue::FromText.
          payment.*at = date ? *date : DateValue::FromText(text);
        } else if constexpr (std::is_same_v<A, ProvisionAccess>) {
          const double real = JsonReal(v, name);
          // The setter can throw while it works out the amounts. The catch turns that into an
          // input error that names the property.
          try {
            payment.SetProvision(real);
          } catch (const std::exception&) {
            FailJsonRange(name, msg::kJsonReal);
          }
        } else if constexpr (std::is_same_v<A, ProvisionCodeAccess>) {
          const auto code = static_cast<std::int16_t>(
              JsonInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
          try {
            payment.SetProvisionCode(code);  // a code <= 0 is derived from the amounts
          } catch (const std::exception&) {
            FailJsonRange(name, msg::kJsonInt16);
          }
        }
      },
      p.at);
}

// Declared ahead because it and ApplySubPayments call each other, one round for each level of
// sub-payments.
void ApplyPaymentJsonAt(const Json& object, Payment& payment, std::string_view where);

void ApplySubPayments(const Json& list, Payment& payment, const std::string& name) {
  if (list.is_null()) return;
  if (!list.is_array()) FailJsonType(name, msg::kJsonArray);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Json& entry = list[i];
    // The index counts from zero, so the second entry of a top-level payment is named
    // "SubPayments[1]".
    const std::string entry_name = name + "[" + std::to_string(i) + "]";
    if (!entry.is_object()) FailJsonType(entry_name, msg::kJsonObject);
    // Read before the sub-payment exists, because AddSubPayment takes the amount. An absent or
    // null Amount leaves the default Currency.
    Currency amount;
    if (auto it = entry.find("Amount"); it != entry.end() && !it->is_null())
      amount = JsonAmount(*it, Join(entry_name, "Amount"));
    Payment* sub = nullptr;
    try {
      sub = &payment.AddSubPayment(amount);
    } catch (const std::exception&) {
      FailJsonRange(Join(entry_name, "Amount"), msg::kJsonAmount);  // AmountDetails overflowed
    }
    // The entry's own keys are checked only here, after the parent's plain properties and the
    // earlier entries have been applied.
    ApplyPaymentJsonAt(entry, *sub, entry_name);
  }
}

void ApplyPaymentJsonAt(const Json& object, Payment& payment, std::string_view where) {
  if (!object.is_object()) FailJsonType(where.empty() ? "(payment)" : where, msg::kJsonObject);

  // Every key is checked before anything is applied.
  for (const auto& [key, value] : object.items()) {
    if (key == kSubPayments || FindPaymentProperty(key)) continue;
    // A key that is known but cannot be written gets a text of its own instead of being reported
    // as unknown.
    if (key == kRateFactor) Fail(Join(where, key) + std::string(msg::kJsonReadOnly));
    Fail(std::string(msg::kJsonUnknownProperty) + Join(where, key));
  }
  // The pointer from FindPaymentProperty is used without a test because the loop above has let
  // through only names it finds, apart from kSubPayments, which is skipped.
  for (const auto& [key, value] : object.items()) {
    // These three wait for the steps below, wherever they stand in the object. An AmountDetails of
    // 50 written ahead of sub-payments of 10 and 20 therefore still ends as 50.
    if (key == kSubPayments || key == kAmountDetails || key == kProvisionCode) continue;
    ApplyProperty(*FindPaymentProperty(key), value, payment, Join(where, key));
  }
  if (auto it = object.find(kSubPayments); it != object.end())
    ApplySubPayments(*it, payment, Join(where, kSubPayments));
  // An explicit AmountDetails overrides the sum of the sub-payments.
  if (auto it = object.find(kAmountDetails); it != object.end())
    ApplyProperty(*FindPaymentProperty(kAmountDetails), *it, payment, Join(where, kAmountDetails));
  // Last: writing a code of 0 or less derives it from the other amounts.
  if (auto it = object.find(kProvisionCode); it != object.end())
    ApplyProperty(*FindPaymentProperty(kProvisionCode), *it, payment, Join(where, kProvisionCode));
}

// ---- Settings ----

void ApplySetting(const facade::WriteSetting& s, const Json& v, Paymentfile& file,
                  const std::string& name) {
  // A null leaves the setting as file already has it.
  if (v.is_null()) return;
  std::visit(
      [&](auto at) {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Paymentfile::*>) {
          file.*at = JsonText(v, name);
        } else if constexpr (std::is_same_v<A, std::int32_t Paymentfile::*>) {
          file.*at = static_cast<std::int32_t>(
              JsonInteger(v, name, INT32_MIN, INT32_MAX, msg::kJsonInt32));
        } else if constexpr (std::is_same_v<A, std::int16_t Paymentfile::*>) {
          file.*at = static_cast<std::int16_t>(
              JsonInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
        } else if constexpr (std::is_same_v<A, bool Paymentfile::*>) {
          file.*at = JsonFlag(v, name);
        } else if constexpr (std::is_same_v<A, facade::OrgNumberSetting>) {
          file.SetOrgNumber(JsonText(v, name));
        } else {
          // An alternative added to the settings variant stops the build here until it gets a
          // branch.
          static_assert(std::is_same_v<A, facade::CompanyAddressSetting>);
          if (v.is_string())
            file.SetCompanyAddress(v.get<std::string>());
          else if (v.is_object())
            file.SetCompanyAddress(CompanyAddressText(v, name));
          else
            FailJsonType(name, msg::kJsonAddress);
        }
      },
      s.at);
}

}  // namespace

Payment PaymentFromJson(const Json& object, std::string_view where) {
  Payment payment;
  ApplyPaymentJsonAt(object, payment, where);
  return payment;
}

Collection<Payment> PaymentsFromJson(const Json& array, std::string_view where) {
  Collection<Payment> out;
  if (array.is_null()) return out;
  if (!array.is_array()) FailJsonType(where, msg::kJsonArray);
  // A throw from one entry abandons the whole collection, so the caller gets all the payments or
  // none.
  for (std::size_t i = 0; i < array.size(); ++i)
    out.Add(PaymentFromJson(array[i], std::string(where) + "[" + std::to_string(i) + "]"));
  return out;
}

std::string CompanyAddressText(const Json& object, std::string_view name) {
  // This order fixes the columns, whatever order the keys have in the object.
  static constexpr std::string_view kColumns[] = {"adresse", "postnr", "poststed", "landkode"};
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (auto c : kColumns) known = known || key == c;
    if (!known) throw JsonInputError(std::string(msg::kJsonUnknownProperty) + Join(name, key));
  }
  TextTable table;
  std::size_t column = 1;
  // All four columns are written even when keys are absent or null. With only postnr "0150", row 1
  // has the four names and row 2 has an empty cell, 0150 and two empty cells.
  for (auto c : kColumns) {
    table.SetCell(column, 1, std::string(c));
    auto it = object.find(c);
    table.SetCell(
        column, 2,
        it == object.end() || it->is_null() ? std::string() : JsonText(*it, Join(name, c)));
    ++column;
  }
  return table.ToText();
}

void LoadWriteInput(const Json& input, Paymentfile& file, Collection<Payment>& payments) {
  if (!input.is_object()) FailJsonType("(input)", msg::kJsonObject);
  for (const auto& [key, value] : input.items())
    if (key != "settings" && key != "payments")
      throw JsonInputError(std::string(msg::kJsonUnknownProperty) + key);

  if (auto it = input.find("settings"); it != input.end() && !it->is_null()) {
    if (!it->is_object()) FailJsonType("settings", msg::kJsonObject);
    // Settings are looked up and applied one by one, so those ahead of an unknown name are already
    // in file when the error is thrown.
    for (const auto& [key, value] : it->items()) {
      const facade::WriteSetting* found = facade::FindWriteSetting(key);
      if (!found) throw JsonInputError(std::string(msg::kJsonUnknownProperty) + "settings." + key);
      ApplySetting(*found, value, file, "settings." + key);
    }
  }
  if (auto it = input.find("payments"); it != input.end()) {
    // Read into a local collection first, so an error in any entry leaves payments as it was. The
    // settings have been applied by then.
    Collection<Payment> read = PaymentsFromJson(*it, "payments");
    if (payments.empty()) {
      payments = std::move(read);  // each payment is held once, not twice for a moment
    } else {
      for (Payment& p : read) payments.Add(std::move(p));
    }
  }
}

}  // namespace sorvalen::cli
