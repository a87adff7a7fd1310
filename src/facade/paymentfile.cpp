// Paymentfile: construction, settings and the input properties. Writing, reading, totals and
// splitting, and the approval package live in paymentfile_*.cpp.
#include "sorvalen/paymentfile.h"

#include "facade/read_state.h"
#include "platform/text_table.h"

namespace sorvalen {
Paymentfile::Paymentfile() : read_(std::make_unique<facade::ReadState>()) {}
Paymentfile::~Paymentfile() = default;
Paymentfile::Paymentfile(const Paymentfile&) = default;
Paymentfile& Paymentfile::operator=(const Paymentfile&) = default;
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
  r.detection_findings = {};
  r.reading_findings.reset();
  r.file_id.clear();
  r.file_created.clear();
  r.detected = false;
  r.enumerated = false;
  r.totals = false;
  r.input.Renew();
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
