#include "tools/tool_watch.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace TOOLWATCH {
namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Everything the watch thread and the host share, under one lock. The file pointer stays valid
// while the lock is held: the host takes the lock to end the call.
struct SHARED {
  std::mutex lock;
  std::condition_variable wake;
  const char* file = nullptr;
  intptr_t message = 0;
  double began = 0.0;
  uint64_t serial = 0;  // counts the calls begun
  HANDLERS handlers;
  bool running = false;  // the watch thread should go on
};
// Never destroyed: exit() may run while the watch thread still waits on it.
SHARED& shared = *new SHARED;
std::thread* watcher = nullptr;
bool exitWatched = false;

CALL current(double at) {
  CALL call;
  if (shared.file == nullptr) return call;
  call.file = shared.file;
  call.message = shared.message;
  call.seconds = at - shared.began;
  return call;
}

void watch() {
  uint64_t told = 0;      // the serial of the call told as unanswered; 0: none
  double stopSeen = -1.0; // when the stop request was first seen
  bool ended = false;     // endStuck was called
  std::unique_lock<std::mutex> hold(shared.lock);
  while (shared.running) {
    shared.wake.wait_for(hold, std::chrono::milliseconds(50));
    if (!shared.running) break;
    const double at = now();
    const HANDLERS handlers = shared.handlers;
    if (stopSeen < 0.0 && handlers.stopAsked) {
      hold.unlock();
      const bool asked = handlers.stopAsked();
      hold.lock();
      if (asked) stopSeen = at;
    }
    const CALL call = current(at);
    if (call.file.empty()) continue;
    if (!ended && stopSeen >= 0.0 && at - stopSeen >= STOP_SECONDS && call.seconds >= STOP_SECONDS &&
        handlers.endStuck) {
      ended = true;
      hold.unlock();
      handlers.endStuck(call);
      hold.lock();
      continue;
    }
    if (call.seconds >= ANSWER_SECONDS && told != shared.serial && handlers.unanswered) {
      told = shared.serial;
      hold.unlock();
      handlers.unanswered(call);
      hold.lock();
    }
  }
}

void onExit() {
  std::function<void(const CALL&)> exited;
  CALL call;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    exited = shared.handlers.exited;
    call = current(now());
  }
  if (exited && !call.file.empty()) exited(call);
}

}  // namespace

void START(HANDLERS handlers) {
  STOP();
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.handlers = std::move(handlers);
    shared.running = true;
  }
  if (!exitWatched) {
    std::atexit(onExit);
    exitWatched = true;
  }
  watcher = new std::thread(watch);
}

void STOP() {
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.running = false;
    shared.handlers = HANDLERS{};
  }
  shared.wake.notify_all();
  if (watcher != nullptr) {
    // From exit() itself (a tool's) the thread may not be joined from a handler it runs.
    if (watcher->get_id() != std::this_thread::get_id()) watcher->join();
    else watcher->detach();
    delete watcher;
    watcher = nullptr;
  }
}

void BEGIN(const char* file, intptr_t message) {
  const double at = now();
  std::lock_guard<std::mutex> hold(shared.lock);
  shared.file = file;
  shared.message = message;
  shared.began = at;
  ++shared.serial;
}

void END() {
  std::lock_guard<std::mutex> hold(shared.lock);
  shared.file = nullptr;
}

CALL CURRENT() {
  const double at = now();
  std::lock_guard<std::mutex> hold(shared.lock);
  return current(at);
}

}  // namespace TOOLWATCH
