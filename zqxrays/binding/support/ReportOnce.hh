// The record of the reports made once, for warnings that would otherwise
// repeat at every step. Copies share one record: the instances of a process
// that run the events of one run on several threads (a worker instance is
// made from its master, see ZqVProcess::CloneForWorker) report once per run,
// not once per thread. Thread-safe.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class ZqReportOnce {
public:
  ZqReportOnce() : fRecord(std::make_shared<Record>()) {}

  // True for the first call on the record (from any copy), false afterwards.
  bool First() { return !fRecord->flag.exchange(true); }
  // True for the first call with this key (from any copy).
  bool First(const std::string& key) {
    const std::lock_guard<std::mutex> lock(fRecord->mutex);
    return fRecord->keys.insert(key).second;
  }
  // Whether First() was called.
  bool Reported() const { return fRecord->flag.load(); }

private:
  struct Record {
    std::atomic<bool> flag{false};
    std::mutex mutex; // guards keys
    std::set<std::string> keys;
  };
  std::shared_ptr<Record> fRecord;
};
