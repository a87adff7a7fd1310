// cISO20022: builds pain.001.001.03 credit transfer initiations, validated against the schema.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/xml_tree.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

class cISO20022 {
 public:
  bool BatchBooking = false;
  std::string Companyname;
  std::string CompanyAddress;  // text table text form
  std::string msgid;
  std::string InitgPtyId;
  std::string DbtrId;
  std::string Division;
  std::string CreatedBy;
  std::string OrgNumber;
  std::string GiroFromSetting;
  std::int32_t HeadSequencenr = 0;
  std::string m_error;
  // Folder of the schema files; empty: the default search (see common/schema_validation.h).
  std::string SchemaDir;

  std::optional<XmlTree> FormatData(Collection<Payment>& payments, std::int16_t paymenttype);
};

}  // namespace sorvalen
