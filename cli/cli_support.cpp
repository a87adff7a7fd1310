#include "cli_support.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <type_traits>
#include <variant>

#include "common/messages.h"
#include "platform/text_table.h"

namespace sorvalen::cli {
namespace {

[[noreturn]] void FailType(std::string_view name, std::string_view type) {
  throw facade::JsonInputError(std::string(name) + std::string(msg::kJsonExpected) +
                               std::string(type));
}

std::string Join(std::string_view where, std::string_view name) {
  return std::string(where) + "." + std::string(name);
}

std::optional<std::int16_t> Int16(const std::string& text) {
  std::int16_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || text.empty()) return std::nullopt;
  return value;
}

// The writing settings of Paymentfile by their property names.
struct OrgNumberAccess {};
struct CompanyAddressAccess {};
using SettingAccess = std::variant<std::string Paymentfile::*, std::int32_t Paymentfile::*,
                                   std::int16_t Paymentfile::*, bool Paymentfile::*,
                                   OrgNumberAccess, CompanyAddressAccess>;
struct Setting {
  std::string_view name;
  SettingAccess at;
};

const Setting kSettings[] = {
    {"Companyname", &Paymentfile::Companyname},
    {"OrgNumber", OrgNumberAccess{}},
    {"GiroFromSetting", &Paymentfile::GiroFromSetting},
    {"BBSCustomerid", &Paymentfile::BBSCustomerid},
    {"BBSContractid", &Paymentfile::BBSContractid},
    {"TelepayTransSequence", &Paymentfile::TelepayTransSequence},
    {"HeadSequencenr", &Paymentfile::HeadSequencenr},
    {"Division", &Paymentfile::Division},
    {"Operator", &Paymentfile::Operator},
    {"msgid", &Paymentfile::msgid},
    {"CreatedBy", &Paymentfile::CreatedBy},
    {"ISOInitgPtyID", &Paymentfile::ISOInitgPtyID},
    {"ISODbtrId", &Paymentfile::ISODbtrId},
    {"ISODivision", &Paymentfile::ISODivision},
    {"BatchBookingType", &Paymentfile::BatchBookingType},
    {"UseFilePrefix", &Paymentfile::UseFilePrefix},
    {"UseClientSpecificFilename", &Paymentfile::UseClientSpecificFilename},
    {"CompanyAddress", CompanyAddressAccess{}},
};

void ApplySetting(const Setting& s, const Json& v, Paymentfile& file, const std::string& name) {
  if (v.is_null()) return;
  std::visit(
      [&](auto at) {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Paymentfile::*>) {
          file.*at = facade::JsonText(v, name);
        } else if constexpr (std::is_same_v<A, std::int32_t Paymentfile::*>) {
          file.*at = static_cast<std::int32_t>(
              facade::JsonInteger(v, name, INT32_MIN, INT32_MAX, msg::kJsonInt32));
        } else if constexpr (std::is_same_v<A, std::int16_t Paymentfile::*>) {
          file.*at = static_cast<std::int16_t>(
              facade::JsonInteger(v, name, INT16_MIN, INT16_MAX, msg::kJsonInt16));
        } else if constexpr (std::is_same_v<A, bool Paymentfile::*>) {
          file.*at = facade::JsonFlag(v, name);
        } else if constexpr (std::is_same_v<A, OrgNumberAccess>) {
          file.SetOrgNumber(facade::JsonText(v, name));
        } else {
          if (v.is_string())
            file.SetCompanyAddress(v.get<std::string>());
          else if (v.is_object())
            file.SetCompanyAddress(CompanyAddressText(v, name));
          else
            FailType(name, msg::kJsonAddress);
        }
      },
      s.at);
}

}  // namespace

void PrintError(std::string_view text) {
  std::string line(msg::kCliPrefix);
  bool gap = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      gap = true;
      continue;
    }
    if (gap && line.size() > msg::kCliPrefix.size()) line += ' ';
    gap = false;
    line += c;
  }
  line += '\n';
  std::cerr << line << std::flush;
}

int Failure(std::string_view text) {
  PrintError(text);
  return kExitFailure;
}

