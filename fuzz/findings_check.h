// The invariant every fuzz target that reads a file checks of its findings: each is well-formed
// and its place lies inside the input. A finding that breaks it aborts the run.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "sorvalen/finding.h"

namespace sorvalen::fuzz {

// The longest record of a flat format: a Telepay record of four 80-character lines.
inline constexpr std::size_t kLongestRecord = 320;

inline void CheckFindings(const std::vector<Finding>& findings, std::string_view input) {
  const std::size_t lines =
      static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n')) + 1;
  for (const Finding& f : findings) {
    const FindingPlace& p = f.place;
    if (f.severity != Severity::kWarning && f.severity != Severity::kError) std::abort();
    if (f.code.empty() || f.message.empty()) std::abort();
    if (p.line > lines) std::abort();
    if (p.last > 0 && (p.first == 0 || p.last < p.first)) std::abort();
    if (p.last > kLongestRecord || p.first > kLongestRecord) std::abort();
    // A field is named within its record, or, in a line too short to carry its record type,
    // by its line and positions alone.
    if (!p.field.empty() && p.record.empty() && (p.line == 0 || p.first == 0)) std::abort();
    if (!p.path.empty() && (p.path.front() == '/' || p.path.back() == '/' ||
                            p.path.find("//") != std::string_view::npos)) {
      std::abort();
    }
  }
}

// Two readings of the same input (kept and streamed) find the same, in the same order.
inline void CheckSameFindings(const std::vector<Finding>& a, const std::vector<Finding>& b) {
  if (a.size() != b.size()) std::abort();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const FindingPlace& x = a[i].place;
    const FindingPlace& y = b[i].place;
    if (a[i].code != b[i].code || a[i].message != b[i].message || x.line != y.line ||
        x.record != y.record || x.field != y.field || x.first != y.first || x.path != y.path) {
      std::abort();
    }
  }
}

}  // namespace sorvalen::fuzz
