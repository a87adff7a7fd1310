// The ISO 20022 readers. They never set m_error for content: unreadable input gives nothing,
// a missing element reads as empty text or 0.
#pragma once

#include <optional>
#include <string>

#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

#define SORVALEN_ISO_READER(Name)                                                 \
  class Name {                                                                    \
   public:                                                                        \
    std::optional<Collection<Payment>> EnumPayments(const std::string& filename); \
    std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb);    \
    std::string OrgNumber;                                                        \
    Collection<std::string> GiroSourceList;                                       \
    std::string m_error;                                                          \
  }

SORVALEN_ISO_READER(cISOpain002);    // payment status reports
SORVALEN_ISO_READER(cISOcamt029);    // resolutions of investigation
SORVALEN_ISO_READER(cISOcamt54in);   // credit notifications
SORVALEN_ISO_READER(cISOcamt54out);  // debit notifications

#undef SORVALEN_ISO_READER

}  // namespace sorvalen
