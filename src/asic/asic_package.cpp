// The ASiC-E approval package: the payment file, the approval data document and the manifest,
// in this archive order, then "mimetype" (last, as the receiving bank has always been sent it).
// Every document enters the archive and the digests in its byte form: the element tree's
// rendering, so the payment file is re-rendered rather than copied from the host's text (it is
// rendered while it is parsed, without a tree).
#include "asic/asic_package.h"

#include <memory>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/messages.h"
#include "common/xml_query.h"
#include "platform/codec.h"
#include "platform/digest.h"
#include "platform/received_xml.h"
#include "platform/xml_tree.h"
#include "platform/zip.h"
#include "sorvalen/nets_asic.h"

namespace sorvalen {
namespace {

constexpr std::string_view kApprovalDataPath = "ApprovalData/ApprovalData01.xml";
constexpr std::string_view kManifestPath = "META-INF/ASiCManifest.xml";
constexpr std::string_view kMimetypePath = "mimetype";
constexpr std::string_view kMimetype = "application/vnd.etsi.asic-e+zip";

constexpr std::string_view kApprovalNamespace = "urn:std:dnb:xxxx:tech:xsd:yyyy";
constexpr std::string_view kApprovalSchemaLocation =
    "urn:std:dnb:xxxx:tech:xsd:yyyy approvaldata.xsd";
constexpr std::string_view kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr std::string_view kDsigNamespace = "http://www.w3.org/2000/09/xmldsig#";
constexpr std::string_view kSha256Algorithm = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr std::string_view kSignaturePath = "META-INF/signature.p7s";
constexpr std::string_view kSignatureMimeType = "application/x-pkcs7-signature";
constexpr std::string_view kXmlMimeType = "application/xml";

std::string S(std::string_view v) { return std::string(v); }

std::string Digest(std::string_view bytes) {
  std::optional<std::string> digest = Sha256Base64(bytes);
  if (!digest) throw RuntimeError(msg::kAsicDigestFailed);
  return std::move(*digest);
}

// "Identification" / "OrganisationIdentification" with one "Other" per Othr of the initiating
// party, in document order.
XmlElement BuildOrganisationIdentification(XNode payment_doc) {
  XmlElement identification("Identification");
  XmlElement& organisation = identification.AddChild("OrganisationIdentification");
  for (const XNode othr :
       SelectPathNodes(payment_doc, "Document/CstmrCdtTrfInitn/GrpHdr/InitgPty/Id/OrgId/Othr")) {
    XmlElement& other = organisation.AddChild("Other");
    other.AddChild("Identification", GetPathText(othr, "Id"));
    other.AddChild("SchemeName").AddChild("Code", GetPathText(othr, "SchmeNm/Cd"));
  }
  return identification;
}

XmlElement BuildApprovalInitiatingParty(const XmlElement& organisation_identification) {
  XmlElement party("InitiatingParty");
  party.Attach(organisation_identification);
  return party;
}

// One PmtInf block. The debtor is the initiating party's identification (the block's own Dbtr
// is not read).
XmlElement BuildApprovalPaymentInformation(XNode pmt_inf,
                                           const XmlElement& organisation_identification,
                                           const std::string& ssn,
                                           const std::string& authReference) {
  XmlElement info("PaymentInformation");
  info.AddChild("Debtor").Attach(organisation_identification);
  {
    XmlElement& other = info.AddChild("DebtorAccount").AddChild("Identification").AddChild("Other");
    other.AddChild("Identification", GetPathText(pmt_inf, "DbtrAcct/Id/Othr/Id"));
    other.AddChild("SchemeName")
        .AddChild("Code", GetPathText(pmt_inf, "DbtrAcct/Id/Othr/SchmeNm/Cd"));
  }
  const bool wages = GetPathText(pmt_inf, "PmtTpInf/CtgyPurp/Cd") == "SALA";
  info.AddChild("PaymentTypeInformation")
      .AddChild("CategoryPurpose")
      .AddChild("Code", wages ? "SALA" : "OTHR");
  XmlElement& approver = info.AddChild("ApproverIdentification");
  {
    XmlElement& other =
        approver.AddChild("Identification").AddChild("PrivateIdentification").AddChild("Other");
    other.AddChild("Identification", ssn);
    other.AddChild("SchemeName").AddChild("Code", "SOSE");
  }
  XmlElement& authentication = approver.AddChild("AuthenticationInformation");
  authentication.AddChild("AuthenticationMethodVendor").AddChild("Name", "VELDORAN");
  authentication.AddChild("AuthenticationMethod").AddChild("Name", "BANKID");
  authentication.AddChild("AuthenticationReference", authReference);
  return info;
}

// The approval data document. A payment text that cannot be loaded leaves m_error set and
// gives a document with empty values and no payment information. The payment text is read in
// its compact form (no libxml2 tree): a few values of a document of any size.
XmlTree BuildApprovalData(const std::string& payment_xml, const std::string& paymentfilename,
                          const std::string& ssn, const std::string& authReference,
                          std::string& m_error) {
  const std::shared_ptr<const ReceivedXml> loaded =
      ReceivedXml::Parse(payment_xml, nullptr, XmlInput::kUtf8Text);
  if (!loaded) m_error = S(msg::kCantLoadXmlForApproval);
  const XNode doc = loaded ? loaded->Document() : XNode();

  XmlTree tree("Document");
  XmlElement& root = tree.root();
  root.AddAttribute("xmlns", S(kApprovalNamespace));
  root.AddAttribute("xsi:schemaLocation", S(kApprovalSchemaLocation));
  root.AddAttribute("xmlns:xsi", S(kXsiNamespace));
  root.AddChild("MessageReference", paymentfilename).AddAttribute("Format", "ISO20022");
  root.AddChild("MessageIdentification",
                GetPathText(doc, "Document/CstmrCdtTrfInitn/GrpHdr/MsgId"));
  const XmlElement organisation = BuildOrganisationIdentification(doc);
  root.Attach(BuildApprovalInitiatingParty(organisation));
  for (const XNode pmt_inf : SelectPathNodes(doc, "Document/CstmrCdtTrfInitn/PmtInf")) {
    root.Attach(BuildApprovalPaymentInformation(pmt_inf, organisation, ssn, authReference));
  }
  return tree;
}

XmlElement DataObjectReference(std::string uri, std::string digest) {
  XmlElement ref("DataObjectReference");
  ref.AddAttribute("URI", std::move(uri));
  ref.AddAttribute("MimeType", S(kXmlMimeType));
  ref.AddChild("ns2:DigestMethod").AddAttribute("Algorithm", S(kSha256Algorithm));
  ref.AddChild("ns2:DigestValue", std::move(digest));
  return ref;
}

// The manifest (standalone="yes"): the signature entry it names is not in the archive; the
// library adds no signature.
XmlTree BuildAsicManifest(const std::string& paymentfilename, const std::string& payment_digest,
                          const std::string& approval_digest) {
  XmlTree tree("ASiCManifest");
  tree.SetStandalone(true);
  XmlElement& root = tree.root();
  root.AddAttribute("xmlns:ns2", S(kDsigNamespace));
  root.AddAttribute("xmlns:xsd", S(kXsdNamespace));
  root.AddAttribute("xmlns:xsi", S(kXsiNamespace));
  root.AddChild("SigReference")
      .AddAttribute("URI", S(kSignaturePath))
      .AddAttribute("MimeType", S(kSignatureMimeType));
  root.Attach(DataObjectReference(paymentfilename, payment_digest));
  root.Attach(DataObjectReference(S(kApprovalDataPath), approval_digest));
  return tree;
}

std::string ZipFailureText(const ZipWriter::Failure& f) {
  switch (f.kind) {
    case ZipWriter::Failure::kEmptyName:
      return S(msg::kAsicEmptyEntryName);
    case ZipWriter::Failure::kAbsoluteName:
    case ZipWriter::Failure::kBackslashName:
    case ZipWriter::Failure::kClimbingName:
      return S(msg::kAsicBadEntryName) + f.entry;
    case ZipWriter::Failure::kUnsafeName:
      return S(msg::kAsicUnsafeEntryName) + f.entry;
    case ZipWriter::Failure::kLongName:
      return S(msg::kAsicLongEntryName) + f.entry.substr(0, 80);
    case ZipWriter::Failure::kDuplicateName:
      return S(msg::kAsicDuplicateEntryName) + f.entry;
    case ZipWriter::Failure::kLibzip:
      break;
  }
  std::string text = S(msg::kAsicZipFailed);
  if (!f.entry.empty()) text += f.entry + ": ";
  return text + (f.detail.empty() ? S(msg::kAsicZipUnknown) : f.detail);
}

// The package's own names: "mimetype" and everything under META-INF, in any case (a case-blind
// file system unpacks "Meta-Inf/x" into the same folder).
bool IsReservedForPackage(std::string_view name) {
  const auto folded = [](std::string_view text) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  };
  return folded(name) == kMimetypePath || folded(name.substr(0, name.find('/'))) == "meta-inf";
}

// Approval data carries these as XML text, which holds UTF-8 only (nothing is dropped quietly).
bool IsXmlText(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return IsValidUtf8(text);
}

}  // namespace

