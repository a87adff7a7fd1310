// The reading half of Paymentfile: detection results and the enumeration cache.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bbs/bbs_file.h"
#include "common/findings.h"
#include "platform/received_xml.h"
#include "platform/text_table.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen::facade {

// A number no other input of any Paymentfile has had: a new one at construction, at a copy and
// at Renew; a move keeps it.
class InputNumber {
 public:
  InputNumber() : value_(Next()) {}
  InputNumber(const InputNumber&) : value_(Next()) {}
  InputNumber& operator=(const InputNumber& o) {
    if (this != &o) value_ = Next();
    return *this;
  }
  InputNumber(InputNumber&&) noexcept = default;
  InputNumber& operator=(InputNumber&&) noexcept = default;
  ~InputNumber() = default;

  void Renew() { value_ = Next(); }
  std::uint64_t value() const { return value_; }

 private:
  static std::uint64_t Next() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
  }
  std::uint64_t value_;
};

struct ReadState {
  bool IsTelepay = false, IsBBS = false, IsISO20022 = false, IsReceipt = false, IsOcr = false,
       IsReceptionReturn = false, IsCancelationReturn = false, IsOutgoing = false;
  // An outgoing ISO 20022 message that is a cancellation request (camt.055), not a pain.001.
  bool outgoing_cancellation = false;
  // The schema file of an outgoing ISO 20022 message's version ("pain.001.001.09.xsd").
  std::string outgoing_schema;
  std::string ISOMsgID, ISOCreDtTm, ISOOriginalMsgId, ISOGrpSts, ISOGrpStsDesc, BBSshipmentid;
  std::optional<Collection<Payment>> payments;
  std::optional<Collection<std::string>> giros;
  TextTable avtale_giro;
  // The document an XML detection parsed, kept for the enumeration so that a received message
  // is parsed once; dropped after the enumeration and when a new input is assigned.
  std::shared_ptr<const ReceivedXml> detected_doc;
  // The BBS reader that the detection ran over a file from the clearing house (to learn its
  // agreement id), with what it read, so that the enumeration does not read the file again;
  // dropped after the enumeration and when a new input is assigned.
  std::optional<cBBS> bbs_prerun;
  std::optional<Collection<Payment>> bbs_prerun_payments;
  // What the detection found, and what the last reading that ran to its end found (nothing until
  // one did).
  FindingList detection_findings;
  std::optional<FindingList> reading_findings;
  // A flat file's identity from the last complete reading (cBBS, cTelepay FileId, FileCreated).
  std::string file_id, file_created;
  bool detected = false;
  bool enumerated = false;
  // Tells this input from every other (assigned or copied), so that a reading can tell that its
  // input was replaced while it ran.
  InputNumber input;
  // The reader's totals are known from a reading that streamed its payments to the end.
  bool totals = false;
  // Whether the detection's pass over a file from the clearing house keeps what it read (not
  // when the payments are to be streamed: that pass would hold all of them).
  bool keep_prerun = true;
  // Buffers the detection derived itself (dropped when a new input is assigned); buffers the
  // host assigned are never dropped.
  bool sb_derived = false;
  bool bd_derived = false;
};

}  // namespace sorvalen::facade
