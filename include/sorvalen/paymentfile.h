// The facade: writes bank payment files and reads files received from the bank or the clearing
// house. Public operations never throw; failures return false / nothing / an empty text and leave
// their reason in m_error, which a later success never clears.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/currency.h"
#include "sorvalen/finding.h"
#include "sorvalen/payment.h"
#include "sorvalen/payment_codes.h"

namespace sorvalen {

class ReceivedXml;  // a parsed received XML document (the split reuses the detection's)

namespace facade {
struct ReadState;  // detection and enumeration results (paymentfile_read.cpp)
}

class Paymentfile {
 public:
  // Payment format codes and payment type codes of the write operations.
  using Format = PaymentFormat;
  using Type = PaymentType;
  using enum PaymentFormat;
  using enum PaymentType;

  // A copy holds the same settings, input and results as the original; it counts as an input of
  // its own (a reading of the original is not disturbed by the copy, nor the other way).
  Paymentfile();
  ~Paymentfile();
  Paymentfile(const Paymentfile&);
  Paymentfile& operator=(const Paymentfile&);
  Paymentfile(Paymentfile&&) noexcept;
  Paymentfile& operator=(Paymentfile&&) noexcept;

  // ---- Writing settings (plain stored values; all of them are listed by name in
  // src/facade/write_settings.h) ----
  std::string Companyname;
  std::string CreatedBy;
  std::string GiroFromSetting;
  std::string BBSCustomerid;
  std::string BBSContractid;  // also set by the detection of a file from the clearing house
  std::int32_t TelepayTransSequence = 0;
  std::int32_t HeadSequencenr = 0;
  std::string Division;
  std::string Operator;
  std::string msgid;
  std::string ISOInitgPtyID;
  std::string ISODbtrId;
  std::string ISODivision;
  std::int16_t BatchBookingType = 0;
  // The ISO 20022 versions written, by the pain.001 version: 0 or 3 (the default) writes
  // pain.001.001.03 and camt.055.001.01, 9 writes pain.001.001.09 and camt.055.001.08. Any other
  // value refuses an ISO 20022 write; the flat formats do not read it.
  std::int16_t ISOVersion = 0;
  bool UseFilePrefix = false;
  std::string UseClientSpecificFilename;
  std::string m_error;

  // Kept in a text table: writing loads the text (rows by CR LF or LF, cells by TAB); the
  // writer receives the table's whole text form.
  void SetCompanyAddress(const std::string& text);
  std::string CompanyAddress() const;

  // Reading OrgNumber runs the reader path (detection, then enumeration) when an input is set.
  std::string OrgNumber();
  void SetOrgNumber(std::string value);

  // ---- Writing ----
  bool WritePaymentfile(std::int16_t paymentformat, std::int16_t paymenttype,
                        Collection<Payment>& payments, const std::string& destpath,
                        std::string& retFilename) noexcept;
  bool WritePaymentfileSB(std::int16_t paymentformat, std::int16_t paymenttype,
                          Collection<Payment>& payments, const std::string& destpath,
                          StringBuffer& retFileSB) noexcept;
  bool WritePaymentfileBD(std::int16_t paymentformat, std::int16_t paymenttype,
                          Collection<Payment>& payments, const std::string& destpath,
                          BinaryBuffer& retFileBD) noexcept;

  // The payments checked as the bank will check them, before a file is written with the same
  // format, type and settings: every fault at once, each finding with the payment (from 0) and
  // the property ("KID", "SubPayments[1].Amount"; a setting's name, without payment, for the
  // settings). Errors: the writer would refuse it, the bank would reject it or data would be
  // lost; warnings: the file would differ from what was given (a cut text, changed characters,
  // a negative amount written as its magnitude). Dates are checked against Today(). The
  // payments are not changed.
  std::vector<Finding> CheckPayments(Collection<Payment>& payments, std::int16_t paymentformat,
                                     std::int16_t paymenttype) noexcept;

  // ---- Reading inputs (assigning one clears the cached results) ----
  const std::string& filename() const { return filename_; }
  void Setfilename(std::string path);
  std::shared_ptr<StringBuffer> fileSB() const { return file_sb_; }
  void SetfileSB(std::shared_ptr<StringBuffer> sb);
  std::shared_ptr<BinaryBuffer> fileBD() const { return file_bd_; }
  void SetfileBD(std::shared_ptr<BinaryBuffer> bd);

