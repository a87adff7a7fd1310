/*
 * Wraps one stdio stream for reading or writing encoded lines. Both public openers go through
 * Open, which sets reading_; that flag then decides what ReadLine, WriteLine, IsEof and Closefile
 * do. A failed write sets write_failed_, which stays set until the next Open, so Closefile reports
 * earlier losses too. The destructor drops that result, so a writer calls Closefile itself to
 * learn it.
 */
#include "common/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/messages.h"
#include "platform/fault_hook.h"

namespace sorvalen {

cFile::~cFile() { Closefile(); }

// err 0: the text alone.
void cFile::Fail(std::string_view what, int err) noexcept {
  // Building the message may itself run out of memory; in a noexcept method that would end the
  // program, so m_error may keep its older text.
  try {
    if (err == 0)
      m_error = what;
    else
      m_error = std::string(what) + name_ + ": " + std::strerror(err);
  } catch (...) {
  }
}

bool cFile::Open(const std::string& fn, int flags, const char* mode) noexcept {
  // Must come before name_ and reading_ change, because closing the old file still uses both.
  Closefile();
  try {
    name_ = fn;
  } catch (...) {
    return false;
  }
  write_failed_ = false;
  // O_RDONLY is 0 on Linux and cannot be tested as a bit, so the access mode is masked out and
  // compared.
  reading_ = (flags & O_ACCMODE) == O_RDONLY;
  if (fault::ShouldFail("file.open")) {
    Fail(msg::kCannotOpen, EIO);
    return false;
  }
  if (fn.empty()) {
    Fail(msg::kCannotOpen, ENOENT);
    return false;
  }
  // Non-blocking open: a FIFO without a partner must fail here rather than hang the caller.
  int fd = ::open(fn.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    Fail(msg::kCannotOpen, errno);
    return false;
  }
  struct stat st {};
  int refuse = 0;
  if (::fstat(fd, &st) != 0)
    refuse = errno;
  else if (S_ISDIR(st.st_mode))
    refuse = EISDIR;  // a folder opens for reading here, but no line can be read from it
  else if (reading_ && !S_ISREG(st.st_mode))
    refuse = EINVAL;  // devices and pipes are no received files
  // Non-blocking mode was wanted for the open alone; it is removed so that later reads and writes
  // wait normally.
  int fl = refuse ? 0 : ::fcntl(fd, F_GETFL);
  if (!refuse && (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0)) refuse = errno;
  std::FILE* f = refuse ? nullptr : ::fdopen(fd, mode);
  if (!f) {
    // Saved before close, which may change errno. After a successful fdopen the stream owns fd
    // instead.
    if (!refuse) refuse = errno ? errno : EIO;
    ::close(fd);
    Fail(msg::kCannotOpen, refuse);
    return false;
  }
  file_ = f;
  return true;
}

bool cFile::OpenFile(const std::string& fn, bool ForOutput, bool ForAppend) noexcept {
  if (ForOutput) return Open(fn, O_WRONLY | O_CREAT | O_TRUNC, "wb");
  if (ForAppend) return Open(fn, O_WRONLY | O_CREAT | O_APPEND, "ab");
  return Open(fn, O_RDONLY, "rb");
}

bool cFile::OpenFileExclusive(const std::string& fn) noexcept {
  return Open(fn, O_WRONLY | O_CREAT | O_EXCL, "wb");
}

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
    // Taken before free can disturb it. The buffer from getline needs freeing even when the call
    // fails.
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
  // A CR goes only when an LF followed it, so a last line without LF keeps its CR.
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
    std::string& bytes = line_;
    bytes.clear();
    AppendEncoded(bytes, txt, encoding);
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

// Peeks one byte and puts it back. An empty result from ReadLine may be a blank line, so loops
// should test this before each read. A read error also counts as the end here.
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
  // Cleared first, so a second call, such as the destructor's, finds nothing to close and returns
  // true.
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
  // Runs even after a failed flush, since fclose releases the stream whether or not it succeeds.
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
  // stat follows symbolic links, so a link whose target is missing counts as absent.
  return !FileOrFolderName.empty() && ::stat(FileOrFolderName.c_str(), &st) == 0;
}

std::string cFile::EnsureLastSlash(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

}  // namespace sorvalen
