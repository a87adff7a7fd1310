// cBBS: writes BBS direct remittance files and reads OCR giro, direct remittance and
// AvtaleGiro files. A fresh object serves one call.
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

class cBBS {
 public:
  // Writer settings.
  std::string OrgNumber;
  std::string GiroFromSetting;
  std::string BBSCustomerid;
  std::string BBSContractid;  // also set by the reader from the assignment start record
  std::string Companyname;
  std::int32_t HeadSequencenr = 0;
  std::string m_error;

  // One row per output line, or nothing on failure (reason in m_error).
  std::optional<TextTable> FormatData(Collection<Payment>& payments, std::int16_t paymenttype);

  // Reader: one payment per transaction, in file order; nothing on failure. A record that
  // fails to read is dropped and named in m_error; the others are still returned.
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename);
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb);
  // The same reading with each payment handed to sink as soon as it is complete, none kept;
  // false when the reading failed (m_error says why).
  bool StreamPaymentsSB(const StringBuffer& sb, const PaymentSink& sink);
  // The assignment accounts, each once (keyed by itself); empty when no assignment was read.
  Collection<std::string> GiroSourceList;
  // The AvtaleGiro table (number, notification character) in the text table's text form.
  std::string AvtaleGiroData;
  bool IsOcr = false;  // handed in by the facade; the reader does not consult it
  // Handed in by the facade: the file is one this system sends (a direct remittance, or an
  // AvtaleGiro claim file); every field comes back into the property the writer took it from.
  bool ReadOutgoing = false;
  // False for a reading whose findings nobody takes (the detection's pass for BBSContractid): the
  // control data is then not checked.
  bool CheckControlData = true;
  // What the reading found wrong (dropped records, control data that disagrees).
  FindingList findings;
  // The file's identity as its records give it, for Paymentfile::Check: the transmission
  // number and the creation date (empty when the file gives none).
  std::string FileId, FileCreated;
};

}  // namespace sorvalen
