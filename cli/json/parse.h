// Reading JSON text, and reading one typed value out of it (shared by payments and settings).
// Every problem throws JsonInputError whose text names the property and the expected type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"

namespace sorvalen::cli {

// Parses JSON text. A number with a fraction or exponent keeps its source text, so money is
// read from the digits and never through a double. Duplicate keys and nesting deeper than 64
// are refused.
Json ParseJson(std::string_view text);

// `name` is the property named in an error text.
std::string JsonText(const Json& value, std::string_view name);
bool JsonFlag(const Json& value, std::string_view name);
// An integer number within [min, max]; type_name names the expected type in errors.
std::int64_t JsonInteger(const Json& value, std::string_view name, std::int64_t min,
                         std::int64_t max, std::string_view type_name);
double JsonReal(const Json& value, std::string_view name);
Currency JsonAmount(const Json& value, std::string_view name);

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" naming a real date and time; nothing otherwise.
std::optional<DateValue> ParseIsoDateTime(std::string_view text);

// "<name> expected <type>" and "<name> out of range for <type>" as JsonInputError.
[[noreturn]] void FailJsonType(std::string_view name, std::string_view type);
[[noreturn]] void FailJsonRange(std::string_view name, std::string_view type);

}  // namespace sorvalen::cli
