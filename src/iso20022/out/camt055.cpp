// camt.055 (.01 and .08): customer payment cancellation requests. The two versions have the
// same elements for what is written here; they differ in the namespace, in the version of the
// original message named, and in that .08 is checked against its schema.
#include <string>

#include "common/errors.h"
#include "common/messages.h"
#include "common/schema_validation.h"
#include "iso20022/out/camt055_writer.h"
#include "iso20022/out/pain001_rules.h"
#include "platform/blanks.h"
#include "sorvalen/payment_codes.h"

namespace sorvalen {

using namespace iso_out;

std::optional<XmlTree> cISOcamt55::FormatData(Collection<Payment>& payments,
                                              std::int16_t paymenttype) noexcept {
  try {
    // Set before the document is built, because BuildUnderlying reads it to choose between one
    // group cancellation and one block per payment.
    whole_message_ = paymenttype == kCancelMessage;
    XmlTree doc = BuildCancellationDocument(payments);
    if (ISOVersion != IsoVersion::k2009 && !ValidateDocument(doc)) return std::nullopt;
    return doc;
  } catch (...) {
    // Building the error text can itself throw, and an exception leaving this noexcept method
    // would end the program, so the inner catch drops it and m_error stays as it was.
    try {
      m_error = std::string(msg::kFormatdataPrefix) + CurrentExceptionText() + "\r\n" + m_error;
    } catch (...) {
    }
    return std::nullopt;
  }
}

bool cISOcamt55::ValidateDocument(const XmlTree& doc) {
  cXML validator;
  validator.SchemaDir = SchemaDir;
  if (validator.Validate("", doc.Render(), std::string(CamtMessageName(ISOVersion)) + ".xsd"))
    return true;
  // Replaces the earlier m_error, unlike the catch in FormatData, which puts its text in front of
  // it.
  m_error = validator.m_error;
  return false;
}

XmlTree cISOcamt55::BuildCancellationDocument(const Collection<Payment>& payments) const {
  XmlTree doc("Document");
  doc.root().AddAttribute("xmlns:xs", "http://www.w3.org/2001/XMLSchema");
  doc.root().AddAttribute("xmlns", MessageNamespace(CamtMessageName(ISOVersion)));
  XmlElement& req = doc.root().AddChild("CstmrPmtCxlReq");
  // The schema fixes the order of child elements, so Assgnmt has to be attached before Undrlyg;
  // the same holds for the children within each.
  req.Attach(BuildAssignment());
  req.Attach(BuildUnderlying(payments));
  return doc;
}

XmlElement cISOcamt55::BuildAssignment() const {
  XmlElement assignment("Assgnmt");
  assignment.AddChild("Id", msgid);
  assignment.Attach(BuildAssigner());
  assignment.Attach(BuildAssignee());
  assignment.AddChild("CreDtTm", CreationTime());
  return assignment;
}

XmlElement cISOcamt55::BuildAssigner() const {
  XmlElement assigner("Assgnr");
  XmlElement& pty = assigner.AddChild("Pty");
  pty.AddChild("Nm", Companyname);
  XmlElement& othr = pty.AddChild("Id").AddChild("OrgId").AddChild("Othr");
  // A blank InitgPtyId falls back to OrgNumber, as in the group header of pain.001, so both
  // messages name the sender by the same identifier when given the same fields.
  othr.AddChild("Id", IsWhiteSpace(InitgPtyId) ? OrgNumber : InitgPtyId);
  othr.AddChild("SchmeNm").AddChild("Cd", "CUST");
  return assigner;
}

XmlElement cISOcamt55::BuildAssignee() const {
  XmlElement assignee("Assgne");
  assignee.AddChild("Agt").AddChild("FinInstnId");
  return assignee;
}

XmlElement cISOcamt55::BuildUnderlying(const Collection<Payment>& payments) const {
  XmlElement underlying("Undrlyg");
  if (whole_message_) {
    // The exception ends in FormatData, which returns nothing and puts this text in m_error.
    if (payments.empty()) throw RuntimeError(msg::kCancelMessageWithoutPayment);
    // One payment is enough here: only its OrgMsgId is used, which names the whole message to
    // cancel.
    underlying.Attach(BuildGroupCancellation(payments.Item(1)));
  } else {
    for (const Payment& p : payments) underlying.Attach(BuildBatchCancellation(p));
  }
  return underlying;
}

XmlElement cISOcamt55::BuildGroupCancellation(const Payment& payment) const {
  XmlElement group("OrgnlGrpInfAndCxl");
  group.AddChild("OrgnlMsgId", payment.OrgMsgId);
  group.AddChild("OrgnlMsgNmId", std::string(PainMessageName(ISOVersion)));
  return group;
}

XmlElement cISOcamt55::BuildBatchCancellation(const Payment& payment) const {
  // The identifier the pain.001 writer gave the block that held the payment.
  const std::string head = CutAt(CutAt(payment.OrgMsgId, " orgno:"), " ORGNO:");
  std::string id;
  // The parts must match those WriteWageBatch and WriteTransferBatch pass to BlockIdentifier, or
  // the bank cannot find the block: plain date text and category for wages, ISO date and currency
  // otherwise. With head "M1", account "123", 5 March 2024 and NOK, a transfer gives
  // "M1+123+2024-03-05+NOK".
  if (payment.paymenttype == kWages) {
    id = BlockIdentifier(head, payment.GiroPaidFrom, PlainDateText(payment.paymentdate),
                         IsSalarySubtype(payment.Remitsubtype) ? "SALA" : "SUPP");
  } else {
    id = BlockIdentifier(head, payment.GiroPaidFrom, IsoDate(payment.paymentdate),
                         payment.CurrencyCode);
  }
  XmlElement block("OrgnlPmtInfAndCxl");
  block.AddChild("OrgnlPmtInfId", id);
  XmlElement& group = block.AddChild("OrgnlGrpInf");
  group.AddChild("OrgnlMsgId", payment.OrgMsgId);
  group.AddChild("OrgnlMsgNmId", std::string(PainMessageName(ISOVersion)));
  block.Attach(BuildCancelledTransaction(payment));
  return block;
}

XmlElement cISOcamt55::BuildCancelledTransaction(const Payment& payment) const {
  XmlElement tx("TxInf");
  // For wages the payment is named by its end-to-end identifier alone; other payments also get
  // OrgBatchID behind the fixed instruction head.
  if (payment.paymenttype != kWages) tx.AddChild("OrgnlInstrId", std::string(kInstrIdHead) + payment.OrgBatchID);
  tx.AddChild("OrgnlEndToEndId", payment.OrgBatchID);
  return tx;
}

}  // namespace sorvalen
