// Fixed-size slots carved from 2 MiB chunks of anonymous memory. Made for objects that readers
// create by the million and release together (the payments of a large file): one lock and a
// pointer swap per allocation instead of a general-purpose malloc, chunks whose pages are made
// present in one call instead of one fault per page, and a chunk handed back to the system as
// soon as its last slot is free (one empty chunk is kept for the next file).
//
// Under AddressSanitizer the slots come from the global operator new, so use after free and
// overflows of pooled objects stay visible to the sanitizer.
#pragma once

#include <cstddef>
#include <mutex>

namespace sorvalen {

class SlabPool {
 public:
  static constexpr std::size_t kChunkBytes = std::size_t{2} << 20;

  // slot_size: the object size; rounded up to 64 bytes so that each slot starts a cache line.
  explicit SlabPool(std::size_t slot_size);
  SlabPool(const SlabPool&) = delete;
  SlabPool& operator=(const SlabPool&) = delete;

  // One slot; throws std::bad_alloc when no memory is left.
  void* Allocate();
  // Returns a slot given by Allocate of this pool.
  void Free(void* slot) noexcept;

  std::size_t slot_size() const { return slot_size_; }
  // False in a sanitizer build, where every slot comes from the global operator new.
  static bool pooling();
  // Chunks mapped now (tests).
  std::size_t chunks() const;

 private:
  struct Chunk;
  Chunk* NewChunk();
  void Unlink(Chunk* c);
  void PushFront(Chunk* c);

  std::size_t slot_size_;
  std::size_t capacity_;      // slots per chunk
  std::size_t first_offset_;  // of slot 0 from the chunk's start
  mutable std::mutex mutex_;
  Chunk* partial_ = nullptr;  // chunks with at least one free slot
  std::size_t chunks_ = 0;
  // Unused where a sanitizer build bypasses the pool.
  [[maybe_unused]] std::size_t empty_chunks_ = 0;
};

}  // namespace sorvalen
