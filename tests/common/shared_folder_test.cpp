// The real samples and published schemas beside the project (../shared): several tests add
// sample cases only when the folder is there, so a run that must have it checks it once here.
#include <gtest/gtest.h>

#include "support/paths.h"

namespace sorvalen {
namespace {

TEST(SharedFolder, PresentWhenRequired) {
  SORVALEN_REQUIRE_SAMPLES();
  SORVALEN_REQUIRE_SCHEMAS();
}

}  // namespace
}  // namespace sorvalen
