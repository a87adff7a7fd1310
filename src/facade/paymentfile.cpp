// Paymentfile: construction, settings and the input properties. Writing, reading, totals and
// splitting, and the approval package live in paymentfile_*.cpp.
#include "sorvalen/paymentfile.h"

#include <atomic>
#include <cstdint>

#include "facade/read_state.h"
#include "platform/text_table.h"

namespace sorvalen {
namespace {
// A number no other input of any Paymentfile has had.
std::uint64_t NewInputNumber() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}
}  // namespace

Paymentfile::Paymentfile() : read_(std::make_unique<facade::ReadState>()) {
  read_->input = NewInputNumber();
}
Paymentfile::~Paymentfile() = default;
Paymentfile::Paymentfile(const Paymentfile& o) { *this = o; }
Paymentfile& Paymentfile::operator=(const Paymentfile& o) {
  if (this == &o) return *this;
  Companyname = o.Companyname, CreatedBy = o.CreatedBy, GiroFromSetting = o.GiroFromSetting;
  BBSCustomerid = o.BBSCustomerid, BBSContractid = o.BBSContractid;
  TelepayTransSequence = o.TelepayTransSequence, HeadSequencenr = o.HeadSequencenr;
  Division = o.Division, Operator = o.Operator, msgid = o.msgid, ISOInitgPtyID = o.ISOInitgPtyID;
  ISODbtrId = o.ISODbtrId, ISODivision = o.ISODivision, BatchBookingType = o.BatchBookingType;
  UseFilePrefix = o.UseFilePrefix, UseClientSpecificFilename = o.UseClientSpecificFilename;
  m_error = o.m_error;
  filename_ = o.filename_, file_sb_ = o.file_sb_, file_bd_ = o.file_bd_;
  org_number_ = o.org_number_, company_address_ = o.company_address_;
  read_ = std::make_unique<facade::ReadState>(*o.read_);
  read_->input = NewInputNumber();
  return *this;
}
Paymentfile::Paymentfile(Paymentfile&&) noexcept = default;
Paymentfile& Paymentfile::operator=(Paymentfile&&) noexcept = default;

void Paymentfile::SetCompanyAddress(const std::string& text) {
  TextTable table;
  table.LoadFromText(text);
  company_address_ = table.ToText();
}
std::string Paymentfile::CompanyAddress() const { return company_address_; }

void Paymentfile::SetOrgNumber(std::string value) { org_number_ = std::move(value); }

// Each assignment stores the input, drops the results and the buffers the detection derived
// from the previous input (never those the host assigned), and clears both marks.
namespace {
void ResetResults(facade::ReadState& r) {
  r.payments.reset();
  r.giros.reset();
  r.avtale_giro.Clear();
  r.detected_doc.reset();
  r.bbs_prerun.reset();
  r.bbs_prerun_payments.reset();
  r.detected = false;
  r.enumerated = false;
  r.totals = false;
  r.input = NewInputNumber();
}
}  // namespace

void Paymentfile::Setfilename(std::string path) {
  filename_ = std::move(path);
  if (read_->sb_derived) file_sb_.reset(), read_->sb_derived = false;
  if (read_->bd_derived) file_bd_.reset(), read_->bd_derived = false;
  ResetResults(*read_);
}

void Paymentfile::SetfileSB(std::shared_ptr<StringBuffer> sb) {
  file_sb_ = std::move(sb);
  read_->sb_derived = false;
  if (read_->bd_derived) file_bd_.reset(), read_->bd_derived = false;
  ResetResults(*read_);
}

void Paymentfile::SetfileBD(std::shared_ptr<BinaryBuffer> bd) {
  file_bd_ = std::move(bd);
  read_->bd_derived = false;
  if (read_->sb_derived) file_sb_.reset(), read_->sb_derived = false;
  ResetResults(*read_);
}

}  // namespace sorvalen
