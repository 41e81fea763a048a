#include "voxel/workers.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace voxel {

namespace {

// One loop at a time: the caller publishes it, wakes the workers, works itself and waits until the
// last chunk is done. Workers sleep on a condition variable between loops.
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
    {
      std::lock_guard state(mutex_);
      stopping_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    uint64_t start;
    {
      std::lock_guard state(mutex_);
      stopping_ = false;
      start = generation_;
    }
    // Each worker starts from the generation of its creation, so a loop or a stop published before
    // it first looks is still seen.
    for (int32_t k = 1; k < threads; ++k) workers_.emplace_back([this, start] { workerLoop(start); });
  }

  void run(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body) {
    std::lock_guard lock(setupMutex_);  // one loop at a time, also from several callers
    const int64_t chunks = (count + grain - 1) / grain;
    if (workers_.empty() || chunks <= 1) {
      for (int64_t b = 0; b < count; b += grain) body(b, std::min(count, b + grain));
      return;
    }
    Job job{&body, count, grain, chunks};
    {
      std::lock_guard state(mutex_);
      current_ = &job;
      ++generation_;
    }
    wake_.notify_all();
    work(job);
    // The job lives on this stack: it ends only when every chunk is done and no worker still
    // holds it, and no worker can pick it up afterwards.
    std::unique_lock state(mutex_);
    finished_.wait(state, [&] { return job.done.load() == chunks && job.users == 0; });
    current_ = nullptr;
  }

 private:
  struct Job {
    const std::function<void(int64_t, int64_t)>* body;
    int64_t count, grain, chunks;
    std::atomic<int64_t> next{0}, done{0};
    int32_t users = 0;  // workers inside work(); guarded by mutex_
  };

  void work(Job& job) {
    for (;;) {
      const int64_t chunk = job.next.fetch_add(1);
      if (chunk >= job.chunks) return;
      const int64_t begin = chunk * job.grain;
      (*job.body)(begin, std::min(job.count, begin + job.grain));
      if (job.done.fetch_add(1) + 1 == job.chunks) {
        std::lock_guard state(mutex_);
        finished_.notify_all();
      }
    }
  }

  void workerLoop(uint64_t seen) {
    for (;;) {
      Job* job;
      {
        std::unique_lock state(mutex_);
        wake_.wait(state, [&] { return generation_ != seen; });
        seen = generation_;
        if (stopping_) return;
        job = current_;
        if (!job) continue;
        ++job->users;
      }
      work(*job);
      {
        std::lock_guard state(mutex_);
        --job->users;
      }
      finished_.notify_all();
    }
  }

  std::mutex setupMutex_;
  int32_t wanted_ = 1;
  std::vector<std::thread> workers_;

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  Job* current_ = nullptr;
};

int32_t coreCount() { return int32_t(std::max(1u, std::thread::hardware_concurrency())); }

Pool& pool() {
  static Pool* instance = [] {
    auto* p = new Pool;  // left alive at exit: workers are joined by SetThreadCount(1) if wanted
    p->resize(coreCount());
    return p;
  }();
  return *instance;
}

}  // namespace

void SetThreadCount(int32_t count) { pool().resize(count > 0 ? std::min(count, 64) : coreCount()); }

int32_t ThreadCount() { return pool().size(); }

void ParallelFor(int64_t count, int64_t grain, const std::function<void(int64_t, int64_t)>& body) {
  if (count <= 0) return;
  pool().run(count, std::max<int64_t>(grain, 1), body);
}

}  // namespace voxel
