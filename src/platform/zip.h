// Writes a ZIP archive into memory (libzip). Entries keep the order in which they are added;
// names use "/" as the folder separator. "mimetype" is stored uncompressed, every other entry
// deflated. Every entry carries the library clock's "now" as its time, so the same entries at the
// same moment give the same bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvalen {

class ZipWriter {
 public:
  // Queues an entry; the bytes are copied. Nothing is checked until Write.
  void AddEntry(std::string path, std::string bytes);
  // Queues an entry whose content is the text (UTF-8) itself.
  void AddText(std::string path, std::string text) { AddEntry(std::move(path), std::move(text)); }

  std::size_t Count() const { return entries_.size(); }

  // Why a write failed: the kind, the entry concerned (empty when none) and libzip's own text
  // for kLibzip. The words a user sees are made from these by the caller.
  struct Failure {
    enum Kind {
      kEmptyName,
      kAbsoluteName,
      kBackslashName,
      kClimbingName,
      kUnsafeName,
      kLongName,
      kDuplicateName,
      kLibzip
    };
    Kind kind = kLibzip;
    std::string entry;
    std::string detail;
  };

  // The whole archive; nothing on failure, described in failure. Only names every receiver
  // unpacks to exactly one file of its own are written: a name that is empty, starts with "/",
  // holds a "\" or NUL, has a ".." step, is not one file everywhere (kUnsafeName: see
  // UnpacksAsOneFile), is too long for ZIP or a file system (kLongName), or equals an earlier
  // name but for ASCII case (kDuplicateName) fails the write.
  // The fault hook name "zip" makes the final write fail as libzip would.
  std::optional<std::string> Write(Failure& failure) const;

  // A name's problem, if any, of the kinds above but kDuplicateName and kLibzip.
  static std::optional<Failure::Kind> NameProblem(std::string_view path);

 private:
  struct Entry {
    std::string path;
    std::string bytes;
  };
  std::vector<Entry> entries_;
};

}  // namespace sorvalen
