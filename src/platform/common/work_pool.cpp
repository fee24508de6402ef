#include "platform/common/work_pool.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <utility>

namespace quelt {

// The cores this process may run on: under taskset or a container's CPU set that is fewer
// than the machine has, and more workers than cores would only take turns.
size_t WorkPool::defaultSize() {
#if defined(__linux__)
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) {
    return static_cast<size_t>(std::max(1, CPU_COUNT(&cores)));
  }
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

WorkPool::WorkPool(size_t workers) : size_(std::max<size_t>(1, workers)) {}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

// Started on first use, so a helper that never captures never pays for the threads.
void WorkPool::startWorkers() {
  threads_.reserve(size_);
  for (size_t i = 0; i < size_; ++i) threads_.emplace_back([this] { work(); });
}

void WorkPool::run(size_t count, const std::function<void(size_t)>& task) {
  if (count == 0) return;
  std::lock_guard<std::mutex> job(runMutex_);
  std::unique_lock<std::mutex> lock(mutex_);
  if (threads_.empty()) startWorkers();
  task_ = &task;
  count_ = count;
  next_.store(0);
  running_ = threads_.size();
  failure_ = nullptr;
  ++generation_;
  wake_.notify_all();
  finished_.wait(lock, [this] { return running_ == 0; });
  task_ = nullptr;
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void WorkPool::work() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    seen = generation_;
    const std::function<void(size_t)>& task = *task_;
    const size_t count = count_;
    lock.unlock();
    std::exception_ptr failure;
    for (size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) {
      try {
        task(i);
      } catch (...) {
        if (!failure) failure = std::current_exception();
      }
    }
    lock.lock();
    if (failure && !failure_) failure_ = failure;
    if (--running_ == 0) finished_.notify_one();
  }
}

}  // namespace quelt