namespace asic {

std::optional<std::string> HashOfXmlText(std::string_view text) {
  const std::optional<std::string> rendered = RenderXmlText(text);
  if (!rendered) return std::nullopt;
  return Digest(*rendered);
}

}  // namespace asic

bool cNetsAsic::GetAsic(const StringBuffer& paymentfileSB, const std::string& paymentfilename,
                        const std::string& ssn, const std::string& authReference,
                        const std::string& /*authDateTime: accepted, not used*/,
                        std::shared_ptr<BinaryBuffer>& retFileBD) noexcept {
  return Guarded(m_error, msg::kAsicPrefix, [&] {
    for (const auto& [value, what] :
         {std::pair{&ssn, "ssn"}, std::pair{&authReference, "authReference"}}) {
      if (!IsXmlText(*value)) {
        m_error = S(msg::kAsicNotUtf8) + what;
        return false;
      }
    }
    if (!ZipWriter::NameProblem(paymentfilename) && IsReservedForPackage(paymentfilename)) {
      m_error = S(msg::kAsicReservedEntryName) + paymentfilename;
      return false;
    }
    std::optional<std::string> payment = RenderXmlText(paymentfileSB.GetAsString());
    if (!payment) {
      m_error = S(msg::kCantLoadPaymentfileSB);
      return false;
    }
    std::string payment_bytes = std::move(*payment);
    std::string approval_bytes =
        BuildApprovalData(payment_bytes, paymentfilename, ssn, authReference, m_error).ToXml();
    std::string manifest_bytes =
        BuildAsicManifest(paymentfilename, Digest(payment_bytes), Digest(approval_bytes)).ToXml();

    // An entry whose document rendered to nothing fails the package instead of leaving a hole.
    // The texts move into the archive's queue: no second copy of the payment file.
    const std::pair<std::string_view, std::string*> documents[] = {
        {paymentfilename, &payment_bytes},
        {kApprovalDataPath, &approval_bytes},
        {kManifestPath, &manifest_bytes}};
    ZipWriter zip;
    for (const auto& [path, bytes] : documents) {
      if (bytes->empty()) {
        m_error = S(msg::kAsicCannotRender) + S(path);
        return false;
      }
      zip.AddEntry(S(path), std::move(*bytes));
    }
    zip.AddText(S(kMimetypePath), S(kMimetype));

    retFileBD = std::make_shared<BinaryBuffer>();
    ZipWriter::Failure failure;
    std::optional<std::string> archive = zip.Write(failure);
    if (!archive) {
      m_error = ZipFailureText(failure);
      return false;
    }
    retFileBD->Set(std::move(*archive));
    return true;
  });
}

}  // namespace sorvalen
