/*
 * Builds a file under a hidden temporary name in the target's folder and renames it into place
 * once complete, so readers see the old content or the new, not half of it. Open creates the
 * temporary, Write buffers into it, and Commit or CommitAs finishes and places it; a failure or an
 * early destruction removes it. Replacing compares the target with what Open saw, while keeping
 * refuses a taken name. For many files at once, they are sealed first, then OutputBatch::Start
 * locks the folder and syncs the data, the files are committed, and the batch's end syncs the
 * renames.
 */
#include "common/output_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "common/messages.h"
#include "platform/fault_hook.h"

namespace sorvalen {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// 3000 tries of 10 ms give a wait of about 30 seconds.
constexpr int kLockTries = 3000;  // 10 ms apart: a writer holding the folder longer is stuck
constexpr int kTempTries = 16;
constexpr std::size_t kTempNameKept = 200;  // + "." + pid + "." + 16 hex digits + ".tmp" <= 255

// A name as an error text shows it: control characters (NUL among them) as \xNN.
std::string Shown(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    // Without the cast, bytes from 0x80 up could be negative and pass for control characters; as
    // it is, UTF-8 text goes through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string RandomHex() {
  std::uint64_t value = 0;
  // GRND_NONBLOCK makes the call fail rather than wait when the kernel's pool is not ready, and
  // the device below takes over. Randomness only makes clashes rare; O_EXCL in Open is what rules
  // them out.
  if (::getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
    std::random_device device;
    value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  }
  char hex[20];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(value));
  return hex;
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// The folder's exclusive lock for the lifetime of the object. A folder that cannot be opened for
// reading is written without it (the identity check still runs).
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) {
    // The lock belongs to the open descriptor, so O_CLOEXEC keeps a program started meanwhile from
    // inheriting it and holding the folder locked.
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    for (int i = 0; i < kLockTries; ++i) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
      // The descriptor stays open here and busy_ stays false, so the caller goes on unlocked but
      // can still sync the folder.
      if (errno != EWOULDBLOCK && errno != EINTR) return;  // a file system without locks
      const timespec pause{0, 10 * 1000 * 1000};
      ::nanosleep(&pause, nullptr);
    }
    busy_ = true;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  bool busy() const { return busy_; }
  int fd() const { return fd_; }
  // Makes the renames durable; a folder that cannot be synced is left as the system keeps it.
  void Sync() const {
    if (fd_ >= 0) ::fsync(fd_);
  }

 private:
  int fd_ = -1;
  bool busy_ = false;
};

OutputFile::~OutputFile() { Discard(); }

// Returns an empty string for a usable name, otherwise the error text. A slash is refused because
// it would lead into another folder.
std::string OutputFile::CheckName(std::string_view name) {
  if (name.empty()) return std::string(msg::kOutNoName);
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return std::string(msg::kOutBadName) + Shown(name);
  }
  return {};
}

// "a/b.txt" gives "a" and "b.txt", "/x" gives "/" and "x", and "x" gives an empty folder, which
// callers turn into ".". A path ending in a slash has no name and is an error.
std::string OutputFile::SplitPath(std::string_view path, std::string& folder, std::string& name) {
  if (path.find('\0') != std::string_view::npos) return std::string(msg::kOutBadName) + Shown(path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) {
    folder.clear();
    name = path;
  } else {
    folder = slash == 0 ? std::string("/") : std::string(path.substr(0, slash));
    name = path.substr(slash + 1);
  }
  if (name.empty()) {
    return path.empty() ? std::string(msg::kOutNoName)
                        : std::string(msg::kOutNoName) + ": " + Shown(path);
  }
  return CheckName(name);
}

// Returns false so that callers can return its result directly. The error number comes in by value
// because the close and unlink in Discard may overwrite errno. If building the text runs out of
// memory, the failure is still recorded and the temporary still removed.
bool OutputFile::Fail(std::string_view what, const std::string& path, int err) noexcept {
  try {
    m_error = std::string(what) + path;
    if (err != 0) m_error += std::string(": ") + std::strerror(err);
  } catch (...) {
  }
  failed_ = true;
  Discard();
  return false;
}

