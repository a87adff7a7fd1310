// Readable texts for the ISO 20022 status and reason codes that banks put into status reports
// (pain.002, camt.029) and the group status of a received file. No lookup fails: an unknown or
// empty code gives the empty text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvalen {

// Payment status (group, payment information or transaction status). The code is trimmed and
// upper-cased first. Name + "\r\n" + definition; PART and RJCT give their definition alone.
std::string StatusCodeText(std::string_view code);

// Cancellation status (camt.029). Compared as given: no trimming, case-sensitive.
// Name + "\r\n" + definition.
std::string CancellationStatusText(std::string_view code);

// Status reason (ExternalStatusReason1Code). The code is trimmed and upper-cased first.
std::string ReasonCodeText(std::string_view code);

// The reason table's size and its codes in table order (tests and the command's listing).
std::size_t ReasonCodeCount();
std::string_view ReasonCodeAt(std::size_t index);

}  // namespace sorvalen
