// The reading half of Paymentfile: kind flags, header queries and the payments of the input,
// each worked out once per input (detection, then enumeration) and cached until a new input is
// assigned.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "bbs/bbs_file.h"
#include "common/errors.h"
#include "common/messages.h"
#include "facade/read_state.h"
#include "iso20022/in/readers.h"
#include "sorvalen/paymentfile.h"
#include "telepay/telepay_file.h"

namespace sorvalen {
namespace {

// What the facade asks of every reader.
template <class R>
concept PaymentReader = requires(R r, const std::string& name, const StringBuffer& sb) {
  { r.EnumPayments(name) } -> std::same_as<std::optional<Collection<Payment>>>;
  { r.EnumPaymentsSB(sb) } -> std::same_as<std::optional<Collection<Payment>>>;
  { r.OrgNumber } -> std::convertible_to<std::string>;
  { r.GiroSourceList } -> std::convertible_to<Collection<std::string>>;
  { r.m_error } -> std::convertible_to<std::string>;
};

using AnyReader = std::variant<cTelepay, cBBS, cISOcamt54out, cISOpain002, cISOcamt029,
                               cISOcamt54in, cISOpain001sent, cISOcamt055sent>;

template <class... R>
constexpr bool AllReaders(std::variant<R...>*) {
  return (PaymentReader<R> && ...);
}
static_assert(AllReaders(static_cast<AnyReader*>(nullptr)));

// The reader of the detected kind, first match wins; nothing for no known kind.
std::optional<AnyReader> ChooseReader(const facade::ReadState& r) {
  if (r.IsTelepay) return AnyReader(std::in_place_type<cTelepay>);
  if (r.IsBBS) return AnyReader(std::in_place_type<cBBS>);
  if (r.IsISO20022) {
    if (r.IsOutgoing && r.outgoing_cancellation)
      return AnyReader(std::in_place_type<cISOcamt055sent>);
    if (r.IsOutgoing) return AnyReader(std::in_place_type<cISOpain001sent>);
    if (r.IsReceipt) return AnyReader(std::in_place_type<cISOcamt54out>);
    if (r.IsReceptionReturn) return AnyReader(std::in_place_type<cISOpain002>);
    if (r.IsCancelationReturn) return AnyReader(std::in_place_type<cISOcamt029>);
    if (r.IsOcr) return AnyReader(std::in_place_type<cISOcamt54in>);
  }
  return std::nullopt;
}

// What a flat-file reader is told of the detected kind before it reads.
template <class R>
void Prepare(R& reader, const facade::ReadState& r) {
  if constexpr (requires { reader.ReadOutgoing; }) reader.ReadOutgoing = r.IsOutgoing;
  if constexpr (std::is_same_v<R, cBBS>) reader.IsOcr = r.IsOcr;
}

// The reader's totals, as the facade takes them over after a reading.
template <class R>
void TakeTotals(R& reader, facade::ReadState& r, std::string& org_number) {
  org_number = reader.OrgNumber;
  // A reader's account list is never empty once created; empty means it was never made.
  if (reader.GiroSourceList.empty()) {
    r.giros.reset();
  } else {
    r.giros = std::move(reader.GiroSourceList);
  }
  r.avtale_giro.Clear();
  if constexpr (std::is_same_v<R, cBBS>) r.avtale_giro.LoadFromText(reader.AvtaleGiroData);
  if constexpr (requires { reader.FileId; }) {
    r.file_id = reader.FileId;
    r.file_created = reader.FileCreated;
  }
}

}  // namespace

bool Paymentfile::HasInput() const { return !filename_.empty() || file_sb_ || file_bd_; }

void Paymentfile::EnsureDetected() noexcept {
  if (read_->detected) return;
  try {
    DetectFileKind();
  } catch (const std::bad_alloc&) {
    // Not "no known kind": the file was never looked at in full.
    m_error = msg::kOutOfMemory;
  } catch (...) {
    // The flags set so far stay; the next query runs the detection again.
  }
}

void Paymentfile::EnsureEnumerated() noexcept {
  EnsureDetected();
  if (!read_->detected || read_->enumerated) return;
  try {
    EnumerateFilePayments();
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
  }
}

void Paymentfile::EnumerateFilePayments() {
  facade::ReadState& r = *read_;
  std::optional<AnyReader> reader = ChooseReader(r);
  if (!reader) return;
  std::visit(
      [&](auto& rd) {
        Prepare(rd, r);
        // An XML message is read from the document the detection parsed (the same input).
        if constexpr (requires { rd.EnumPaymentsDoc(static_cast<const ReceivedXml*>(nullptr)); }) {
          if (r.detected_doc) {
            r.payments = rd.EnumPaymentsDoc(r.detected_doc.get());
          } else {
            r.payments = file_sb_ ? rd.EnumPaymentsSB(*file_sb_) : rd.EnumPayments(filename_);
          }
        } else if constexpr (std::is_same_v<std::decay_t<decltype(rd)>, cBBS>) {
          // A file from the clearing house was read by the detection already (same input).
          if (r.bbs_prerun) {
            rd = std::move(*r.bbs_prerun);
            r.payments = std::move(r.bbs_prerun_payments);
          } else {
            r.payments = file_sb_ ? rd.EnumPaymentsSB(*file_sb_) : rd.EnumPayments(filename_);
          }
        } else {
          r.payments = file_sb_ ? rd.EnumPaymentsSB(*file_sb_) : rd.EnumPayments(filename_);
        }
        TakeTotals(rd, r, org_number_);
        r.reading_findings = std::move(rd.findings);
        // Records a reader dropped (or the reason it failed) reach the host here.
        if (!rd.m_error.empty()) m_error = rd.m_error;
      },
      *reader);
  r.detected_doc.reset();
  r.bbs_prerun.reset();
  r.bbs_prerun_payments.reset();
  r.enumerated = true;
}

void Paymentfile::EnsureTotals() noexcept {
  if (read_->detected && read_->totals) return;
  EnsureEnumerated();
}

bool Paymentfile::VisitPayments(const std::function<bool(Payment&)>& visit) noexcept {
  return Guarded(m_error, {}, [&] {
    facade::ReadState& r = *read_;
    if (!r.detected) r.keep_prerun = false;
    EnsureDetected();
    r.keep_prerun = true;
    if (!r.detected) return false;
    // visit may query this object, even give it a new input: the text or document being read
    // has owners here, and a reading whose input was replaced on the way stops.
    const std::uint64_t input = r.input.value();
    const auto same_input = [&] { return read_ && read_->input.value() == input; };
    const bool flat = r.IsTelepay || r.IsBBS;
    const std::shared_ptr<StringBuffer> text = file_sb_;
    const std::shared_ptr<const ReceivedXml> doc = r.detected_doc;
    // Read from what is there: the payments kept, a flat file's text, or the document the
    // detection parsed (kept for the next reading).
    std::optional<AnyReader> reader;
    if (!r.enumerated && !r.bbs_prerun_payments && (flat ? text != nullptr : doc != nullptr))
      reader = ChooseReader(r);
    if (!reader) {
      EnsureEnumerated();
      for (std::size_t i = 1; same_input() && r.payments && i <= r.payments->Count(); ++i) {
        if (!visit(r.payments->Item(i))) return false;
      }
      return same_input() && r.payments.has_value();
    }
    bool stopped = false;
    std::exception_ptr thrown;  // by visit: it ends the reading and is reported as its failure
    const PaymentSink sink = [&](std::unique_ptr<Payment> p) {
      try {
        stopped = !visit(*p) || !same_input();
      } catch (...) {
        thrown = std::current_exception();
        stopped = true;
      }
      return !stopped;
    };
    return std::visit(
        [&](auto& rd) {
          bool ok = false;
          // A BBS file read again (the command reads once for the totals, once to print) keeps
          // the findings of its first complete reading: its control data is checked once.
          bool findings_known = false;
          Prepare(rd, r);
          if constexpr (requires { rd.StreamPaymentsDoc(doc.get(), sink); }) {
            ok = rd.StreamPaymentsDoc(doc.get(), sink);
          } else {
            if constexpr (std::is_same_v<std::decay_t<decltype(rd)>, cBBS>) {
              findings_known = r.reading_findings.has_value();
              rd.CheckControlData = !findings_known;
            }
            ok = rd.StreamPaymentsSB(*text, sink);
          }
          if (thrown) std::rethrow_exception(thrown);
          if (!same_input()) return false;
          if (!rd.m_error.empty()) m_error = rd.m_error;
          if (!ok || stopped) return false;
          TakeTotals(rd, r, org_number_);
          if (!findings_known) r.reading_findings = std::move(rd.findings);
          r.totals = true;
          return true;
        },
        *reader);
  });
}

std::string Paymentfile::OrgNumber() {
  if (HasInput()) EnsureTotals();
  return org_number_;
}

bool Paymentfile::IsTelepay() { return EnsureDetected(), read_->IsTelepay; }
bool Paymentfile::IsBBS() { return EnsureDetected(), read_->IsBBS; }
bool Paymentfile::IsISO20022() { return EnsureDetected(), read_->IsISO20022; }
bool Paymentfile::IsReceipt() { return EnsureDetected(), read_->IsReceipt; }
bool Paymentfile::IsOcr() { return EnsureDetected(), read_->IsOcr; }
bool Paymentfile::IsReceptionReturn() { return EnsureDetected(), read_->IsReceptionReturn; }
bool Paymentfile::IsCancelationReturn() { return EnsureDetected(), read_->IsCancelationReturn; }
bool Paymentfile::IsOutgoing() { return EnsureDetected(), read_->IsOutgoing; }
std::string Paymentfile::ISOMsgID() { return EnsureDetected(), read_->ISOMsgID; }
std::string Paymentfile::ISOCreDtTm() { return EnsureDetected(), read_->ISOCreDtTm; }
std::string Paymentfile::ISOOriginalMsgId() { return EnsureDetected(), read_->ISOOriginalMsgId; }
std::string Paymentfile::ISOGrpSts() { return EnsureDetected(), read_->ISOGrpSts; }
std::string Paymentfile::ISOGrpStsDesc() { return EnsureDetected(), read_->ISOGrpStsDesc; }
std::string Paymentfile::BBSshipmentid() { return EnsureDetected(), read_->BBSshipmentid; }

Collection<Payment>* Paymentfile::payments() {
  EnsureEnumerated();
  return read_->payments ? &*read_->payments : nullptr;
}

Collection<std::string>* Paymentfile::ListOfPaymentGiros() {
  EnsureTotals();
  return read_->giros ? &*read_->giros : nullptr;
}

bool Paymentfile::HasMultiplePaymentGiros() {
  EnsureTotals();
  return read_->giros && read_->giros->Count() > 1;
}

std::string Paymentfile::AvtaleGiroData() {
  EnsureTotals();
  try {
    return read_->avtale_giro.ToText();
  } catch (...) {
    return {};
  }
}

std::vector<Finding> Paymentfile::Findings() noexcept {
  try {
    EnsureDetected();
    if (!read_->reading_findings) EnsureEnumerated();
    const facade::ReadState& r = *read_;
    std::vector<Finding> all = r.detection_findings.all();
    if (r.reading_findings) {
      const std::vector<Finding>& read = r.reading_findings->all();
      all.insert(all.end(), read.begin(), read.end());
    }
    return all;
  } catch (...) {
    m_error = msg::kOutOfMemory;
    return {};
  }
}

std::string Paymentfile::GetReceptionStatus() {
  EnsureDetected();
  const auto& r = *read_;
  if (!r.enumerated && !(r.IsISO20022 && r.IsReceptionReturn)) m_error = msg::kNotReceptionReturn;
  return {};
}

}  // namespace sorvalen
