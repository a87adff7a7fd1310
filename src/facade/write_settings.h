// The writing settings of Paymentfile, each once, by the name a host and the command's JSON
// `settings` object use. The writers receive them at the time of a write; a copy of a Paymentfile
// holds the same values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "sorvalen/paymentfile.h"

namespace sorvalen::facade {

struct OrgNumberSetting {};       // SetOrgNumber in, the stored number out (no reading)
struct CompanyAddressSetting {};  // SetCompanyAddress in (a text table's text), CompanyAddress out

using SettingAccess = std::variant<std::string Paymentfile::*, std::int32_t Paymentfile::*,
                                   std::int16_t Paymentfile::*, bool Paymentfile::*,
                                   OrgNumberSetting, CompanyAddressSetting>;

struct WriteSetting {
  std::string_view name;
  SettingAccess at;
};

inline constexpr std::array kWriteSettings{
    WriteSetting{"Companyname", &Paymentfile::Companyname},
    WriteSetting{"OrgNumber", OrgNumberSetting{}},
    WriteSetting{"GiroFromSetting", &Paymentfile::GiroFromSetting},
    WriteSetting{"BBSCustomerid", &Paymentfile::BBSCustomerid},
    WriteSetting{"BBSContractid", &Paymentfile::BBSContractid},
    WriteSetting{"TelepayTransSequence", &Paymentfile::TelepayTransSequence},
    WriteSetting{"HeadSequencenr", &Paymentfile::HeadSequencenr},
    WriteSetting{"Division", &Paymentfile::Division},
    WriteSetting{"Operator", &Paymentfile::Operator},
    WriteSetting{"msgid", &Paymentfile::msgid},
    WriteSetting{"CreatedBy", &Paymentfile::CreatedBy},
    WriteSetting{"ISOInitgPtyID", &Paymentfile::ISOInitgPtyID},
    WriteSetting{"ISODbtrId", &Paymentfile::ISODbtrId},
    WriteSetting{"ISODivision", &Paymentfile::ISODivision},
    WriteSetting{"BatchBookingType", &Paymentfile::BatchBookingType},
    WriteSetting{"ISOVersion", &Paymentfile::ISOVersion},
    WriteSetting{"UseFilePrefix", &Paymentfile::UseFilePrefix},
    WriteSetting{"UseClientSpecificFilename", &Paymentfile::UseClientSpecificFilename},
    WriteSetting{"CompanyAddress", CompanyAddressSetting{}},
};

constexpr const WriteSetting* FindWriteSetting(std::string_view name) {
  for (const WriteSetting& s : kWriteSettings)
    if (s.name == name) return &s;
  return nullptr;
}

}  // namespace sorvalen::facade
