#include "toolcheck/heap_watch.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define TOOLCHECK_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOOLCHECK_SANITIZER_HEAP 1
#endif
#endif

#ifdef TOOLCHECK_SANITIZER_HEAP
// Under AddressSanitizer the heap is the sanitizer's: ask it whether a block is one of its own
// (any block, tracked or not), and let it catch frees of foreign blocks itself.
#include <sanitizer/allocator_interface.h>

namespace {
int leaksIgnored = 0;
}

extern "C" __attribute__((visibility("default"))) int __lsan_is_turned_off() { return leaksIgnored; }

namespace HEAPWATCH {
void IGNORELEAKSATEXIT() { leaksIgnored = 1; }
void TRACK(bool) {}
bool OWNS(const void* p, size_t& size) {
  if (p == nullptr || __sanitizer_get_ownership(p) == 0) return false;
  size = __sanitizer_get_allocated_size(p);
  return true;
}
void GUARD(const void*) {}
void UNGUARDALL() {}
bool GUARDFREED() { return false; }
}  // namespace HEAPWATCH

#else
// Otherwise the checker puts itself in front of the C library's allocator: malloc, calloc, realloc
// and free of the whole process (the tool's included) come here and go on to glibc's own. The
// tables are fixed arrays, since they must not allocate.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
}

namespace HEAPWATCH {
namespace {

constexpr size_t SLOTS = size_t{1} << 18;
constexpr uintptr_t EMPTY = 0, GONE = 1;

// An open-addressing set of addresses with a value each; rebuilt when removals pile up.
struct TABLE {
  uintptr_t keys[SLOTS];
  size_t values[SLOTS];
  size_t used = 0, gone = 0;

  static size_t hash(uintptr_t key) { return static_cast<size_t>((key >> 4) * 0x9E3779B97F4A7C15ull) & (SLOTS - 1); }

  size_t* find(uintptr_t key) {
    for (size_t i = hash(key), n = 0; n < SLOTS; i = (i + 1) & (SLOTS - 1), ++n) {
      if (keys[i] == EMPTY) return nullptr;
      if (keys[i] == key) return &values[i];
    }
    return nullptr;
  }
  bool insert(uintptr_t key, size_t value) {
    if (used + gone >= SLOTS / 2) return false;  // full enough: forget rather than slow down
    size_t i = hash(key);
    while (keys[i] != EMPTY && keys[i] != GONE && keys[i] != key) i = (i + 1) & (SLOTS - 1);
    if (keys[i] == GONE) --gone;
    if (keys[i] != key) ++used;
    keys[i] = key;
    values[i] = value;
    return true;
  }
  bool erase(uintptr_t key) {
    for (size_t i = hash(key), n = 0; n < SLOTS; i = (i + 1) & (SLOTS - 1), ++n) {
      if (keys[i] == EMPTY) return false;
      if (keys[i] == key) {
        keys[i] = GONE;
        --used;
        ++gone;
        return true;
      }
    }
    return false;
  }
  void clear() {
    for (size_t i = 0; i < SLOTS; ++i) keys[i] = EMPTY;
    used = gone = 0;
  }
};

TABLE tables[2];
TABLE* blocks = &tables[0];
TABLE guards;
bool tracking = false;
bool guardFreed = false;
std::atomic_flag busy = ATOMIC_FLAG_INIT;

struct LOCK {
  LOCK() {
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~LOCK() { busy.clear(std::memory_order_release); }
};

// Removals leave marks that slow every lookup down: copy the live entries into the other table.
void compact() {
  if (blocks->gone < SLOTS / 8) return;
  TABLE* other = blocks == &tables[0] ? &tables[1] : &tables[0];
  other->clear();
  for (size_t i = 0; i < SLOTS; ++i)
    if (blocks->keys[i] != EMPTY && blocks->keys[i] != GONE) other->insert(blocks->keys[i], blocks->values[i]);
  blocks = other;
}

void remember(void* p, size_t size) {
  if (p == nullptr || !tracking) return;
  LOCK lock;
  compact();
  blocks->insert(reinterpret_cast<uintptr_t>(p), size);
}

void forget(void* p) {
  if (p == nullptr) return;
  LOCK lock;
  blocks->erase(reinterpret_cast<uintptr_t>(p));
  if (tracking && guards.used != 0 && guards.find(reinterpret_cast<uintptr_t>(p)) != nullptr) guardFreed = true;
}

}  // namespace

void TRACK(bool on) { tracking = on; }
void IGNORELEAKSATEXIT() {}

bool OWNS(const void* p, size_t& size) {
  LOCK lock;
  const size_t* found = blocks->find(reinterpret_cast<uintptr_t>(p));
  if (found == nullptr) return false;
  size = *found;
  return true;
}

void GUARD(const void* p) {
  LOCK lock;
  guards.insert(reinterpret_cast<uintptr_t>(p), 0);
}
void UNGUARDALL() {
  LOCK lock;
  guards.clear();
  guardFreed = false;
}
bool GUARDFREED() { return guardFreed; }

}  // namespace HEAPWATCH

extern "C" {

__attribute__((visibility("default"))) void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  HEAPWATCH::remember(p, size);
  return p;
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  HEAPWATCH::remember(p, count * size);
  return p;
}

__attribute__((visibility("default"))) void* realloc(void* old, size_t size) {
  void* p = __libc_realloc(old, size);
  if (p != nullptr || size == 0) HEAPWATCH::forget(old);
  HEAPWATCH::remember(p, size);
  return p;
}

__attribute__((visibility("default"))) void free(void* p) {
  HEAPWATCH::forget(p);
  __libc_free(p);
}

}  // extern "C"
#endif