bool OutputFile::Open(const std::string& path, Existing mode, Sync sync) noexcept {
  Discard();
  sync_ = sync;
  failed_ = false;
  m_error.clear();
  try {
    path_ = path;
    std::string folder, name;
    if (std::string error = SplitPath(path, folder, name); !error.empty()) {
      m_error = std::move(error);
      failed_ = true;
      return false;
    }
    folder_ = folder.empty() ? std::string(".") : folder;
    mode_ = mode;
    buffer_.clear();
    buffer_.reserve(kBufferSize);

    // kKeep looks at each name only when placing the file under it.
    struct stat st {};
    // lstat looks at the name itself, so a symbolic link is seen as one and refused below; a
    // rename would replace the link, not the file it points to.
    existed_ = mode == Existing::kReplace && ::lstat(path.c_str(), &st) == 0;
    if (existed_ && S_ISLNK(st.st_mode)) return Fail(msg::kOutIsLink, path, 0);
    if (existed_ && S_ISDIR(st.st_mode)) return Fail(msg::kCannotOpen, path, EISDIR);
    // This snapshot is what Place compares the target with before replacing it.
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    mtime_ = st.st_mtim;
    size_ = st.st_size;
    if (fault::ShouldFail("file.open")) return Fail(msg::kCannotOpen, path, EIO);

    // The name is shortened so that the temporary name fits wherever the target's name fits.
    const std::string prefix =
        folder_ + "/." + name.substr(0, kTempNameKept) + "." + std::to_string(::getpid()) + ".";
    // For "data/r.csv" and process 4242 the name is "data/.r.csv.4242.", 16 hex digits and ".tmp".
    // Being in the target's folder lets the final step be a plain rename. Only a name already in
    // use is worth another try.
    for (int i = 0; i < kTempTries && fd_ < 0; ++i) {
      std::string temp = prefix + RandomHex() + ".tmp";
      fd_ = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) {
        temp_ = std::move(temp);
      } else if (errno != EEXIST) {
        return Fail(msg::kCannotOpen, path, errno);
      }
    }
    if (fd_ < 0) return Fail(msg::kCannotOpen, path, EEXIST);
    // A replaced file keeps its permissions, as it would have when truncated in place.
    if (existed_ && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 0777);
    return true;
  } catch (...) {
    return Fail(msg::kOutOfMemory, {}, 0);
  }
}

bool OutputFile::Flush() noexcept {
  // write may take only part of the data, so the loop continues from what was accepted.
  for (std::size_t done = 0; done < buffer_.size();) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(msg::kCannotWrite, path_, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
  return true;
}

bool OutputFile::Write(std::string_view bytes) noexcept {
  if (fd_ < 0 || failed_) return false;
  if (fault::ShouldFail("file.write")) return Fail(msg::kCannotWrite, path_, EIO);
  // With 60,000 bytes buffered and 10,000 arriving, 70,000 exceeds 65,536, so the buffer is
  // written first and the new bytes then start an empty one.
  if (buffer_.size() + bytes.size() > kBufferSize && !Flush()) return false;
  // Large blocks skip the buffer. Order is kept: anything still buffered would have pushed the sum
  // over the limit and been flushed above.
  if (bytes.size() >= kBufferSize) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(msg::kCannotWrite, path_, errno);
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }
  try {
    buffer_.append(bytes);
  } catch (...) {
    return Fail(msg::kOutOfMemory, {}, 0);
  }
  return true;
}

// Every byte on the disk and the temporary file closed; it stays until placed or discarded.
bool OutputFile::Finish() noexcept {
  if (failed_) return false;
  if (fd_ < 0) return true;  // finished before (kKeep after kTaken)
  if (!Flush()) return false;
  if (sync_ == Sync::kEach) {
    int err = 0;
    // EINVAL means the descriptor does not support syncing, which is not counted as lost data.
    if (::fsync(fd_) != 0 && errno != EINVAL) err = errno;
    if (err == 0 && fault::ShouldFail("file.sync")) err = ENOSPC;
    if (err != 0) return Fail(msg::kCannotWrite, path_, err);
  }
  // Cleared before closing, so that Discard, reached through Fail, does not close the same number
  // a second time.
  const int fd = fd_;
  fd_ = -1;
  std::string().swap(buffer_);
  if (::close(fd) != 0) return Fail(msg::kCannotClose, path_, errno);
  if (fault::ShouldFail("file.close")) return Fail(msg::kCannotClose, path_, EIO);
  return true;
}

// Moves the buffered bytes to the kernel and frees the descriptor without placing the file. In a
// batch this has to come before OutputBatch::Start, whose sync cannot reach bytes still in the
// buffer.
bool OutputFile::Seal() noexcept { return Finish(); }

