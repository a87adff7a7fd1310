// OutputFile: how every file the library and the command produce (payment files, ASiC-E
// packages, split parts) reaches its folder. The bytes go to a new hidden file beside the target
// (".<name>.<pid>.<random>.tmp", created O_EXCL|O_NOFOLLOW), are synced, and the file is then
// renamed to its name. So the target is complete or untouched: a failure at any step removes the
// temporary file and leaves an earlier file of that name byte for byte as it was.
//
// Names: the target is folder + "/" + name, reported exactly as given. The name must be a plain
// file name (not empty, not "." or "..", no "/" and no NUL); the folder may be anything the
// caller chose, a symbolic link included, but nothing inside it is followed: a link at the
// target name is refused.
//
// Concurrent writers: the rename happens under an exclusive flock of the folder. kReplace (fixed
// names) replaces a file that was there when Open looked, but fails when another writer created
// or replaced the target since then, so two writers never both report one file. kKeep (numbered
// names) never replaces anything: CommitAs reports kTaken and the caller tries its next name.
//
// Many new files at once (the split's parts): Open with Sync::kLater writes and closes each file
// without its own sync (Seal); an OutputBatch of the folder then syncs the file system once and
// holds the folder's lock while every file is placed with CommitAs, and syncs the folder once at
// its end. Each file still appears under its name only once its bytes are on the disk.
//
// Fault hooks: "file.open" (creating the temporary file, EIO), "file.write" (each Write, EIO),
// "file.sync" (the sync before the rename, ENOSPC), "file.close" (EIO).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace sorvalen {

class FolderLock;

class OutputFile {
 public:
  enum class Existing { kReplace, kKeep };
  enum class Placed { kDone, kTaken, kFailed };
  enum class Sync { kEach, kLater };

  std::string m_error;  // the last failure, one line

  OutputFile() = default;
  ~OutputFile();  // an uncommitted temporary file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The check of a file name (see above); empty when it is fine, else the error text.
  static std::string CheckName(std::string_view name);
  // path split at its last "/" into folder and name (folder "" for a bare name), with both
  // checked: empty when fine, else the error text.
  static std::string SplitPath(std::string_view path, std::string& folder, std::string& name);

  // Prepares the write of path (folder/name as SplitPath takes it): checks the name, refuses a
  // symbolic link at it (kReplace), notes what is there now and creates the temporary file.
  // False with m_error set on failure (nothing is left behind).
  bool Open(const std::string& path, Existing mode, Sync sync = Sync::kEach) noexcept;
  // Appends bytes (buffered). False with m_error set; later writes and the commit then fail too.
  bool Write(std::string_view bytes) noexcept;
  // kReplace: moves the file into place under the name given to Open. False with m_error set
  // (the temporary file removed) when a write, the sync, the close or the rename failed, or when
  // another writer created or replaced the target since Open.
  bool Commit() noexcept;
  // kKeep: moves the file into place under path (in the same folder as Open's path) unless that
  // name is taken (also by a symbolic link). After kTaken the file stays ready for the next name;
  // after kDone or kFailed it is gone.
  Placed CommitAs(const std::string& path) noexcept;
  // Sync::kLater: every byte written and the temporary file closed (not synced), so that many
  // files can wait for their OutputBatch without holding a descriptor or a buffer each. False
  // with m_error set.
  bool Seal() noexcept;
  // Removes the temporary file, if any.
  void Discard() noexcept;

  // The target path as given to Open (or to the last successful CommitAs).
  const std::string& path() const { return path_; }

 private:
  bool Fail(std::string_view what, const std::string& path, int err) noexcept;
  bool Flush() noexcept;
  bool Finish() noexcept;
  Placed Place(const std::string& path, const std::string& name) noexcept;

  std::string path_;
  std::string folder_;  // as the system calls take it ("." for a bare name)
  std::string temp_;    // full path of the temporary file while it exists
  Existing mode_ = Existing::kReplace;
  Sync sync_ = Sync::kEach;
  int fd_ = -1;
  bool failed_ = false;
  std::string buffer_;
  // What was at the target when Open looked.
  bool existed_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  timespec mtime_{};
  off_t size_ = 0;
};

// The placing of Sync::kLater files in one folder (see OutputFile). Start syncs the file system
// holding the folder (every sealed file's bytes) and takes the folder's lock; the files are then
// placed with CommitAs; the destructor syncs the folder and releases the lock. Fault hook
// "file.sync" (ENOSPC) at the file system's sync.
class OutputBatch {
 public:
  // folder as OutputFile::SplitPath gives it ("" for the current folder).
  explicit OutputBatch(const std::string& folder);
  ~OutputBatch();
  OutputBatch(const OutputBatch&) = delete;
  OutputBatch& operator=(const OutputBatch&) = delete;

  // False with error set when the sync failed or the folder stayed locked by another writer;
  // nothing may be placed then.
  bool Start(std::string& error) noexcept;

 private:
  std::string folder_;
  std::unique_ptr<FolderLock> lock_;
};

}  // namespace sorvalen
