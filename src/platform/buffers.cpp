#include <fstream>
#include <iterator>

#include "sorvalen/buffers.h"

namespace sorvalen {

bool BinaryBuffer::LoadFile(const std::string& path) {
  bytes_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace sorvalen
