/*
 * Turns command-line input into what the library takes, and the library's results into text, JSON
 * and exit statuses. Paths become bytes and option words become 16-bit codes; input that cannot be
 * used leaves these functions as a thrown UsageError. Failures of the library are instead printed
 * to standard error and returned as a status. One finding has two renderings, a line for people
 * and a JSON object, both built from the same place data. Messages go to standard error and JSON
 * to standard output, so the two can be redirected apart.
 */
#include "cli_support.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <type_traits>
#include <variant>

#include "common/messages.h"
#include "json/output.h"
#include "json/parse.h"
#include "platform/file_bytes.h"
#include "platform/xml_dom.h"

namespace sorvalen::cli {
namespace {

// The whole text has to be the number: from_chars skips no blanks and takes no plus sign, a value
// out of range sets ec, and ptr short of last means trailing text. So "-5" gives -5, while "12x"
// and "40000" give nothing.
std::optional<std::int16_t> Int16(const std::string& text) {
  std::int16_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

void PrintError(std::string_view text) {
  std::string line(msg::kCliPrefix);
  bool gap = false;
  // A run of line breaks only sets gap; the blank is written when a further character follows, and
  // not directly after the prefix. "\r\na\r\n\r\nb\n" therefore prints as "a b", with nothing left
  // at either end.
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

std::string FindingText(const Finding& finding) {
  const FindingPlace& p = finding.place;
  std::string out;
  // The separator depends on what is already in out, so whichever part comes first gets no comma
  // and parts that don't apply can be skipped freely.
  const auto part = [&out](std::string_view word, const std::string& value) {
    if (!out.empty()) out += ", ";
    out += word;
    out += value;
  };
  if (p.line > 0) part(msg::kReadLine, std::to_string(p.line));
  if (!p.record.empty()) part(msg::kPlaceRecord, p.record);
  if (!p.field.empty()) part(msg::kPlaceField, p.field);
  // 42 and 58 give "42-58"; a last equal to first, or left at 0, gives the single position.
  if (p.first > 0) {
    std::string positions = std::to_string(p.first);
    if (p.last > p.first) {
      positions += '-';
      positions += std::to_string(p.last);
    }
    part(msg::kPlacePositions, positions);
  }
  if (!p.path.empty()) part({}, p.path);
  if (p.payment) part(msg::kPlacePayment, std::to_string(*p.payment));
  if (!p.property.empty()) part(msg::kPlaceProperty, p.property);
  if (!out.empty()) out += ": ";
  out += finding.message;
  out += " [";
  out += finding.code;
  out += ", ";
  out += finding.severity == Severity::kError ? msg::kSeverityError : msg::kSeverityWarning;
  out += "]";
  return out;
}

Json FindingJson(const Finding& finding) {
  const FindingPlace& p = finding.place;
  Json out;
  out["severity"] = finding.severity == Severity::kError ? msg::kSeverityError
                                                          : msg::kSeverityWarning;
  out["code"] = finding.code;
  out["message"] = finding.message;
  // Written even when it is 0, whereas the text form drops a line of 0.
  out["line"] = p.line;
  if (!p.record.empty()) out["record"] = p.record;
  if (!p.field.empty()) out["field"] = p.field;
  // Always a pair, so a consumer needs no special case: first 7 with last 0 becomes [7, 7].
  if (p.first > 0) out["positions"] = Json::array({p.first, p.last > 0 ? p.last : p.first});
  if (!p.path.empty()) out["path"] = p.path;
  if (p.payment) out["payment"] = *p.payment;
  if (!p.property.empty()) out["property"] = p.property;
  return out;
}

int ReportFindings(Paymentfile& file, bool strict) {
  const std::vector<Finding> findings = file.Findings();
  for (const Finding& f : findings) PrintError(std::string(msg::kReadWarning) + FindingText(f));
  // This fallback only prints: the status depends on the findings alone, so it stays kExitOk here
  // even with strict.
  if (findings.empty() && !file.m_error.empty())
    PrintError(std::string(msg::kReadWarning) + file.m_error);
  return strict && !findings.empty() ? kExitFailure : kExitOk;
}

Json KindJson(Paymentfile& pf) {
  return {{"IsTelepay", pf.IsTelepay()},
          {"IsBBS", pf.IsBBS()},
          {"IsISO20022", pf.IsISO20022()},
          {"IsReceipt", pf.IsReceipt()},
          {"IsOcr", pf.IsOcr()},
          {"IsReceptionReturn", pf.IsReceptionReturn()},
          {"IsCancelationReturn", pf.IsCancelationReturn()},
          {"IsOutgoing", pf.IsOutgoing()}};
}

// Tests the same eight flags KindJson prints; a new kind has to be added to both.
bool KnownKind(Paymentfile& pf) {
  return pf.IsTelepay() || pf.IsBBS() || pf.IsISO20022() || pf.IsReceipt() || pf.IsOcr() ||
         pf.IsReceptionReturn() || pf.IsCancelationReturn() || pf.IsOutgoing();
}

std::string ReadInputBytes(const std::string& path) {
  if (path == "-") {
    std::ostringstream all;
    // Empty input sets the fail state of all, which is not tested, so it yields an empty string
    // and no error.
    all << std::cin.rdbuf();
    if (std::cin.bad()) throw UsageError(std::string(msg::kCliCannotOpen) + "standard input");
    return all.str();
  }
  // The overloads taking ec don't throw, and ec itself is ignored: a missing path passes both
  // checks and gets its reason from ReadRegularFile below. Directories are tested first because
  // the next check would also refuse them, with a less exact text.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec))
    throw UsageError(std::string(msg::kCliCannotOpen) + path + ": " + std::strerror(EISDIR));
  // A device or a pipe could block the open or be read forever (a FIFO, /dev/zero).
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    throw UsageError(std::string(msg::kCliCannotOpen) + path +
                     std::string(msg::kCliNotRegularFile));
  // Read into a string of the file's size: no growing copies of a large file.
  std::string bytes;
  const int err = ReadRegularFile(path, bytes);
  // Running out of memory is no fault of the command line, so it must not become a UsageError.
  if (err == ENOMEM) throw std::bad_alloc();
  if (err != 0)
    throw UsageError(std::string(msg::kCliCannotOpen) + path + ": " + std::strerror(err));
  return bytes;
}

std::optional<std::string> ReadXmlText(const std::string& path, std::string* error) {
  return XmlBytesAsText(ReadInputBytes(path), error);
}

Json ReadJsonFile(const std::string& path) { return ParseJson(ReadInputBytes(path)); }

void PrintJson(const Json& value) { std::cout << DumpJson(value) << '\n' << std::flush; }

// Names match exactly, in lower case; "BBS" is neither a name nor a number and throws.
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

std::int16_t ParseIsoVersion(const std::string& text, std::int16_t paymentformat,
                             std::int16_t paymenttype) {
  if (paymentformat != Paymentfile::kIso20022)
    throw UsageError(std::string(msg::kCliIsoVersionFormat));
  // The type decides which version texts are valid: "08" gives 9 for a cancellation but throws for
  // a payment, and "03" the reverse way gives 3 only for a payment. The codes are compared, so a
  // type given as a number behaves like its name.
  if (paymenttype == Paymentfile::kCancelMessage || paymenttype == Paymentfile::kCancelPayments) {
    if (text == "01" || text == "1") return 3;
    if (text == "08" || text == "8") return 9;
    throw UsageError(std::string(msg::kCliCamtVersion) + text);
  }
  if (text == "03" || text == "3") return 3;
  if (text == "09" || text == "9") return 9;
  throw UsageError(std::string(msg::kCliPainVersion) + text);
}

}  // namespace sorvalen::cli
