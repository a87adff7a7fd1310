// One kind of finding (see common/findings.h): every kind is declared once, in messages.h.
#pragma once

#include <string_view>

#include "sorvalen/finding.h"

namespace sorvalen {

struct FindingKind {
  std::string_view code;  // short and stable: hosts act on it
  Severity severity;
  std::string_view text;  // the message, or its beginning when details follow
};

}  // namespace sorvalen
