// Payments and the `write` input from their JSON form. Every problem (an unknown property, a
// value of the wrong type or out of range) throws JsonInputError naming the property.
#pragma once

#include <string>
#include <string_view>

#include "json/json.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen::cli {

// A payment from an object of payment properties. Plain properties first, then each
// SubPayments entry (AddSubPayment(Amount), then its other properties), then an explicit
// AmountDetails, then ProvisionCode. `where` prefixes property names in error texts
// ("payments[2]" gives "payments[2].Amount").
Payment PaymentFromJson(const Json& object, std::string_view where = {});
// An array of payment objects (null gives an empty collection).
Collection<Payment> PaymentsFromJson(const Json& array, std::string_view where = "payments");

// The `write` input {"settings": {...}, "payments": [...]}: applies the settings to file and
// appends the payments. Either key may be absent or null. Settings are named as in the table of
// writing settings; CompanyAddress is the text table text, or an object with adresse, postnr,
// poststed, landkode (a keyed table: names in row 1, values in row 2).
void LoadWriteInput(const Json& input, Paymentfile& file, Collection<Payment>& payments);
// The text table text of a CompanyAddress object.
std::string CompanyAddressText(const Json& object, std::string_view name);

}  // namespace sorvalen::cli
