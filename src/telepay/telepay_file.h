// cTelepay: writes Telepay BETFOR batches and reads Telepay return and receipt files.
// A fresh object serves one call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/findings.h"
#include "common/payment_sink.h"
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
  // What the reading found wrong (dropped records, control data that disagrees).
  FindingList findings;
  // The file's identity as its records give it, for Paymentfile::Check (empty when the file
  // gives none).
  std::string FileId, FileCreated;

  // One row per output line (each record as four 80-character rows), or nothing on failure.
  std::optional<TextTable> FormatData(Collection<Payment>& payments, std::int16_t paymenttype);

  // Reader: one payment per transfer (BETFOR01 or BETFOR21) of the "AH202" records, in file
  // order; nothing when the file cannot be loaded. A record that fails to read is dropped and
  // named in m_error; the others are still returned.
  //
  // With ReadOutgoing (handed in by the facade) it reads a batch this system sends instead: the
  // "AH200" records, each field back into the property the writer took it from, and one payment
  // per wage line (BETFOR22) besides one per transfer.
  bool ReadOutgoing = false;
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename);
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb);
  // The same reading with each payment handed to sink as soon as it is complete, none kept;
  // false when the reading failed (m_error says why).
  bool StreamPaymentsSB(const StringBuffer& sb, const PaymentSink& sink);
  // The debtor accounts met, each once (keyed by itself); empty when none was met.
  Collection<std::string> GiroSourceList;
  // Interprets one 320-character record of the given type (positions 47-48) into the payment
  // (used by the split). True when a BETFOR01, 03 or 21 was interpreted; false on a failure
  // (no message; assignments already made stay) and, without meaning, for the other types.
  bool InterpretBetfor(std::int16_t record_type, const std::string& record, Payment& payment);
};

}  // namespace sorvalen
