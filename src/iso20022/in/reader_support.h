// Pieces shared by the ISO 20022 readers: loading the received document, simple text mappings,
// amount reads and the account list. Private to iso20022/in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "common/payment_sink.h"
#include "platform/received_xml.h"
#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/currency.h"
#include "sorvalen/payment.h"

namespace sorvalen::iso_in {

// The payments a reading hands to its sink, collected in order.
template <class Read>
Collection<Payment> Collect(Read&& read) {
  Collection<Payment> payments;
  read(CollectInto(payments));
  return payments;
}

// The received document; nothing when it is not loadable XML (a DOCTYPE counts as not loadable).
std::shared_ptr<const ReceivedXml> LoadDocument(const std::string& filename);
std::shared_ptr<const ReceivedXml> LoadDocument(const StringBuffer& sb);

// The amount of an element (its text: "." taken as the locale's decimal separator, 0 when not a
// number) and its Ccy attribute; an empty node gives 0 and empty.
Currency AmountOf(XNode element);
std::string CurrencyOf(XNode element);

std::string Lower(std::string_view text);
// The first or last n characters (code points of UTF-8 text); the whole text when shorter.
std::string FirstCharacters(std::string_view text, std::size_t n);
std::string LastCharacters(std::string_view text, std::size_t n);

// Adds account with itself as key; an account already present is skipped.
void AddUnique(Collection<std::string>& list, const std::string& account);

// amount x numerator / denominator, exact, rounded once to 4 decimals (halves to even). Throws
// std::overflow_error when the result leaves the amount range, std::domain_error for a zero
// denominator.
Currency MulDiv(Currency amount, Currency numerator, Currency denominator);
// q = n / d rounded half to even to `decimals` (0..8) decimals, then held with 4 decimals (halves
// to even again when decimals > 4).
Currency RoundedQuotient(Currency n, Currency d, int decimals);

}  // namespace sorvalen::iso_in
