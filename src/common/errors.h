// Internal failures. A "run-time error" inside a writer or reader is a sorvalen::RuntimeError,
// caught at the boundary that adds its prefix ("Rec30: ", "BETFOR21: ", "WritePaymentfile: ").
#pragma once

#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/messages.h"

namespace sorvalen {

class RuntimeError : public std::runtime_error {
 public:
  explicit RuntimeError(const std::string& what) : std::runtime_error(what) {}
  explicit RuntimeError(std::string_view what) : std::runtime_error(std::string(what)) {}
  explicit RuntimeError(const char* what) : std::runtime_error(what) {}
};

// The description of the exception being handled (call inside a catch block).
inline std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return std::string(msg::kOutOfMemory);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

// Runs body; on any exception sets error = prefix + description and returns a value-initialised
// result (false, nothing, empty).
template <class F>
auto Guarded(std::string& error, std::string_view prefix, F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    try {
      error = std::string(prefix) + CurrentExceptionText();
    } catch (...) {
    }
    return decltype(body()){};
  }
}

}  // namespace sorvalen
