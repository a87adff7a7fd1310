// The record exchanged between the host, the writers and the readers.
// A plain bag of properties: every property accepts any value of its type and gives it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "sorvalen/collection.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"

namespace sorvalen {

class Payment {
 public:
  // Copies are whole: every property and a copy of each sub-payment.
  Payment() = default;
  Payment(const Payment&) = default;
  Payment& operator=(const Payment&) = default;
  Payment(Payment&&) noexcept = default;
  Payment& operator=(Payment&&) noexcept = default;
  ~Payment() = default;

  // Payments live in a pool of equal slots: a reader creates one or more per transaction, and a
  // file of a million transactions should not cost a million general-purpose allocations.
  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void operator delete(void* p, std::size_t size) noexcept;
  static void operator delete(void*, void*) noexcept {}

  // Parties and addresses
  std::string Name, Address, Address2, PostalCode, City, Country, countrycode, CustomerNo,
      ReskontroNo, OrgNumber;
  // Accounts and banks
  std::string Giro, GiroPaidFrom, GiroPaidFromBIC, GiroPaidFromCurrency, IBAN, SWIFTcode,
      SWIFTcoderembbank, Bankname, Bankaddress, Bankaddress2, Bankaddress3, BankLandkode, Bankkode;
  // Amounts, currency and charges
  Currency Amount, AmountDetails, OrgAmount, CurrencyAmount;
  std::string CurrencyCode, CurrencyCodePay;
  double currencyRate = 0.0;
  // References and texts
  std::string KID, KIDabroad, InvoiceNumber, InvoiceDate, DueDate, Reference, ClientReference,
      message, TextTilGiro, TextGiroAbroad, DeleteMessage, Artcode, BankRef;
  // Dates, kind and flags
  DateValue paymentdate;
  std::int16_t paymenttype = 0;
  std::string Wageperiod, Remitsubtype;
  bool IsPaymentIn = false, IsMerged = false, IsKidMismatch = false;
  // BBS and ISO 20022 identifiers and status
  std::string BBSlopenr, BBSOppdragsnr, BBStransnr, ISOstatus, ISOstatusdescription, ISOErrorCode,
      ISOErrorReason, OrgMsgId, OrgBatchID, OrgItemID;

  // Charges: stored as an amount (4 decimals), handed out as a real.
  double Provision() const;
  void SetProvision(double value);
  Currency ProvisionAmount() const { return provision_; }

  // Read: a stored 0 is replaced by 3, stored and returned. Write: v > 0 stores min(v, 3);
  // v <= 0 stores DeriveProvisionCode of the current amounts.
  std::int16_t ProvisionCode();
  void SetProvisionCode(std::int16_t v);
  // The stored code, without the read rule (0 when never set).
  std::int16_t StoredProvisionCode() const { return provision_code_; }

  // Effective exchange rate; reads ProvisionCode through its read rule.
  double RateFactor();

  // The sub-payments in the order added; created empty on first access.
  Collection<Payment>& SubPayments();
  const Collection<Payment>* SubPaymentsIfAny() const { return sub_payments_.get(); }
  // A new sub-payment with this Amount; adds the amount to AmountDetails. Throws
  // std::overflow_error when AmountDetails leaves the amount range.
  Payment& AddSubPayment(Currency amount);

 private:
  Currency provision_;
  std::int16_t provision_code_ = 0;
  CopyingPtr<Collection<Payment>> sub_payments_;
};

// 1 or 3 from currency amount C, rate R, amount A and charges P (all fixed-point).
std::int16_t DeriveProvisionCode(Currency c, Currency r, Currency a, Currency p);

}  // namespace sorvalen