  // ---- Kind flags and header fields (run the detection first) ----
  bool IsTelepay();
  bool IsBBS();
  bool IsISO20022();
  bool IsReceipt();
  bool IsOcr();
  bool IsReceptionReturn();
  bool IsCancelationReturn();
  // A file this system sends (pain.001, camt.055, a Telepay batch, a BBS direct remittance or
  // AvtaleGiro claim file), read back to verify it; the other flags keep their meaning for
  // received files (IsTelepay, IsBBS and IsISO20022 still tell the format).
  bool IsOutgoing();
  std::string ISOMsgID();
  std::string ISOCreDtTm();
  std::string ISOOriginalMsgId();
  std::string ISOGrpSts();
  std::string ISOGrpStsDesc();
  std::string BBSshipmentid();

  // ---- Results (run the detection, then the enumeration) ----
  // Nothing (nullptr) when no reader ran or the reader failed.
  Collection<Payment>* payments();
  Collection<std::string>* ListOfPaymentGiros();
  bool HasMultiplePaymentGiros();
  std::string AvtaleGiroData();
  std::string GetReceptionStatus();
  // What the detection and the reading found wrong with the input (see sorvalen/finding.h), in
  // the order found: the detection's, then the last complete reading's (a reading is run when
  // none has completed). Dropped records are among them; m_error still names the last.
  std::vector<Finding> Findings() noexcept;
  // The input checked as a whole: identity, totals per account and currency, and the findings
  // (a reading that failed altogether is an error finding with the reader's reason).
  FileCheck Check() noexcept;

  // The payments one at a time, in file order, each with its sub-payments, none of them kept:
  // visit sees each payment once and stops the reading by returning false. A Telepay or BBS
  // file of any size is read in the memory of one payment; an XML message is enumerated as for
  // payments() and visited from there. After a reading to the end, OrgNumber,
  // ListOfPaymentGiros, HasMultiplePaymentGiros and AvtaleGiroData answer without reading the
  // file again. visit may query this object; giving it a new input ends the reading, and an
  // exception thrown by visit ends it as a failure (its text in m_error). False when no reader
  // ran, the reader failed, or visit stopped the reading.
  bool VisitPayments(const std::function<bool(Payment&)>& visit) noexcept;

  // ---- Totals and splitting ----
  Currency GetFileSum(const std::string& GiroFilter = "", bool GetInCurrency = false) noexcept;
  Collection<Paymentfile> SplitFile(const std::string& DestinationPath = "") noexcept;
  Collection<Paymentfile> SplitFileObject() noexcept;

  // ---- Digest and approval package ----
  std::string GetHashOfFile(const StringBuffer& xmldoc) noexcept;
  bool GetNetsAsicPackage(const StringBuffer& xmldoc, const std::string& paymentfilename,
                          const std::string& ssn, const std::string& authReference,
                          const std::string& authDateTime,
                          std::shared_ptr<BinaryBuffer>& retBD) noexcept;

 private:
  // The reading half (detection.cpp, paymentfile_read.cpp). Detection and enumeration run once
  // per input; a failure inside the detection leaves it to run again at the next query.
  void DetectFileKind();
  void EnumerateFilePayments();
  void EnsureDetected() noexcept;
  void EnsureEnumerated() noexcept;
  // The reader's totals (OrgNumber, accounts, AvtaleGiro table): from a streamed reading when
  // one ran to the end, else from the enumeration.
  void EnsureTotals() noexcept;
  bool HasInput() const;
  // The split (paymentfile_split.cpp): the received document the detection parsed from the named
  // file, when the input is that file and still unread; else nothing.
  std::shared_ptr<const ReceivedXml> DetectedNamedFile() noexcept;

  std::string filename_;
  std::shared_ptr<StringBuffer> file_sb_;
  std::shared_ptr<BinaryBuffer> file_bd_;
  std::string org_number_;
  std::string company_address_;  // the table's text form
  CopyingPtr<facade::ReadState> read_;
};

}  // namespace sorvalen
