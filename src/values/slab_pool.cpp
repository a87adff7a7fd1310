#include "values/slab_pool.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SORVALEN_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORVALEN_POOL_BYPASS 1
#endif
#endif

namespace sorvalen {

// The header at the start of every chunk; the chunk of a slot is its address rounded down to
// the chunk size.
struct SlabPool::Chunk {
  Chunk* prev = nullptr;
  Chunk* next = nullptr;
  void* free_list = nullptr;  // slots freed, each holding the next
  std::size_t used = 0;       // slots handed out now
  std::size_t carved = 0;     // slots handed out at least once (the rest were never touched)
  bool listed = false;        // in the list of chunks with a free slot
};

namespace {
constexpr std::size_t kLine = 64;
constexpr std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }
}  // namespace

SlabPool::SlabPool(std::size_t slot_size)
    : slot_size_(RoundUp(slot_size < sizeof(void*) ? sizeof(void*) : slot_size, kLine)),
      first_offset_(RoundUp(sizeof(Chunk), kLine)) {
  capacity_ =
      slot_size_ <= kChunkBytes - first_offset_ ? (kChunkBytes - first_offset_) / slot_size_ : 0;
}

bool SlabPool::pooling() {
#ifdef SORVALEN_POOL_BYPASS
  return false;
#else
  return true;
#endif
}

std::size_t SlabPool::chunks() const {
  std::lock_guard lock(mutex_);
  return chunks_;
}

void SlabPool::Unlink(Chunk* c) {
  if (c->prev)
    c->prev->next = c->next;
  else
    partial_ = c->next;
  if (c->next) c->next->prev = c->prev;
  c->prev = c->next = nullptr;
  c->listed = false;
}

void SlabPool::PushFront(Chunk* c) {
  c->prev = nullptr;
  c->next = partial_;
  if (partial_) partial_->prev = c;
  partial_ = c;
  c->listed = true;
}

SlabPool::Chunk* SlabPool::NewChunk() {
  // Twice the size is mapped so that an aligned chunk lies inside; the rest is unmapped.
  const std::size_t span = 2 * kChunkBytes;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = RoundUp(begin, kChunkBytes);
  if (aligned > begin) munmap(raw, aligned - begin);
  if (const std::uintptr_t end = begin + span; end > aligned + kChunkBytes)
    munmap(reinterpret_cast<void*>(aligned + kChunkBytes), end - aligned - kChunkBytes);
#ifdef MADV_POPULATE_WRITE
  // All pages at once; where the kernel cannot, they arrive one fault at a time as before.
  madvise(reinterpret_cast<void*>(aligned), kChunkBytes, MADV_POPULATE_WRITE);
#endif
  ++chunks_;
  return new (reinterpret_cast<void*>(aligned)) Chunk();
}

void* SlabPool::Allocate() {
#ifdef SORVALEN_POOL_BYPASS
  return ::operator new(slot_size_);
#else
  if (capacity_ == 0) return ::operator new(slot_size_);
  std::lock_guard lock(mutex_);
  Chunk* c = partial_;
  if (!c) {
    c = NewChunk();
    PushFront(c);
    ++empty_chunks_;
  }
  void* slot;
  if (c->free_list) {
    slot = c->free_list;
    c->free_list = *static_cast<void**>(slot);
  } else {
    slot = reinterpret_cast<char*>(c) + first_offset_ + c->carved * slot_size_;
    ++c->carved;
  }
  if (c->used++ == 0) --empty_chunks_;
  if (c->used == capacity_) Unlink(c);
  return slot;
#endif
}

void SlabPool::Free(void* slot) noexcept {
  if (!slot) return;
#ifdef SORVALEN_POOL_BYPASS
  ::operator delete(slot);
#else
  if (capacity_ == 0) return ::operator delete(slot);
  auto* c = reinterpret_cast<Chunk*>(reinterpret_cast<std::uintptr_t>(slot) & ~(kChunkBytes - 1));
  std::lock_guard lock(mutex_);
  *static_cast<void**>(slot) = c->free_list;
  c->free_list = slot;
  if (!c->listed) PushFront(c);
  if (--c->used > 0) return;
  if (empty_chunks_ == 0) {
    ++empty_chunks_;  // kept for the next file
    return;
  }
  Unlink(c);
  --chunks_;
  munmap(c, kChunkBytes);
#endif
}

}  // namespace sorvalen
