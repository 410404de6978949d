#include "zqxrays/binding/support/ParallelFor.hh"

#include "zqxrays/binding/support/UsableCpus.hh"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

void ZqParallelFor::Run(int count, int threads, const std::function<void(int)>& work,
                        const std::function<void()>& done) {
  const int bins = std::max(count, 0);
  if (threads <= 0) {
    threads = ZqUsableCpus();
  }
  threads = std::min(std::max(threads, 1), std::max(bins, 1));

  std::atomic<int> next{0}; // the next index to take; `bins` once the run stops
  std::mutex mutex;
  std::condition_variable changed;
  int finished = 0; // indices done, under the mutex
  int stopped = 0;  // threads done, under the mutex
  std::exception_ptr binError;
  const auto take = [&] {
    for (int i = next++; i < bins; i = next++) {
      std::exception_ptr failure;
      try {
        work(i);
      } catch (...) {
        failure = std::current_exception();
        next = bins; // the other threads take no further index
      }
      const std::lock_guard<std::mutex> lock(mutex);
      if (failure && !binError) {
        binError = failure;
      }
      ++finished;
      changed.notify_one();
    }
    const std::lock_guard<std::mutex> lock(mutex);
    ++stopped;
    changed.notify_one();
  };

  std::vector<std::thread> pool;
  if (threads > 1) {
    try {
      for (int t = 0; t < threads; ++t) {
        pool.emplace_back(take);
      }
    } catch (const std::system_error&) {
      // Fewer threads than asked for; those started share all indices.
    }
  }
  if (pool.empty()) {
    for (int i = 0; i < bins; ++i) {
      work(i);
      done();
    }
    return;
  }
  // The calling thread reports the finished indices; a report that throws (a
  // host's interrupt) stops the run like a failing index.
  const int workers = static_cast<int>(pool.size());
  std::exception_ptr doneError;
  int reported = 0;
  std::unique_lock<std::mutex> lock(mutex);
  while (stopped < workers || reported < finished) {
    changed.wait(lock, [&] { return stopped == workers || reported < finished; });
    const int now = binError ? reported : finished; // no report after a failure
    lock.unlock();
    for (; reported < now; ++reported) {
      if (!doneError) {
        try {
          done();
        } catch (...) {
          doneError = std::current_exception();
          next = bins;
        }
      }
    }
    lock.lock();
    if (binError) {
      reported = finished;
    }
  }
  lock.unlock();
  for (std::thread& thread : pool) {
    thread.join();
  }
  if (doneError) {
    std::rethrow_exception(doneError);
  }
  if (binError) {
    std::rethrow_exception(binError);
  }
}
