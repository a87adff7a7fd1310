// Pieces every subcommand shares: exit codes, error lines, reading input files and JSON, and
// printing JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "json/json.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the library reported a failure
inline constexpr int kExitUsage = 2;    // bad command line, unreadable or malformed input

// A usage error: main prints it as "sorvalen: <text>" and exits 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

// Prints "sorvalen: <text>" as one line on standard error (line breaks become blanks).
void PrintError(std::string_view text);
// PrintError, then kExitFailure: for the library's m_error texts.
int Failure(std::string_view text);
// Failure for a file of no kind the library reads: its reason (a known message in a version not
// read) when the detection left one in m_error, else "no known kind of file".
int UnknownKind(const Paymentfile& file);
// What a reading found (Paymentfile::Findings): every command that reads a file prints each
// finding as one "sorvalen: warning: " line, its place first (FindingText), and, when there is
// none but m_error names a failure of the reading, that text. The exit status: kExitOk, or with
// strict and any finding, kExitFailure.
int ReportFindings(Paymentfile& file, bool strict);
// "line 7, record 89, field amount (positions 42-58): message [code, error]".
std::string FindingText(const Finding& finding);
// The JSON object of a finding: severity, code, message, line, then the place's other parts
// that apply (record, field, positions; path; payment, property).
Json FindingJson(const Finding& finding);
// The kind flags of a read file, as `read` and `check` print them.
Json KindJson(Paymentfile& file);
// Whether the detection recognised any kind.
bool KnownKind(Paymentfile& file);

// The file's bytes; "-" reads standard input to its end. Throws UsageError when the file cannot
// be opened or read.
std::string ReadInputBytes(const std::string& path);
// ReadInputBytes as the UTF-8 text the library's string inputs take: an XML file declared in
// another encoding means what it means to `read` (XmlBytesAsText). Nothing, with *error, when
// the bytes are no document in their declared encoding.
std::optional<std::string> ReadXmlText(const std::string& path, std::string* error);
// ReadInputBytes, then ParseJson (malformed JSON throws JsonInputError).
Json ReadJsonFile(const std::string& path);

// Prints the value as JSON (two-space indentation) and a line break on standard output.
void PrintJson(const Json& value);

// --format: bbs, telepay, iso20022, or any 16-bit number (passed on, so the library's own
// refusal is visible). --type: wages, foreign, domestic, cancel-message, cancel-payments, or any
// 16-bit number. Throw UsageError otherwise.
std::int16_t ParseFormatCode(const std::string& text);
std::int16_t ParseTypeCode(const std::string& text);
// --iso-version as the ISOVersion setting (3 or 9): 03 or 09 names the pain.001 version, 01 or
// 08 the camt.055 one (paymenttype 98, 99), which goes with pain.001 .03 or .09. A version of
// the other message, any other text or a format other than ISO 20022 throws UsageError.
std::int16_t ParseIsoVersion(const std::string& text, std::int16_t paymentformat,
                             std::int16_t paymenttype);

}  // namespace sorvalen::cli
