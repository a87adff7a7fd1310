/*
 * Reads a whole regular file into memory and reports failure as an errno value, which LoadFile
 * turns into a bool or, for lack of memory, an exception.
 */
#include "sorvalen/buffers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "platform/file_bytes.h"

namespace sorvalen {

int ReadRegularFile(const std::string& path, std::string& bytes) noexcept {
  bytes.clear();
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type check below then
  // rejects it with EINVAL.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno ? errno : ENOENT;
  int err = 0;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    err = EINVAL;
  } else {
    try {
      // The size only saves reallocations: the loop reads to end of file, even if the file has
      // grown.
      bytes.reserve(static_cast<std::size_t>(st.st_size));
      char block[1 << 16];
      for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
          if (errno == EINTR) continue;
          err = errno;
          break;
        }
        bytes.append(block, static_cast<std::size_t>(n));
      }
    } catch (const std::bad_alloc&) {
      err = ENOMEM;
    }
  }
  ::close(fd);
  // A failed read leaves no partial content behind.
  if (err != 0) bytes.clear();
  return err;
}

bool BinaryBuffer::LoadFile(const std::string& path) {
  const int err = ReadRegularFile(path, bytes_);
  if (err == ENOMEM) throw std::bad_alloc();  // not a file that cannot be read
  return err == 0;
}

}  // namespace sorvalen