OutputFile::Placed OutputFile::Place(const std::string& path, const std::string& name) noexcept {
  if (!Finish()) return Placed::kFailed;
  try {
    const std::string target = folder_ + "/" + name;
    // A batch holds the folder's lock and syncs it once for all its files.
    std::optional<FolderLock> lock;
    // Locking here during a batch would wait on the batch's own lock, since flock treats two
    // separately opened descriptors as rivals.
    if (sync_ == Sync::kEach) lock.emplace(folder_);
    if (lock && lock->busy()) {
      Fail(msg::kOutFolderBusy, folder_ == "." ? std::string(".") : folder_, 0);
      return Placed::kFailed;
    }
    if (mode_ == Existing::kKeep) {
      // Never replaces: a name taken (by anyone, a symbolic link included) is reported as taken.
      if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        const int err = errno;
        // Not a failure: the temporary stays, so CommitAs can be called again with another name.
        if (err == EEXIST) return Placed::kTaken;
        if (err != EINVAL && err != ENOSYS) {
          Fail(msg::kCannotWrite, path, err);
          return Placed::kFailed;
        }
        // A file system without that rename: a hard link cannot replace anything either.
        if (::link(temp_.c_str(), target.c_str()) != 0) {
          // After a successful link both names refer to the same file, and removing the temporary
          // one leaves the target.
          if (errno == EEXIST) return Placed::kTaken;
          Fail(msg::kCannotWrite, path, errno);
          return Placed::kFailed;
        }
        ::unlink(temp_.c_str());
      }
    } else {
      struct stat st {};
      const bool exists = ::lstat(target.c_str(), &st) == 0;
      // Changed means the target appeared, vanished, became another file or was modified since
      // Open. If it had 120 bytes then and 150 now, the size alone stops the replacement. When it
      // was missing both times, nothing else is compared.
      const bool changed =
          exists != existed_ ||
          (exists && (st.st_dev != dev_ || st.st_ino != ino_ || !SameTime(st.st_mtim, mtime_) ||
                      st.st_size != size_ || S_ISLNK(st.st_mode)));
      if (changed) {
        Fail(msg::kOutChanged, path, 0);
        return Placed::kFailed;
      }
      if (::rename(temp_.c_str(), target.c_str()) != 0) {
        Fail(msg::kCannotWrite, path, errno);
        return Placed::kFailed;
      }
    }
    // The temporary name no longer exists; forgetting it keeps Discard from unlinking it later.
    temp_.clear();
    path_ = path;
    if (lock) lock->Sync();
    return Placed::kDone;
  } catch (...) {
    Fail(msg::kOutOfMemory, {}, 0);
    return Placed::kFailed;
  }
}

bool OutputFile::Commit() noexcept {
  // Nothing is left to place: the file was never opened, has failed or is already placed. An
  // earlier error text is kept.
  if (fd_ < 0 && temp_.empty()) {
    if (m_error.empty()) m_error = std::string(msg::kCannotWrite) + path_;
    return false;
  }
  std::string folder, name;
  if (!SplitPath(path_, folder, name).empty()) return false;
  return Place(path_, name) == Placed::kDone;
}

OutputFile::Placed OutputFile::CommitAs(const std::string& path) noexcept {
  if (fd_ < 0 && temp_.empty()) {
    if (m_error.empty()) m_error = std::string(msg::kCannotWrite) + path;
    return Placed::kFailed;
  }
  try {
    std::string folder, name;
    if (std::string error = SplitPath(path, folder, name); !error.empty()) {
      m_error = std::move(error);
      failed_ = true;
      Discard();
      return Placed::kFailed;
    }
    // The temporary lives in folder_, so only names there are accepted. The comparison is by text:
    // "out" and "./out" count as different folders.
    if ((folder.empty() ? std::string(".") : folder) != folder_) {
      Fail(msg::kOutBadName, path, 0);
      return Placed::kFailed;
    }
    return Place(path, name);
  } catch (...) {
    Fail(msg::kOutOfMemory, {}, 0);
    return Placed::kFailed;
  }
}

// Can be called repeatedly, and does nothing to a placed file. The error text and failed_ stay, so
// the cause can be read afterwards.
void OutputFile::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(buffer_);
}

OutputBatch::OutputBatch(const std::string& folder) : folder_(folder.empty() ? "." : folder) {}

OutputBatch::~OutputBatch() {
  // The lock is still held here, as members are destroyed after this body.
  if (lock_) lock_->Sync();  // the renames
}

// Data must reach the disk before any rename does, or a crash could leave a final name on
// incomplete content. Hence the sync here, before the commits.
bool OutputBatch::Start(std::string& error) noexcept {
  try {
    lock_ = std::make_unique<FolderLock>(folder_);
    if (lock_->busy()) {
      error = std::string(msg::kOutFolderBusy) + folder_;
      // Dropping the object on failure releases the lock and leaves the destructor nothing to
      // sync.
      lock_.reset();
      return false;
    }
    // A folder that cannot be opened for reading: every file system is synced instead.
    int err = 0;
    if (lock_->fd() < 0) {
      ::sync();
    } else if (::syncfs(lock_->fd()) != 0) {
      err = errno;
    }
    if (err == 0 && fault::ShouldFail("file.sync")) err = ENOSPC;
    if (err != 0) {
      error = std::string(msg::kCannotWrite) + folder_ + ": " + std::strerror(err);
      lock_.reset();
      return false;
    }
    return true;
  } catch (...) {
    lock_.reset();
    return false;
  }
}

}  // namespace sorvalen
