// Pieces every subcommand shares: exit codes, error lines, reading input files and JSON, the
// `write` input document, and printing JSON.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "facade/payment_json.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen::cli {

using facade::Json;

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
// The placeholder body of a subcommand that is not built yet.
int NotImplemented();

// The file's bytes; "-" reads standard input to its end. Throws UsageError when the file cannot
// be opened or read.
std::string ReadInputBytes(const std::string& path);
// ReadInputBytes, then facade::ParseJson (malformed JSON throws facade::JsonInputError).
Json ReadJsonFile(const std::string& path);

// Prints the value as JSON (two-space indentation) and a line break on standard output.
void PrintJson(const Json& value);

// --format: bbs, telepay, iso20022, or any 16-bit number (passed on, so the library's own
// refusal is visible). --type: wages, foreign, domestic, cancel-message, cancel-payments, or any
// 16-bit number. Throw UsageError otherwise.
std::int16_t ParseFormatCode(const std::string& text);
std::int16_t ParseTypeCode(const std::string& text);

// The `write` input {"settings": {...}, "payments": [...]}: applies the settings to file and
// appends the payments. Either key may be absent or null. CompanyAddress is the text table
// text, or an object with adresse, postnr, poststed, landkode (a keyed table: names in row 1,
// values in row 2). Throws facade::JsonInputError naming the property.
void LoadWriteInput(const Json& input, Paymentfile& file, Collection<Payment>& payments);
// The text table text of a CompanyAddress object.
std::string CompanyAddressText(const Json& object, std::string_view name);

}  // namespace sorvalen::cli
