// The ISO 20022 readers: one class per received message kind, created fresh for each reading.
// Each offers the reader contract of the facade: EnumPayments (file) and EnumPaymentsSB (text in
// a string buffer) return the payments in file order, or nothing when the input is not loadable
// XML; OrgNumber and GiroSourceList are valid afterwards.
//
// Content never sets m_error: a missing element reads as empty text or 0. Only a run-time error
// while reading (an amount leaving the fixed-point range) ends a reading; then nothing is returned
// and m_error holds the reason, which the facade copies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/findings.h"
#include "common/messages.h"
#include "common/payment_sink.h"
#include "common/xml_query.h"
#include "iso20022/in/reader_support.h"
#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

namespace iso_in {

// The reader contract's entry points, the same for every message kind. Derived supplies
// kErrorPrefix (the text put before a failure's reason in m_error) and Read(document, sink), the
// reading of one parsed document that hands each payment to sink as soon as it is read.
template <class Derived>
class MessageReader {
 public:
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename) noexcept {
    return Guarded(m_error, Derived::kErrorPrefix, [&]() -> std::optional<Collection<Payment>> {
      const auto doc = LoadDocument(filename);
      if (!doc) return std::nullopt;
      return Collected(doc.get());
    });
  }
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb) noexcept {
    return Guarded(m_error, Derived::kErrorPrefix, [&]() -> std::optional<Collection<Payment>> {
      const auto doc = LoadDocument(sb);
      if (!doc) return std::nullopt;
      return Collected(doc.get());
    });
  }
  // The same from a document already parsed (the facade's detection hands its own on).
  std::optional<Collection<Payment>> EnumPaymentsDoc(const ReceivedXml* doc) noexcept {
    return Guarded(m_error, Derived::kErrorPrefix, [&]() -> std::optional<Collection<Payment>> {
      if (doc == nullptr) return std::nullopt;
      return Collected(doc);
    });
  }
  // The same, each payment handed to sink as soon as it is read, none kept; false when the
  // reading failed (m_error says why; the payments handed on before stay handed on).
  bool StreamPaymentsDoc(const ReceivedXml* doc, const PaymentSink& sink) noexcept {
    return Guarded(m_error, Derived::kErrorPrefix, [&] {
      if (doc == nullptr) return false;
      static_cast<Derived&>(*this).Read(doc->Document(), sink);
      return true;
    });
  }

  std::string OrgNumber;
  Collection<std::string> GiroSourceList;
  std::string m_error;
  // What the reading found wrong (counts and sums that disagree, fields that could not be read).
  FindingList findings;

 private:
  Collection<Payment> Collected(const ReceivedXml* doc) {
    return Collect(
        [&](const PaymentSink& emit) { static_cast<Derived&>(*this).Read(doc->Document(), emit); });
  }
};

}  // namespace iso_in

// pain.002 payment status report (versions 03 to 14): one payment per transaction status. OrgNumber
// is the initiating party's organisation id; GiroSourceList stays empty (a status report names no
// accounts).
class cISOpain002 : public iso_in::MessageReader<cISOpain002> {
 public:
  static constexpr std::string_view kErrorPrefix = msg::kReadStatusReportPrefix;
  void Read(XNode document, const PaymentSink& emit);
};

// camt.029 resolution of investigation (versions 03 to 13): one payment per cancelled or refused
// transaction. OrgNumber is the assignee's organisation id; GiroSourceList stays empty.
class cISOcamt029 : public iso_in::MessageReader<cISOcamt029> {
 public:
  static constexpr std::string_view kErrorPrefix = msg::kReadResolutionPrefix;
  void Read(XNode document, const PaymentSink& emit);
};

// camt.054 credit notification (money received; versions 02 to 12): one payment per transaction
// detail. OrgNumber is the owner id of the last notification read; GiroSourceList the notification
// accounts, each once, keyed by itself.
class cISOcamt54in : public iso_in::MessageReader<cISOcamt54in> {
 public:
  static constexpr std::string_view kErrorPrefix = msg::kReadCreditNotificationPrefix;
  void Read(XNode document, const PaymentSink& emit);

 private:
  void AddGiroSource(const std::string& account);
};

// camt.054 debit notification (receipt of money paid out; versions 02 to 12): one payment per
// transaction detail. OrgNumber is the owner id of the last notification read; GiroSourceList the
// notification and debtor accounts, each once.
class cISOcamt54out : public iso_in::MessageReader<cISOcamt54out> {
 public:
  static constexpr std::string_view kErrorPrefix = msg::kReadDebitNotificationPrefix;
  void Read(XNode document, const PaymentSink& emit);

 private:
  void AddGiroSource(const std::string& account);
};

// The messages this system sends, read back so that a file can be verified before it leaves.
// Every field the writer fills from a payment comes back in the same property (docs/read-back.md
// lists them); the control figures (NbOfTxs, CtrlSum) are checked against the transactions.

// pain.001 credit transfer initiation (versions 03 to 09): one payment per "CdtTrfTxInf", with
// the block's debtor account, agent and execution date; structured and unstructured remittance
// items become sub-payments. OrgNumber is the initiating party's id; GiroSourceList the debtor
// accounts, each once.
class cISOpain001sent : public iso_in::MessageReader<cISOpain001sent> {
 public:
  static constexpr std::string_view kErrorPrefix = msg::kReadCreditTransferPrefix;
  void Read(XNode document, const PaymentSink& emit);
};

// camt.055 customer payment cancellation request (versions 01 to 08): one payment naming the
// original message for a cancellation of the whole message, else one per cancelled transaction
// ("TxInf"). OrgNumber is the assigner's id; GiroSourceList the debtor accounts the original
// block identifiers name, each once.
class cISOcamt055sent : public iso_in::MessageReader<cISOcamt055sent> {
 public:
  static constexpr std::string_view kErrorPrefix = msg::kReadCancellationRequestPrefix;
  void Read(XNode document, const PaymentSink& emit);
};

// Amount after charges of a debit notification: A, or A - P when the rate R shows that the booked
// amount A includes the charges P (compared per unit and per 100 units of the currency amount C).
// A currency amount of 0 gives A.
Currency AmountAfterCharges(Currency rate, Currency amount, Currency currency_amount,
                            Currency charges);
// Digits after the decimal point of the plain decimal text of x (8.5432: 4, 1234.5: 1, 100: 0).
int DecimalPlaces(Currency x);

}  // namespace sorvalen
