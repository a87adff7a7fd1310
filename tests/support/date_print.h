// Readable DateValue values in test failure messages.
#pragma once

#include <ostream>

#include "sorvalen/date_value.h"

namespace sorvalen {

inline void PrintTo(const DateValue& d, std::ostream* os) {
  if (d.IsUnset())
    *os << "<unset>";
  else if (d.IsText())
    *os << "text \"" << d.Text() << "\"";
  else
    *os << d.ToIso() << " (serial " << d.Serial() << ")";
}

}  // namespace sorvalen
