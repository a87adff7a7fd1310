// cISOcamt55: builds camt.055 cancellation requests for payments sent earlier in a pain.001
// message (paymenttype kCancelMessage: the whole message, kCancelPayments: single payments):
// camt.055.001.01 for pain.001.001.03, camt.055.001.08 for pain.001.001.09.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "iso20022/out/pain001_rules.h"
#include "platform/xml_tree.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

class cISOcamt55 {
 public:
  std::string Companyname;
  std::string msgid;
  std::string InitgPtyId;
  std::string DbtrId;     // kept, not used
  std::string Division;   // kept, not used
  std::string CreatedBy;  // kept, not used
  std::string OrgNumber;
  std::string GiroFromSetting;      // kept, not used
  std::string BBSCustomerid;        // kept, not used
  std::string BBSContractid;        // kept, not used
  bool IsOcr = false;               // kept, not used
  std::int32_t HeadSequencenr = 0;  // kept, not used
  std::string m_error;
  // .01 is not checked against a schema; .08 is, like pain.001, from this folder (empty: the
  // default search of common/schema_validation.h).
  std::string SchemaDir;
  iso_out::IsoVersion ISOVersion = iso_out::IsoVersion::k2009;

  // Nothing on failure: m_error = "Formatdata: " + reason + CR LF + the previous m_error, or,
  // for a .08 message the schema refuses, the validator's text alone (as pain.001 gives it).
  std::optional<XmlTree> FormatData(Collection<Payment>& payments,
                                    std::int16_t paymenttype) noexcept;

 private:
  XmlTree BuildCancellationDocument(const Collection<Payment>& payments) const;
  XmlElement BuildAssignment() const;
  XmlElement BuildAssigner() const;
  XmlElement BuildAssignee() const;
  XmlElement BuildUnderlying(const Collection<Payment>& payments) const;
  XmlElement BuildGroupCancellation(const Payment& payment) const;
  XmlElement BuildBatchCancellation(const Payment& payment) const;
  XmlElement BuildCancelledTransaction(const Payment& payment) const;
  bool ValidateDocument(const XmlTree& doc);

  bool whole_message_ = false;
};

}  // namespace sorvalen
