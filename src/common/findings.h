// FindingList: what the readers (and detection) collect while they read. One kind of finding is
// one FindingKind in messages.h (code, severity, message text); a reader adds it with its place
// and the details that complete the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/finding_kind.h"
#include "sorvalen/finding.h"

namespace sorvalen {

class FindingList {
 public:
  // Past this many, one finding says that more were left out, and no more are kept: a hostile
  // file cannot make the list grow without bound.
  static constexpr std::size_t kMaxFindings = 10000;

  // Adds a finding of kind: its text followed by details (when given), at place.
  void Add(const FindingKind& kind, FindingPlace place, std::string_view details = {});
  // Adds the findings of other after these (kept in their order, the limit applied).
  void Append(std::vector<Finding> other);

  const std::vector<Finding>& all() const { return findings_; }
  std::vector<Finding> Take() && { return std::move(findings_); }
  bool empty() const { return findings_.empty(); }
  bool HasErrors() const;

 private:
  void Push(Finding f);
  std::vector<Finding> findings_;
  bool full_ = false;
};

// A flat-file place: line, record type and, when field_name is given, the field's positions.
FindingPlace FlatPlace(std::size_t line, std::string_view record, std::string_view field = {},
                       std::size_t first = 0, std::size_t last = 0);

}  // namespace sorvalen
