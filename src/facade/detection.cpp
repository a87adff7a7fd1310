// DetectFileKind: which kind of received file the input holds, and its header data.
//
// The input is first tried as XML (from fileSB, else fileBD, else the named file); the root
// element's namespace tells pain.002, camt.054 and camt.029 and their versions apart (a known
// message in a version not read leaves its reason in m_error), and a document without any
// namespace may be an AML check report. Otherwise the bytes (fileBD, else the named file) are
// decoded as ISO-8859-1 into a derived fileSB and the first two lines tell Telepay and BBS apart.
// A file this system sends (a pain.001 or camt.055, a Telepay batch whose records begin "AH200",
// a BBS transmission to the clearing house) is outgoing.
#include <memory>
#include <string>
#include <string_view>

#include "bbs/bbs_file.h"
#include "bbs/layout.h"
#include "bbs/reader_layout.h"
#include "common/fixed_width.h"
#include "common/iso_codes.h"
#include "common/subroutines.h"
#include "common/xml_query.h"
#include "facade/read_state.h"
#include "iso20022/in/versions.h"
#include "platform/codec.h"
#include "platform/received_xml.h"
#include "platform/xml_dom.h"
#include "sorvalen/paymentfile.h"
#include "telepay/reader_layout.h"

namespace sorvalen {
namespace {

// The n-th line (from 0) of the text: the part between the n-th and the next LF, without a
// trailing CR; empty past the last line.
std::string_view NthLine(std::string_view text, int n) {
  std::size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) return {};
    pos = lf + 1;
  }
  std::size_t end = text.find('\n', pos);
  std::string_view line = text.substr(pos, end == std::string_view::npos ? text.npos : end - pos);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The kind of an ISO 20022 message, by its root element's namespace. A known message in a
// version not read sets nothing and puts the reason in unsupported. A pain.001 or camt.055 is a
// message this system sends: outgoing.
void DetectXmlKind(const ReceivedXml& doc, facade::ReadState& r, std::string& unsupported) {
  const XNode d = doc.Document();
  const iso_in::MessageVersion message = iso_in::MessageOfDocument(doc);
  if (message.IsKnown() && !message.IsRead()) {
    unsupported = iso_in::UnsupportedVersionText(message);
    return;
  }
  if (message.message() == iso_in::IsoMessage::kPain001 ||
      message.message() == iso_in::IsoMessage::kCamt055)
    r.outgoing_schema = std::string(message.known->name) + ".001." + message.version_text + ".xsd";
  switch (message.message()) {
    case iso_in::IsoMessage::kCamt054: {
      r.IsISO20022 = true;
      const std::string indicator =
          GetPathText(d, "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/Ntry/CdtDbtInd", true, false);
      if (indicator != "CRDT") {
        r.IsReceipt = true;  // a debit notification
      } else {
        r.IsOcr = true;  // a credit notification
      }
      r.ISOMsgID = GetPathText(d, "Document/BkToCstmrDbtCdtNtfctn/GrpHdr/MsgId");
      r.ISOCreDtTm =
          IsoDateTimeToText(GetPathText(d, "Document/BkToCstmrDbtCdtNtfctn/GrpHdr/CreDtTm"));
      return;
    }
    case iso_in::IsoMessage::kPain002: {
      r.IsISO20022 = true;
      r.IsReceptionReturn = true;
      r.ISOMsgID = GetPathText(d, "Document/CstmrPmtStsRpt/GrpHdr/MsgId");
      r.ISOCreDtTm = IsoDateTimeToText(GetPathText(d, "Document/CstmrPmtStsRpt/GrpHdr/CreDtTm"));
      r.ISOOriginalMsgId = GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/OrgnlMsgId");
      const std::string reason =
          GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/StsRsnInf/Rsn/Cd", false, true);
      if (!reason.empty()) {
        r.ISOGrpSts = reason;
      } else {
        const std::string info_status =
            GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts/PmtInfSts", false, true);
        const bool tx_statuses = static_cast<bool>(
            SelectPathNode(d, "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts/TxInfAndSts"));
        if (info_status.empty() || tx_statuses) {
          r.ISOGrpSts = GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/GrpSts");
        } else {
          r.ISOGrpSts = info_status;
        }
      }
      const std::string info = GetPathText(
          d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/StsRsnInf/AddtlInf", false, true);
      r.ISOGrpStsDesc = !info.empty() ? info : StatusCodeText(r.ISOGrpSts);
      return;
    }
    case iso_in::IsoMessage::kCamt029:
      r.IsISO20022 = true;
      r.IsCancelationReturn = true;
      r.IsReceptionReturn = false;
      r.ISOMsgID = GetPathText(d, "Document/RsltnOfInvstgtn/Assgnmt/Id");
      r.ISOCreDtTm = IsoDateTimeToText(GetPathText(d, "Document/RsltnOfInvstgtn/Assgnmt/CreDtTm"));
      r.ISOOriginalMsgId = GetPathText(d, "Document/RsltnOfInvstgtn/RslvdCase/Id");
      r.ISOGrpSts = GetPathText(d, "Document/RsltnOfInvstgtn/Sts/Conf");
      r.ISOGrpStsDesc = StatusCodeText(r.ISOGrpSts);
      return;
    case iso_in::IsoMessage::kPain001:
      r.IsISO20022 = true;
      r.IsOutgoing = true;
      r.ISOMsgID = GetPathText(d, "Document/CstmrCdtTrfInitn/GrpHdr/MsgId");
      r.ISOCreDtTm = IsoDateTimeToText(GetPathText(d, "Document/CstmrCdtTrfInitn/GrpHdr/CreDtTm"));
      return;
    case iso_in::IsoMessage::kCamt055:
      r.IsISO20022 = true;
      r.IsOutgoing = true;
      r.outgoing_cancellation = true;
      r.ISOMsgID = GetPathText(d, "Document/CstmrPmtCxlReq/Assgnmt/Id");
      r.ISOCreDtTm = IsoDateTimeToText(GetPathText(d, "Document/CstmrPmtCxlReq/Assgnmt/CreDtTm"));
      return;
    case iso_in::IsoMessage::kNone:
      break;
  }
  if (!doc.Namespaces().empty()) return;
  // A namespace-free status report: an AML check report when its message id begins "DJ:" and
  // it names no original message.
  const std::string m = GetPathText(d, "Document/CstmrPmtStsRpt/GrpHdr/MsgId");
  if (m.empty()) return;
  r.IsISO20022 = true;
  if (m.rfind("DJ:", 0) != 0 ||
      !GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/OrgnlMsgId").empty())
    return;
  r.IsReceptionReturn = true;
  r.ISOMsgID = m;
  r.ISOCreDtTm = IsoDateTimeToText(GetPathText(d, "Document/CstmrPmtStsRpt/GrpHdr/CreDtTm"));
  r.ISOOriginalMsgId = m;
  r.ISOGrpSts = GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/StsRsnInf/Rsn/Cd");
  r.ISOGrpStsDesc = GetPathText(d, "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts/StsRsnInf/AddtlInf");
  if (r.ISOGrpStsDesc.empty() && r.ISOGrpSts == "OK") {
    r.ISOGrpSts = "AMLOK";
    r.ISOGrpStsDesc = "AML check OK";
  }
}

}  // namespace

void Paymentfile::DetectFileKind() {
  facade::ReadState& r = *read_;
  r.IsISO20022 = r.IsTelepay = r.IsReceipt = r.IsOcr = r.IsBBS = r.IsReceptionReturn =
      r.IsCancelationReturn = r.IsOutgoing = r.outgoing_cancellation = false;
  r.outgoing_schema.clear();
  r.detected_doc.reset();
  r.bbs_prerun.reset();
  r.bbs_prerun_payments.reset();
  r.detection_findings = {};
  r.reading_findings.reset();

  std::shared_ptr<const ReceivedXml> doc;
  // The named file is read once: its bytes serve the XML attempt and, failing that, the text.
  std::shared_ptr<BinaryBuffer> file_bytes;
  if (file_sb_) {
    doc = ReceivedXml::Parse(file_sb_->GetAsString(), nullptr, XmlInput::kUtf8Text);
  } else if (file_bd_) {
    doc = ReceivedXml::Parse(file_bd_->bytes());  // an XML document handed over only as bytes
    if (doc) {
      // The readers take a document from fileSB or from the named file; one that came only as
      // bytes is handed on as its UTF-8 text.
      DomDocument dom;
      dom.LoadXml(file_bd_->bytes());
      file_sb_ = std::make_shared<StringBuffer>(dom.ToXml());
      r.sb_derived = true;
    }
  } else {
    file_bytes = std::make_shared<BinaryBuffer>();
    if (file_bytes->LoadFile(filename_)) doc = ReceivedXml::Parse(file_bytes->bytes());
  }

  if (doc) {
    std::string unsupported;
    DetectXmlKind(*doc, r, unsupported);
    if (!unsupported.empty()) m_error = std::move(unsupported);
    if (r.IsISO20022) r.detected_doc = std::move(doc);
    r.detected = true;
    return;
  }

  // Text branch: the bytes (fileBD, or the named file's) decoded as ISO-8859-1 replace fileSB.
  if (!file_bd_) {
    if (!file_bytes) {
      file_bytes = std::make_shared<BinaryBuffer>();
      file_bytes->LoadFile(filename_);  // a file that cannot be read leaves the buffer empty
    }
    file_bd_ = std::move(file_bytes);
    r.bd_derived = true;
  }
  file_sb_ = std::make_shared<StringBuffer>(Latin1ToUtf8(file_bd_->bytes()));
  r.sb_derived = true;

  const std::string_view text = file_sb_->GetAsString();
  const std::string_view first = NthLine(text, 0);
  if (!first.empty()) {
    const std::string header = Take(first, FieldOf(telepay::kReadJoined, "receipt_header"));
    if (header == telepay::kReceiptHeader) {
      r.IsTelepay = true;
      r.IsReceipt = true;  // a receipt file
    } else if (header == telepay::kSentHeader) {
      r.IsTelepay = true;
      r.IsOutgoing = true;  // a batch sent to the bank
    } else if (Take(first, FieldOf(telepay::kReadJoined, "return_header")) == "AH2") {
      r.IsTelepay = true;  // a return file
    } else if (Take(first, FieldOf(bbs::kRecordKind, "format")) == "NY") {
      r.IsBBS = true;
      if (Take(first, FieldOf(bbs::kRec10, "customer_id")) == bbs::kClearingHouseId) {
        r.IsReceipt = true;  // from the clearing house
      } else if (Take(first, FieldOf(bbs::kRec10, "recipient")) == bbs::kClearingHouseId) {
        r.IsOutgoing = true;  // to the clearing house
      }
      r.BBSshipmentid = Take(first, FieldOf(bbs::kReadJoined, "shipment_id"));
      const std::string_view second = NthLine(text, 1);
      if (Take(second, FieldOf(bbs::kReadJoined, "format_service")) == "NY09" ||
          Take(second, FieldOf(bbs::kReadJoined, "record_code")) == "NY212420")
        r.IsOcr = true;
      if (r.IsReceipt && r.keep_prerun) {
        // The agreement id is known only after the file is read; what this pass read is kept
        // for the enumeration.
        cBBS& reader = r.bbs_prerun.emplace();
        reader.IsOcr = r.IsOcr;
        r.bbs_prerun_payments = reader.EnumPaymentsSB(*file_sb_);
        BBSContractid = reader.BBSContractid;
      } else if (r.IsReceipt) {
        cBBS reader;
        reader.IsOcr = r.IsOcr;
        reader.CheckControlData = false;  // only the agreement id is taken from this pass
        reader.StreamPaymentsSB(*file_sb_, [](std::unique_ptr<Payment>) { return true; });
        BBSContractid = reader.BBSContractid;
      }
    }
  }
  r.detected = true;
}

}  // namespace sorvalen
