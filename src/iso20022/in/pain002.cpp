// pain.002.001.03 payment status report. One payment per "TxInfAndSts", read only below payment
// information blocks; reasons at block or group level are not copied onto the transactions.
#include "common/errors.h"
#include "common/iso_codes.h"
#include "common/messages.h"
#include "common/xml_query.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"

namespace sorvalen {
namespace {

constexpr iso_in::TextField kTransactionFields[] = {
    {"OrgnlEndToEndId", &Payment::Reference},
};

}  // namespace

std::optional<Collection<Payment>> cISOpain002::EnumPayments(const std::string& filename) noexcept {
  return Guarded(m_error, msg::kReadStatusReportPrefix,
                 [&]() -> std::optional<Collection<Payment>> {
                   XmlDocPtr doc = iso_in::LoadDocument(filename);
                   if (!doc) return std::nullopt;
                   return ReadStatusReport(DocNode(doc.get()));
                 });
}

std::optional<Collection<Payment>> cISOpain002::EnumPaymentsDoc(const xmlDoc* doc) noexcept {
  return Guarded(m_error, msg::kReadStatusReportPrefix, [&]() -> std::optional<Collection<Payment>> {
    if (doc == nullptr) return std::nullopt;
    return ReadStatusReport(DocNode(doc));
  });
}

std::optional<Collection<Payment>> cISOpain002::EnumPaymentsSB(const StringBuffer& sb) noexcept {
  return Guarded(m_error, msg::kReadStatusReportPrefix,
                 [&]() -> std::optional<Collection<Payment>> {
                   XmlDocPtr doc = iso_in::LoadDocument(sb);
                   if (!doc) return std::nullopt;
                   return ReadStatusReport(DocNode(doc.get()));
                 });
}

Collection<Payment> cISOpain002::ReadStatusReport(const xmlNode* document) {
  OrgNumber = GetPathText(document, "Document/CstmrPmtStsRpt/GrpHdr/InitgPty/Id/OrgId/Othr/Id");
  Collection<Payment> payments;
  for (const xmlNode* block :
       SelectPathNodes(document, "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts")) {
    const std::string block_status = GetPathText(block, "PmtInfSts");
    for (const xmlNode* tx : SelectPathNodes(block, "TxInfAndSts")) {
      Payment payment;
      iso_in::ApplyTextFields(tx, kTransactionFields, payment);
      std::string status = GetPathText(tx, "TxSts");
      if (status.empty()) status = block_status;
      payment.ISOstatusdescription = StatusCodeText(status);
      payment.ISOstatus = std::move(status);
      // The last reason with a code wins.
      for (const xmlNode* reason : SelectPathNodes(tx, "StsRsnInf")) {
        std::string code = GetPathText(reason, "Rsn/Cd");
        if (code.empty()) continue;
        std::string info = GetPathText(reason, "AddtlInf");
        payment.ISOErrorReason = info.empty() ? ReasonCodeText(code) : std::move(info);
        payment.ISOErrorCode = std::move(code);
      }
      payments.Add(std::move(payment));
    }
  }
  return payments;
}

}  // namespace sorvalen
