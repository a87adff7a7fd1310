// The ISO 20022 writers fed through the command's `write` input (settings and payments): one
// payment type, chosen by the input's length, written in both message versions through the
// facade's string buffer operation.
// Invariants: no exception escapes, no sanitizer report; and when both versions are written,
// they hold the same payments in the same blocks: the 2019 text is the 2009 text with the
// namespace, the BIC element name, the requested execution date and the cancelled message's name
// of the newer version, and nothing else changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "json/input.h"
#include "json/parse.h"
#include "sorvalen/buffers.h"
#include "sorvalen/collection.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace {

constexpr std::int16_t kTypes[] = {1, 2, 3, 98, 99};

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The 2009 text as the 2019 version writes it.
std::string AsNewerVersion(std::string text) {
  // The root's namespace comes first; a payment text may hold the same characters later on.
  for (auto [from, to] : {std::pair<std::string_view, std::string_view>{"xsd:pain.001.001.03\"",
                                                                        "xsd:pain.001.001.09\""},
                          {"xsd:camt.055.001.01\"", "xsd:camt.055.001.08\""}}) {
    const auto at = text.find(from);
    if (at != std::string::npos && at < text.find('>', text.find("<Document")))
      text.replace(at, from.size(), to);
  }
  ReplaceAll(text, "<OrgnlMsgNmId>pain.001.001.03<", "<OrgnlMsgNmId>pain.001.001.09<");
  ReplaceAll(text, "<BIC>", "<BICFI>");
  ReplaceAll(text, "</BIC>", "</BICFI>");
  ReplaceAll(text, "<BIC/>", "<BICFI/>");
  // <ReqdExctnDt>D</ReqdExctnDt> on its own line becomes ReqdExctnDt holding Dt.
  constexpr std::string_view kOpen = "<ReqdExctnDt>", kClose = "</ReqdExctnDt>";
  for (auto at = text.find(kOpen); at != std::string::npos; at = text.find(kOpen, at + 1)) {
    const auto line = text.rfind('\n', at) + 1;
    const std::string indent = text.substr(line, at - line);
    const auto end = text.find(kClose, at);
    if (end == std::string::npos) break;
    const std::string date = text.substr(at + kOpen.size(), end - at - kOpen.size());
    const std::string nested = std::string(kOpen) + "\n" + indent + "  <Dt>" + date + "</Dt>\n" +
                               indent + std::string(kClose);
    text.replace(at, end + kClose.size() - at, nested);
  }
  return text;
}

// Once: a fixed "now" (both versions carry the same creation time); the shipped schemas are
// found with no setting.
bool Setup() {
  sorvalen::SetFixedNow(sorvalen::DateValue::FromYmd(2024, 3, 5, 10, 15, 0));
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sorvalen::Paymentfile file;
  sorvalen::Collection<sorvalen::Payment> payments;
  try {
    sorvalen::cli::LoadWriteInput(sorvalen::cli::ParseJson(text), file, payments);
  } catch (const sorvalen::cli::JsonInputError&) {
    return 0;
  }
  const std::int16_t type = kTypes[size % std::size(kTypes)];
  std::string written[2];
  bool ok[2] = {false, false};
  const std::int16_t versions[2] = {3, 9};
  for (int i = 0; i < 2; ++i) {
    file.ISOVersion = versions[i];
    sorvalen::StringBuffer sb;
    ok[i] = file.WritePaymentfileSB(3, type, payments, "", sb);
    if (ok[i]) written[i] = sb.GetAsString();
  }
  // Where both versions accept the payments, they are written alike. (The versions' schemas
  // differ in the BIC pattern, and camt.055.001.01 is not checked, so one may refuse alone.)
  if (ok[0] && ok[1] && AsNewerVersion(written[0]) != written[1]) std::abort();
  return 0;
}