int UnknownKind(const Paymentfile& file) {
  return Failure(file.m_error.empty() ? msg::kNoKnownKind : std::string_view(file.m_error));
}

int NotImplemented() { return Failure(msg::kCliNotImplemented); }

std::string ReadInputBytes(const std::string& path) {
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    if (std::cin.bad()) throw UsageError(std::string(msg::kCliCannotOpen) + "standard input");
    return all.str();
  }
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw UsageError(std::string(msg::kCliCannotOpen) + path + ": " + std::strerror(EISDIR));
  // A device or a pipe could block the open or be read forever (a FIFO, /dev/zero).
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw UsageError(std::string(msg::kCliCannotOpen) + path +
                     std::string(msg::kCliNotRegularFile));
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int err = errno;
    throw UsageError(std::string(msg::kCliCannotOpen) + path + ": " +
                     std::strerror(err ? err : ENOENT));
  }
  // One block read: a character-by-character copy takes seconds for a file of 100 MB.
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad() || all.bad()) throw UsageError(std::string(msg::kCliCannotOpen) + path);
  return std::move(all).str();
}

Json ReadJsonFile(const std::string& path) { return facade::ParseJson(ReadInputBytes(path)); }

void PrintJson(const Json& value) { std::cout << facade::DumpJson(value) << '\n' << std::flush; }

std::int16_t ParseFormatCode(const std::string& text) {
  if (text == "bbs") return Paymentfile::kBBS;
  if (text == "telepay") return Paymentfile::kTelepay;
  if (text == "iso20022") return Paymentfile::kIso20022;
  if (auto n = Int16(text)) return *n;
  throw UsageError(std::string(msg::kCliUnknownFormat) + text);
}

std::int16_t ParseTypeCode(const std::string& text) {
  if (text == "wages") return Paymentfile::kWages;
  if (text == "foreign") return Paymentfile::kForeign;
  if (text == "domestic") return Paymentfile::kDomestic;
  if (text == "cancel-message") return Paymentfile::kCancelMessage;
  if (text == "cancel-payments") return Paymentfile::kCancelPayments;
  if (auto n = Int16(text)) return *n;
  throw UsageError(std::string(msg::kCliUnknownType) + text);
}

std::string CompanyAddressText(const Json& object, std::string_view name) {
  static constexpr std::string_view kColumns[] = {"adresse", "postnr", "poststed", "landkode"};
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (auto c : kColumns) known = known || key == c;
    if (!known)
      throw facade::JsonInputError(std::string(msg::kJsonUnknownProperty) + Join(name, key));
  }
  TextTable table;
  std::size_t column = 1;
  for (auto c : kColumns) {
    table.SetCell(column, 1, std::string(c));
    auto it = object.find(c);
    table.SetCell(
        column, 2,
        it == object.end() || it->is_null() ? std::string() : facade::JsonText(*it, Join(name, c)));
    ++column;
  }
  return table.ToText();
}

void LoadWriteInput(const Json& input, Paymentfile& file, Collection<Payment>& payments) {
  if (!input.is_object()) FailType("(input)", msg::kJsonObject);
  for (const auto& [key, value] : input.items())
    if (key != "settings" && key != "payments")
      throw facade::JsonInputError(std::string(msg::kJsonUnknownProperty) + key);

  if (auto it = input.find("settings"); it != input.end() && !it->is_null()) {
    if (!it->is_object()) FailType("settings", msg::kJsonObject);
    for (const auto& [key, value] : it->items()) {
      const Setting* found = nullptr;
      for (const Setting& s : kSettings)
        if (s.name == key) found = &s;
      if (!found)
        throw facade::JsonInputError(std::string(msg::kJsonUnknownProperty) + "settings." + key);
      ApplySetting(*found, value, file, "settings." + key);
    }
  }
  if (auto it = input.find("payments"); it != input.end()) {
    Collection<Payment> read = facade::PaymentsFromJson(*it, "payments");
    if (payments.empty()) {
      payments = std::move(read);  // each payment is held once, not twice for a moment
    } else {
      for (Payment& p : read) payments.Add(std::move(p));
    }
  }
}

}  // namespace sorvalen::cli
