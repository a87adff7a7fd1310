// The JSON value type of the command and the error its input problems raise.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace sorvalen::cli {

// Keys keep their insertion order, so output follows the property table.
using Json = nlohmann::ordered_json;

// Input problems (malformed JSON, an unknown property, a value of the wrong type or out of
// range); the text names the property and the expected type. The command exits 2 with it.
class JsonInputError : public std::runtime_error {
 public:
  explicit JsonInputError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace sorvalen::cli
