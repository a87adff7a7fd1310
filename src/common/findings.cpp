/*
 * Collects findings in reading order and caps how many are kept. Add builds one finding from its
 * kind and Append takes over a whole vector; both go through Push, which alone applies the cap, so
 * new code that adds to the list has to use it too.
 */
#include "common/findings.h"

#include <utility>

#include "common/messages.h"

namespace sorvalen {

void FindingList::Push(Finding f) {
  if (full_) return;
  // The last slot is kept for the closing notice: with 9999 findings held, the next one is dropped
  // and the notice becomes number 10000.
  if (findings_.size() + 1 >= kMaxFindings) {
    full_ = true;
    Finding more;
    more.code = std::string(msg::kFindingTooMany.code);
    more.message = std::string(msg::kFindingTooMany.text);
    // The severity of what was left out is not known: an error, to be safe.
    more.severity = Severity::kError;
    findings_.push_back(std::move(more));
    return;
  }
  findings_.push_back(std::move(f));
}

void FindingList::Add(const FindingKind& kind, FindingPlace place, std::string_view details) {
  Finding f;
  f.severity = kind.severity;
  f.code = std::string(kind.code);
  f.message = std::string(kind.text);
  f.message += details;
  f.place = std::move(place);
  Push(std::move(f));
}

void FindingList::Append(std::vector<Finding> other) {
  for (Finding& f : other) Push(std::move(f));
}

bool FindingList::HasErrors() const {
  for (const Finding& f : findings_) {
    if (f.severity == Severity::kError) return true;
  }
  return false;
}

FindingPlace FlatPlace(std::size_t line, std::string_view record, std::string_view field,
                       std::size_t first, std::size_t last) {
  FindingPlace place;
  place.line = line;
  place.record = record;
  place.field = field;
  place.first = first;
  place.last = last;
  return place;
}

}  // namespace sorvalen
