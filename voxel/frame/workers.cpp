#include "voxel/frame/workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64)
#include <immintrin.h>
#define VOXEL_PAUSE() _mm_pause()
#else
#define VOXEL_PAUSE() ((void)0)
#endif

namespace voxel {

namespace {

// One loop at a time: the caller publishes it, works itself and waits until the last chunk is done.
// A frame hands out four loops within a millisecond, and waking a sleeping thread costs tens of
// microseconds, so idle workers first watch for the next loop for a while and only then sleep.
class Pool {
 public:
  ~Pool() { resize(1); }

  int32_t size() {
    std::lock_guard lock(setupMutex_);
    return wanted_;
  }

  void resize(int32_t threads) {
    std::lock_guard lock(setupMutex_);
    wanted_ = threads;
    if (int32_t(workers_.size()) == threads - 1) return;
    stopping_.store(true);
    publish(0);
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stopping_.store(false);
    // Each worker starts from the generation of its creation, so a loop published before it first
    // looks is still seen.
    const uint64_t start = state_.load() >> GENERATION_SHIFT;
    blocks_ = std::make_unique<Block[]>(size_t(threads));
    for (int32_t k = 1; k < threads; ++k) workers_.emplace_back([this, start, k] { workerLoop(start, k); });
  }

  void run(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body, bool split) {
    std::lock_guard lock(setupMutex_);  // one loop at a time, also from several callers
    const int64_t chunks = (count + grain - 1) / grain;
    if (workers_.empty() || chunks <= 1) {
      for (int64_t b = 0; b < count; b += grain) body(b, std::min(count, b + grain));
      return;
    }
    // No worker is inside the previous loop (it was closed), so its fields can be rewritten.
    body_ = &body;
    count_ = count;
    grain_ = grain;
    blockCount_ = split ? int32_t(std::min<int64_t>(chunks, int64_t(workers_.size()) + 1)) : 1;
    for (int32_t b = 0; b < blockCount_; ++b) {
      blocks_[b].next.store(chunks * b / blockCount_, std::memory_order_relaxed);
      blocks_[b].end = chunks * (b + 1) / blockCount_;
    }
    done_.store(0, std::memory_order_relaxed);
    publish(OPEN);
    work(0);
    waitUntil([&] { return done_.load(std::memory_order_acquire) == chunks; });
    // Close the loop once no worker is inside it; a worker that looks later finds it closed.
    waitUntil([&] {
      uint64_t s = state_.load();
      return (s & USERS_MASK) == 0 && state_.compare_exchange_weak(s, s & ~OPEN);
    });
  }

 private:
  // The state word: generation of the last published loop, workers inside it, and whether it is
  // still open to join. One word, so joining and closing cannot cross.
  static constexpr uint64_t OPEN = 1, USER = 2, USERS_MASK = 0xFFFE;
  static constexpr int GENERATION_SHIFT = 16;

  void publish(uint64_t open) {
    const uint64_t generation = (state_.load() >> GENERATION_SHIFT) + 1;
    state_.store((generation << GENERATION_SHIFT) | open);
    if (sleepers_.load() > 0) {
      std::lock_guard state(sleepMutex_);
      wake_.notify_all();
    }
  }

  template <typename Ready>
  static void waitUntil(Ready ready) {
    for (int spins = 0; !ready(); ++spins) {
      if (spins < 4096) {
        VOXEL_PAUSE();
      } else {
        std::this_thread::yield();  // the thread we wait for may have lost its core
      }
    }
  }

  // Thread self works through its own block first, then helps with the others'. Its chunks are
  // counted as done once it finds no more: one write to the shared count a thread, not one a
  // chunk, which would pass that count's cache line from core to core all through the loop.
  void work(int32_t self) {
    int64_t finished = 0;
    for (int32_t k = 0; k < blockCount_; ++k) {
      Block& block = blocks_[(self + k) % blockCount_];
      for (;;) {
        const int64_t chunk = block.next.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= block.end) break;
        const int64_t begin = chunk * grain_;
        (*body_)(begin, std::min(count_, begin + grain_));
        ++finished;
      }
    }
    if (finished > 0) done_.fetch_add(finished, std::memory_order_release);
  }

  // The next state word with a generation other than seen: watched for about SPIN first, then slept for.
  uint64_t nextLoop(uint64_t seen) {
    using Clock = std::chrono::steady_clock;
    constexpr auto SPIN = std::chrono::microseconds(300);
    const Clock::time_point until = Clock::now() + SPIN;
    for (int spins = 1;; ++spins) {
      const uint64_t s = state_.load(std::memory_order_acquire);
      if ((s >> GENERATION_SHIFT) != seen) return s;
      VOXEL_PAUSE();
      if (spins % 64 == 0 && Clock::now() > until) break;
    }
    std::unique_lock lock(sleepMutex_);
    sleepers_.fetch_add(1);
    uint64_t s;
    wake_.wait(lock, [&] { return ((s = state_.load()) >> GENERATION_SHIFT) != seen; });
    sleepers_.fetch_sub(1);
    return s;
  }

  void workerLoop(uint64_t seen, int32_t self) {
    for (;;) {
      uint64_t s = nextLoop(seen);
      seen = s >> GENERATION_SHIFT;
      if (stopping_.load()) return;
      // Join the loop if it is still open and still the one seen; its fields are then stable.
      bool joined = false;
      while ((s & OPEN) && (s >> GENERATION_SHIFT) == seen) {
        if (state_.compare_exchange_weak(s, s + USER)) {
          joined = true;
          break;
        }
      }
      if (!joined) continue;
      work(self);
      state_.fetch_sub(USER);
    }
  }

  std::mutex setupMutex_;
  int32_t wanted_ = 1;
  std::vector<std::thread> workers_;

  std::atomic<uint64_t> state_{0};
  std::atomic<bool> stopping_{false};
  const std::function<void(int64_t, int64_t)>* body_ = nullptr;
  int64_t count_ = 0, grain_ = 1;
  // The chunks in one block per thread (one block for all when the loop is not split).
  struct Block {
    alignas(64) std::atomic<int64_t> next{0};
    int64_t end = 0;
  };
  std::unique_ptr<Block[]> blocks_ = std::make_unique<Block[]>(1);
  int32_t blockCount_ = 1;
  alignas(64) std::atomic<int64_t> done_{0};

  std::mutex sleepMutex_;
  std::condition_variable wake_;
  std::atomic<int32_t> sleepers_{0};
};

int32_t coreCount() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

// Made on first use with the threads asked for by then (one per core unless SetThreadCount came
// first), so that a count set at start never starts threads only to join them again: in a web page
// that join would block the page's own thread while workers start or end.
Pool& pool(int32_t threads = 0) {
  static Pool* instance = [threads] {
    auto* p = new Pool;  // left alive at exit: workers are joined by SetThreadCount(1) if wanted
    p->resize(threads > 0 ? threads : coreCount());
    return p;
  }();
  return *instance;
}

}  // namespace

void SetThreadCount(int32_t count) {
  const int32_t threads = count > 0 ? std::min(count, 64) : coreCount();
  pool(threads).resize(threads);
}

int32_t ThreadCount() { return pool().size(); }

void ParallelFor(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body) {
  if (count <= 0) return;
  pool().run(count, std::max<int64_t>(grain, 1), body, false);
}

void ParallelForSplit(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body) {
  if (count <= 0) return;
  pool().run(count, std::max<int64_t>(grain, 1), body, true);
}

}  // namespace voxel
