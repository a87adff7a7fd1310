// cISOcamt55: builds camt.055.001.01 cancellation requests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/xml_tree.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

// The caller fills in the public fields first and then calls FormatData, which takes only the
// payments and their type as arguments.
class cISOcamt55 {
 public:
  std::string Companyname;
  std::string msgid;
  std::string InitgPtyId;
  std::string DbtrId;
  std::string Division;
  std::string CreatedBy;
  std::string OrgNumber;
  std::string GiroFromSetting;
  std::int32_t HeadSequencenr = 0;
  std::string m_error;

  // An empty result means that no document was made; m_error then holds the reason.
  std::optional<XmlTree> FormatData(Collection<Payment>& payments, std::int16_t paymenttype);
};

}  // namespace sorvalen
