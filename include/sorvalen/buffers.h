// The two in-memory buffers a host hands in and receives: text (UTF-8) and bytes.
// Putting a document into a buffer replaces its content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvalen {

class StringBuffer {
 public:
  StringBuffer() = default;
  explicit StringBuffer(std::string text) : text_(std::move(text)) {}
  const std::string& GetAsString() const { return text_; }
  void Set(std::string text) { text_ = std::move(text); }
  void Append(std::string_view text) { text_.append(text); }
  void Clear() { text_.clear(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

 private:
  std::string text_;
};

class BinaryBuffer {
 public:
  BinaryBuffer() = default;
  explicit BinaryBuffer(std::string bytes) : bytes_(std::move(bytes)) {}
  // The bytes (a std::string used as a byte container).
  const std::string& bytes() const { return bytes_; }
  std::string& bytes() { return bytes_; }
  void Set(std::string bytes) { bytes_ = std::move(bytes); }
  void Append(std::string_view bytes) { bytes_.append(bytes); }
  void Clear() { bytes_.clear(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // Replaces the content by the file's bytes; false (content cleared) when it cannot be read.
  // Throws std::bad_alloc when the bytes do not fit in memory.
  bool LoadFile(const std::string& path);

 private:
  std::string bytes_;
};

}  // namespace sorvalen
