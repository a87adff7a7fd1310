// cFile: a line-oriented text file, one open file at a time. Never throws; every failure leaves
// its description in m_error ("Cannot open out/x.TBD: No such file or directory").
//
// Lines are written in `encoding` (Windows-1252 by default; a character it cannot hold becomes
// "?") and end with CR LF. Reading decodes the same way and accepts LF and CR LF line ends.
//
// Unlike a plain text file object, a failed write or close is not silent: HadWriteError() and
// the result of Closefile() tell whether every byte reached the file, so a caller can delete a
// partial file instead of reporting success.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/codec.h"

namespace sorvalen {

class cFile {
 public:
  std::string m_error;  // last failure; never cleared
  Encoding encoding = Encoding::kWindows1252;

  cFile() = default;
  ~cFile();
  cFile(const cFile&) = delete;
  cFile& operator=(const cFile&) = delete;

  // ForOutput: create or truncate; else ForAppend: write at the end (created when missing);
  // else read (regular files only: a device or pipe is refused, so nothing can hang). A file
  // still open is closed first. False (and closed) on failure.
  bool OpenFile(const std::string& fn, bool ForOutput, bool ForAppend) noexcept;
  // Creates fn for writing only when no file or folder of that name exists (O_EXCL), so a
  // name found free cannot be overwritten by a racing writer.
  bool OpenFileExclusive(const std::string& fn) noexcept;

  // The next line without its line end. Empty when closed (m_error untouched), and empty with
  // m_error set when reading past the end or failing.
  std::string ReadLine() noexcept;
  // Writes txt and CR LF; a failure sets m_error and HadWriteError(), the file stays open.
  void WriteLine(std::string_view txt) noexcept;
  // Reading: whether the position is at the end. Writing or closed: true.
  bool IsEof() noexcept;
  // Closes the file (nothing when closed). False when a write since the open, the final flush
  // or the close failed; m_error then holds the description.
  bool Closefile() noexcept;

  bool IsOpen() const { return file_ != nullptr; }
  // A write, flush or close of the file opened last failed.
  bool HadWriteError() const { return write_failed_; }

  // The name exists (file or folder): stat() succeeds.
  static bool FileExist(const std::string& FileOrFolderName) noexcept;
  // path with a final "/": empty gives "/".
  static std::string EnsureLastSlash(std::string_view path);

 private:
  bool Open(const std::string& fn, int flags, const char* mode) noexcept;
  void Fail(std::string_view what, int err) noexcept;

  std::FILE* file_ = nullptr;
  std::string name_;
  bool reading_ = false;
  bool write_failed_ = false;
  std::string line_;  // WriteLine's bytes, kept for the next line
};

}  // namespace sorvalen
