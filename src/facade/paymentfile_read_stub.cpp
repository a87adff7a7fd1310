// Placeholder until the reading half lands (paymentfile_read.cpp, detection.cpp).
#include "facade/read_state.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen {
// Answers questions about a payment file from results already stored in read_, which nearly all of
// these accessors dereference unchecked, so it must be set before they are called.
std::string Paymentfile::OrgNumber() { return org_number_; }
bool Paymentfile::IsTelepay() { return read_->IsTelepay; }
bool Paymentfile::IsBBS() { return read_->IsBBS; }
bool Paymentfile::IsISO20022() { return read_->IsISO20022; }
bool Paymentfile::IsReceipt() { return read_->IsReceipt; }
// Together with IsISO20022 this makes GetFileSum treat every payment as incoming, matching its
// filter against Giro instead of GiroPaidFrom.
bool Paymentfile::IsOcr() { return read_->IsOcr; }
bool Paymentfile::IsReceptionReturn() { return read_->IsReceptionReturn; }
bool Paymentfile::IsCancelationReturn() { return read_->IsCancelationReturn; }
std::string Paymentfile::ISOMsgID() { return read_->ISOMsgID; }
std::string Paymentfile::ISOCreDtTm() { return read_->ISOCreDtTm; }
std::string Paymentfile::ISOOriginalMsgId() { return read_->ISOOriginalMsgId; }
std::string Paymentfile::ISOGrpSts() { return read_->ISOGrpSts; }
std::string Paymentfile::ISOGrpStsDesc() { return read_->ISOGrpStsDesc; }
std::string Paymentfile::BBSshipmentid() { return read_->BBSshipmentid; }
// The pointer refers into the read state, so callers must not delete it; nullptr means no list,
// which GetFileSum totals as zero.
Collection<Payment>* Paymentfile::payments() { return read_->payments ? &*read_->payments : nullptr; }
Collection<std::string>* Paymentfile::ListOfPaymentGiros() { return read_->giros ? &*read_->giros : nullptr; }
// False for a missing list as well as for zero or one entry; two entries give true.
bool Paymentfile::HasMultiplePaymentGiros() { return read_->giros && read_->giros->Count() > 1; }
std::string Paymentfile::AvtaleGiroData() { return read_->avtale_giro.ToText(); }
std::string Paymentfile::GetReceptionStatus() { return {}; }
}  // namespace sorvalen
