/*
 * Keeps a per-thread table of armed names; ShouldFail counts down first the skips, then the
 * failures of a name.
 */
#include "platform/fault_hook.h"

#include <map>

namespace sorvalen::fault {
namespace {

struct Armed {
  int skip = 0;
  int count = 0;
};

std::map<std::string, Armed, std::less<>>& Table() {
  thread_local std::map<std::string, Armed, std::less<>> table;
  return table;
}

}  // namespace

void FailNext(std::string_view name, int count, int skip) {
  // Arming a name again replaces its old counts. With skip 1 and count 2, the checks answer false,
  // true, true, then false.
  Table()[std::string(name)] = Armed{skip < 0 ? 0 : skip, count < 0 ? 0 : count};
}

void Reset() { Table().clear(); }

bool AnyArmed() { return !Table().empty(); }

bool ShouldFail(std::string_view name) {
  auto& table = Table();
  if (table.empty()) return false;
  auto it = table.find(name);
  if (it == table.end()) return false;
  if (it->second.skip > 0) {
    --it->second.skip;
    return false;
  }
  if (it->second.count <= 0) return false;
  // Dropping a used-up entry lets AnyArmed turn false again.
  if (--it->second.count == 0 && it->second.skip == 0) table.erase(it);
  return true;
}

}  // namespace sorvalen::fault
