// cTelepay: writes Telepay BETFOR batches and reads Telepay return and receipt files.
// A fresh object serves one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text_table.h"
#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

class cTelepay {
 public:
  // Writer settings.
  std::string OrgNumber;
  std::string GiroFromSetting;
  std::string Division;
  std::string Operator;
  std::int32_t HeadSequencenr = 0;
  std::int32_t TelepayTransSequence = 0;
  std::string m_error;

  // One row per output line (each record as four 80-character rows), or nothing on failure.
  std::optional<TextTable> FormatData(Collection<Payment>& payments, std::int16_t paymenttype);

  // Reader.
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename);
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb);
  Collection<std::string> GiroSourceList;
  // Interprets one 320-character record of the given type into the payment (used by the split).
  void InterpretBetfor(std::int16_t record_type, const std::string& record, Payment& payment);
};

}  // namespace sorvalen
