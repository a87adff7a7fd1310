// The approval inputs: a payment document of any bytes hashed for approval and packed into an
// ASiC container in memory (the `hash` and `asic` commands). The first byte, when present,
// picks the free-text fields so that odd names and references reach the manifest too.
// Invariant: no exception escapes, no sanitizer report; a package, when built, is not empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "sorvalen/buffers.h"
#include "sorvalen/paymentfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const sorvalen::StringBuffer xmldoc(bytes);
  sorvalen::Paymentfile file;
  (void)file.GetHashOfFile(xmldoc);

  const bool odd = size > 0 && (data[0] & 1);
  const std::string name = odd ? bytes.substr(0, 40) : "pain001.xml";
  const std::string ssn = odd ? "\"<&>'\x01" : "01017012345";
  std::shared_ptr<sorvalen::BinaryBuffer> package;
  if (file.GetNetsAsicPackage(xmldoc, name, ssn, "REF-1", "2024-02-29T23:59:59", package) &&
      (!package || package->empty()))
    std::abort();
  return 0;
}
