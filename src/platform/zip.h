// Writes a ZIP archive into memory (libzip). Entries keep the order in which they are added;
// names use "/" as the folder separator. "mimetype" is stored uncompressed, every other entry
// deflated. Every entry carries the library clock's "now" as its time, so the same entries at the
// same moment give the same bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sorvalen {

class ZipWriter {
 public:
  // Queues an entry; the bytes are copied. Nothing is checked until Write.
  void AddEntry(std::string path, std::string bytes);
  // Queues an entry whose content is the text (UTF-8) itself.
  void AddText(std::string path, std::string text) { AddEntry(std::move(path), std::move(text)); }

  std::size_t Count() const { return entries_.size(); }

  // The whole archive; nothing on failure, with the reason (libzip's text, naming the entry
  // where there is one) in error. A name that is empty, starts with "/", holds a "\" or a ".."
  // step, or repeats an earlier name fails the write.
  std::optional<std::string> Write(std::string& error) const;

 private:
  struct Entry {
    std::string path;
    std::string bytes;
  };
  std::vector<Entry> entries_;
};

}  // namespace sorvalen
