// camt.029.001.03 resolution of investigation. One payment per "TxInfAndSts" at any depth below
// each "CxlDtls"; a transaction without its own cancellation status takes the group status.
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

std::optional<Collection<Payment>> cISOcamt029::EnumPayments(const std::string& filename) noexcept {
  return Guarded(m_error, msg::kReadResolutionPrefix, [&]() -> std::optional<Collection<Payment>> {
    XmlDocPtr doc = iso_in::LoadDocument(filename);
    if (!doc) return std::nullopt;
    return ReadResolution(DocNode(doc.get()));
  });
}

std::optional<Collection<Payment>> cISOcamt029::EnumPaymentsDoc(const xmlDoc* doc) noexcept {
  return Guarded(m_error, msg::kReadResolutionPrefix, [&]() -> std::optional<Collection<Payment>> {
    if (doc == nullptr) return std::nullopt;
    return ReadResolution(DocNode(doc));
  });
}

std::optional<Collection<Payment>> cISOcamt029::EnumPaymentsSB(const StringBuffer& sb) noexcept {
  return Guarded(m_error, msg::kReadResolutionPrefix, [&]() -> std::optional<Collection<Payment>> {
    XmlDocPtr doc = iso_in::LoadDocument(sb);
    if (!doc) return std::nullopt;
    return ReadResolution(DocNode(doc.get()));
  });
}

Collection<Payment> cISOcamt029::ReadResolution(const xmlNode* document) {
  OrgNumber = GetPathText(document, "Document/RsltnOfInvstgtn/Assgnmt/Assgne/Pty/Id/OrgId/Othr/Id");
  const std::string group_status = GetPathText(document, "Document/RsltnOfInvstgtn/Sts/Conf");
  Collection<Payment> payments;
  for (const xmlNode* details : SelectPathNodes(document, "CxlDtls")) {
    for (const xmlNode* tx : SelectPathNodes(details, "TxInfAndSts")) {
      Payment payment;
      iso_in::ApplyTextFields(tx, kTransactionFields, payment);
      std::string status = GetPathText(tx, "TxCxlSts");
      payment.ISOstatus = status.empty() ? group_status : std::move(status);
      payment.ISOstatusdescription = CancellationStatusText(payment.ISOstatus);
      // A proprietary reason comes with its additional information (or the text of a standard
      // code beside it); a standard reason alone gives only its code.
      if (std::string proprietary = GetPathText(tx, "CxlStsRsnInf/Rsn/Prtry");
          !proprietary.empty()) {
        std::string info = GetPathText(tx, "CxlStsRsnInf/AddtlInf");
        payment.ISOErrorReason =
            info.empty() ? ReasonCodeText(GetPathText(tx, "CxlStsRsnInf/Rsn/Cd")) : std::move(info);
        payment.ISOErrorCode = std::move(proprietary);
      } else if (std::string code = GetPathText(tx, "CxlStsRsnInf/Rsn/Cd"); !code.empty()) {
        payment.ISOErrorCode = std::move(code);
      }
      payments.Add(std::move(payment));
    }
  }
  return payments;
}

}  // namespace sorvalen
