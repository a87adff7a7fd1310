#include "common/file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/messages.h"
#include "platform/fault_hook.h"

namespace sorvalen {

cFile::~cFile() { Closefile(); }

// err 0: the text alone.
void cFile::Fail(std::string_view what, int err) noexcept {
  try {
    if (err == 0)
      m_error = what;
    else
      m_error = std::string(what) + name_ + ": " + std::strerror(err);
  } catch (...) {
  }
}

bool cFile::Open(const std::string& fn, const char* mode, bool reading) noexcept {
  Closefile();
  try {
    name_ = fn;
  } catch (...) {
    return false;
  }
  write_failed_ = false;
  reading_ = reading;
  if (fault::ShouldFail("file.open")) {
    Fail(msg::kCannotOpen, EIO);
    return false;
  }
  errno = 0;
  std::FILE* f = fn.empty() ? nullptr : std::fopen(fn.c_str(), mode);
  if (!f) {
    Fail(msg::kCannotOpen, fn.empty() ? ENOENT : errno);
    return false;
  }
  if (reading) {
    // A folder opens for reading on this system; refuse it as the reads would fail anyway.
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
      std::fclose(f);
      Fail(msg::kCannotOpen, EISDIR);
      return false;
    }
  }
  file_ = f;
  return true;
}

bool cFile::OpenFile(const std::string& fn, bool ForOutput, bool ForAppend) noexcept {
  if (ForOutput) return Open(fn, "wbe", false);
  if (ForAppend) return Open(fn, "abe", false);
  return Open(fn, "rbe", true);
}

bool cFile::OpenFileExclusive(const std::string& fn) noexcept { return Open(fn, "wbxe", false); }

std::string cFile::ReadLine() noexcept {
  if (!file_) return {};
  if (!reading_) {
    Fail(msg::kCannotRead, EBADF);
    return {};
  }
  char* buf = nullptr;
  std::size_t cap = 0;
  errno = 0;
  ssize_t n = getline(&buf, &cap, file_);
  if (n < 0) {
    int err = errno;
    std::free(buf);
    if (std::ferror(file_)) {
      std::clearerr(file_);
      Fail(msg::kCannotRead, err ? err : EIO);
    } else {
      try {
        m_error = msg::kReadPastEnd;
      } catch (...) {
      }
    }
    return {};
  }
  std::string_view line(buf, static_cast<std::size_t>(n));
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  std::string out;
  try {
    out = DecodeText(line, encoding);
  } catch (...) {
    Fail(msg::kOutOfMemory, 0);
  }
  std::free(buf);
  return out;
}

void cFile::WriteLine(std::string_view txt) noexcept {
  if (!file_ || reading_) return;
  try {
    std::string bytes = EncodeText(txt, encoding);
    bytes += "\r\n";
    if (fault::ShouldFail("file.write")) {
      write_failed_ = true;
      Fail(msg::kCannotWrite, EIO);
      return;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      write_failed_ = true;
      Fail(msg::kCannotWrite, errno ? errno : EIO);
    }
  } catch (...) {
    write_failed_ = true;
    Fail(msg::kOutOfMemory, 0);
  }
}

bool cFile::IsEof() noexcept {
  if (!file_ || !reading_) return true;
  int c = std::getc(file_);
  if (c == EOF) {
    std::clearerr(file_);
    return true;
  }
  std::ungetc(c, file_);
  return false;
}

bool cFile::Closefile() noexcept {
  if (!file_) return true;
  std::FILE* f = file_;
  file_ = nullptr;
  if (reading_) {
    std::fclose(f);
    return true;
  }
  // Buffered bytes reach the disk only now: a full disk shows here, not at the write.
  errno = 0;
  if (std::fflush(f) != 0) {
    write_failed_ = true;
    Fail(msg::kCannotWrite, errno ? errno : EIO);
  }
  errno = 0;
  if (std::fclose(f) != 0) {
    write_failed_ = true;
    Fail(msg::kCannotClose, errno ? errno : EIO);
  } else if (fault::ShouldFail("file.close")) {
    write_failed_ = true;
    Fail(msg::kCannotClose, EIO);
  }
  return !write_failed_;
}

bool cFile::FileExist(const std::string& FileOrFolderName) noexcept {
  struct stat st {};
  return !FileOrFolderName.empty() && ::stat(FileOrFolderName.c_str(), &st) == 0;
}

std::string cFile::EnsureLastSlash(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

}  // namespace sorvalen
