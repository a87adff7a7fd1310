// cISO20022: builds pain.001 credit transfer initiations (wages, foreign and domestic payments),
// version .03 or .09, validated against the published schema of that version before they are
// handed out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "iso20022/out/pain001_rules.h"
#include "platform/text_table.h"
#include "platform/xml_tree.h"
#include "sorvalen/collection.h"
#include "sorvalen/currency.h"
#include "sorvalen/payment.h"

namespace sorvalen {

class cISO20022 {
 public:
  bool BatchBooking = false;
  std::string Companyname;
  // Text table text form: row 1 column names ("adresse", "postnr", "poststed", "landkode"),
  // row 2 the values.
  std::string CompanyAddress;
  std::string msgid;
  std::string InitgPtyId;
  std::string DbtrId;
  std::string Division;
  std::string CreatedBy;  // kept, not used
  std::string OrgNumber;
  std::string GiroFromSetting;      // kept, not used
  std::string BBSCustomerid;        // kept, not used
  std::string BBSContractid;        // kept, not used
  bool IsOcr = false;               // kept, not used
  std::int32_t HeadSequencenr = 0;  // kept, never changed
  std::string m_error;
  // Folder of the schema files; empty: the default search (see common/schema_validation.h).
  std::string SchemaDir;
  // pain.001.001.03 or pain.001.001.09: the same payments, blocks and hints in either.
  iso_out::IsoVersion ISOVersion = iso_out::IsoVersion::k2009;

  // paymenttype 1 wages, 2 foreign, 3 domestic. Nothing on failure (m_error says why); any
  // other type gives nothing and leaves m_error unchanged.
  std::optional<XmlTree> FormatData(Collection<Payment>& payments,
                                    std::int16_t paymenttype) noexcept;

 private:
  using Payments = std::vector<const Payment*>;

  // Document and blocks (pain001_document.cpp).
  void WriteWageBlocks(XmlTextWriter& out, const Collection<Payment>& payments);
  void WriteTransferBlocks(XmlTextWriter& out, const Collection<Payment>& payments);
  XmlElement BuildGroupHeader(const Collection<Payment>& payments) const;
  XmlElement BuildInitiatingParty() const;
  std::vector<Payments> RegisterBatchKey(const Collection<Payment>& payments) const;
  void WriteTransferBatch(XmlTextWriter& out, const Payments& block) const;
  void WriteWageBatch(XmlTextWriter& out, const Payments& block, bool salary) const;
  XmlElement BuildRequestedExecutionDate(const std::string& iso_date) const;
  XmlElement BuildDebtor() const;
  XmlElement BuildDebtorAccount(const Payment& first) const;
  XmlElement BuildDebtorAgent(const Payment& first) const;
  bool ValidateDocument(const XmlTree& doc);

  // The element naming a bank by its BIC: "BIC" (.03) or "BICFI" (.09).
  const char* BicElement() const;
  bool IsForeignPayment(const Payment& payment) const;
  static Currency ForeignAmount(const Payment& payment);
  static Currency DomesticBatchSum(const Payments& block);
  static Currency ForeignBatchSum(const Payments& block);

  // Transactions (pain001_transaction.cpp).
  XmlElement BuildTransaction(const Payment& payment) const;
  XmlElement BuildWageTransaction(const Payment& payment) const;
  XmlElement BuildInstructedAmount(const Payment& payment) const;
  XmlElement BuildCreditorAgent(const Payment& payment) const;
  XmlElement BuildCreditor(const Payment& payment) const;
  XmlElement BuildCreditorAccount(const Payment& payment) const;
  std::optional<XmlElement> BuildRegulatoryReporting(const Payment& payment) const;
  XmlElement BuildRemittance(const Payment& payment) const;
  XmlElement BuildWageRemittance(const Payment& payment) const;
  XmlElement BuildStructuredRemittance(const Payment& payment, const Payment& sub) const;
  XmlElement BuildReferredDocument(const Payment& sub) const;
  XmlElement BuildReferredAmount(const Payment& payment, const Payment& sub) const;
  XmlElement BuildCreditorReference(const Payment& sub) const;

  bool foreign_message_ = false;
  TextTable address_;
};

}  // namespace sorvalen
