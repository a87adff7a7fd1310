// The ISO 20022 readers: one class per received message kind, created fresh for each reading.
// Each offers the reader contract of the facade: EnumPayments (file) and EnumPaymentsSB (text in
// a string buffer) return the payments in file order, or nothing when the input is not loadable
// XML; OrgNumber and GiroSourceList are valid afterwards.
//
// Content never sets m_error: a missing element reads as empty text or 0. Only a run-time error
// while reading (an amount leaving the fixed-point range) ends a reading; then nothing is returned
// and m_error holds the reason, which the facade copies.
#pragma once

#include <libxml/tree.h>

#include <optional>
#include <string>

#include "common/payment_sink.h"
#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

// pain.002.001.03 payment status report: one payment per transaction status.
class cISOpain002 {
 public:
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename) noexcept;
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb) noexcept;
  // The same from a document already parsed (the facade's detection hands its own on).
  std::optional<Collection<Payment>> EnumPaymentsDoc(const xmlDoc* doc) noexcept;
  // The same, each payment handed to sink as soon as it is read, none kept; false when the
  // reading failed (m_error says why; the payments handed on before stay handed on).
  bool StreamPaymentsDoc(const xmlDoc* doc, const PaymentSink& sink) noexcept;

  std::string OrgNumber;                   // the initiating party's organisation id
  Collection<std::string> GiroSourceList;  // stays empty: a status report names no accounts
  std::string m_error;

 private:
  Collection<Payment> ReadStatusReport(const xmlNode* document);
  void ReadStatusReport(const xmlNode* document, const PaymentSink& emit);
};

// camt.029.001.03 resolution of investigation: one payment per cancelled or refused transaction.
class cISOcamt029 {
 public:
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename) noexcept;
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb) noexcept;
  // The same from a document already parsed (the facade's detection hands its own on).
  std::optional<Collection<Payment>> EnumPaymentsDoc(const xmlDoc* doc) noexcept;
  // The same, each payment handed to sink as soon as it is read, none kept; false when the
  // reading failed (m_error says why; the payments handed on before stay handed on).
  bool StreamPaymentsDoc(const xmlDoc* doc, const PaymentSink& sink) noexcept;

  std::string OrgNumber;                   // the assignee's organisation id
  Collection<std::string> GiroSourceList;  // stays empty
  std::string m_error;

 private:
  Collection<Payment> ReadResolution(const xmlNode* document);
  void ReadResolution(const xmlNode* document, const PaymentSink& emit);
};

// camt.054.001.02 credit notification (money received): one payment per transaction detail.
class cISOcamt54in {
 public:
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename) noexcept;
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb) noexcept;
  // The same from a document already parsed (the facade's detection hands its own on).
  std::optional<Collection<Payment>> EnumPaymentsDoc(const xmlDoc* doc) noexcept;
  // The same, each payment handed to sink as soon as it is read, none kept; false when the
  // reading failed (m_error says why; the payments handed on before stay handed on).
  bool StreamPaymentsDoc(const xmlDoc* doc, const PaymentSink& sink) noexcept;

  std::string OrgNumber;                   // owner id of the last notification read
  Collection<std::string> GiroSourceList;  // the notification accounts, each once, keyed by itself
  std::string m_error;

 private:
  Collection<Payment> ReadCreditNotification(const xmlNode* document);
  void ReadCreditNotification(const xmlNode* document, const PaymentSink& emit);
  void AddGiroSource(const std::string& account);
};

// camt.054.001.02 debit notification (receipt of money paid out): one payment per transaction
// detail.
class cISOcamt54out {
 public:
  std::optional<Collection<Payment>> EnumPayments(const std::string& filename) noexcept;
  std::optional<Collection<Payment>> EnumPaymentsSB(const StringBuffer& sb) noexcept;
  // The same from a document already parsed (the facade's detection hands its own on).
  std::optional<Collection<Payment>> EnumPaymentsDoc(const xmlDoc* doc) noexcept;
  // The same, each payment handed to sink as soon as it is read, none kept; false when the
  // reading failed (m_error says why; the payments handed on before stay handed on).
  bool StreamPaymentsDoc(const xmlDoc* doc, const PaymentSink& sink) noexcept;

  std::string OrgNumber;                   // owner id of the last notification read
  Collection<std::string> GiroSourceList;  // notification and debtor accounts, each once
  std::string m_error;

 private:
  Collection<Payment> ReadDebitNotification(const xmlNode* document);
  void ReadDebitNotification(const xmlNode* document, const PaymentSink& emit);
  void AddGiroSource(const std::string& account);
};

// Amount after charges of a debit notification: A, or A - P when the rate R shows that the booked
// amount A includes the charges P (compared per unit and per 100 units of the currency amount C).
// A currency amount of 0 gives A.
Currency AmountAfterCharges(Currency rate, Currency amount, Currency currency_amount,
                            Currency charges);
// Digits after the decimal point of the plain decimal text of x (8.5432: 4, 1234.5: 1, 100: 0).
int DecimalPlaces(Currency x);

}  // namespace sorvalen
