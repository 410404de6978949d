/*
 * Cuts a range of events into blocks and runs them on the calling thread or on workers. With
 * several threads, each worker builds its own run manager, then loops: take a block number from
 * the shared queue, run its events under a fresh observer, hand the observer back. The queue holds
 * finished blocks until their predecessors are delivered, which keeps the sink's order independent
 * of thread timing. The first failure stops further blocks from being taken, and its text becomes
 * the run's error after all threads have joined.
 */
#include "zqxrays/host/ThreadedRun.hh"

#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/RunObserver.hh"

#include <algorithm>
#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Blocks per thread: enough that threads finishing early find work left.
constexpr int kBlocksPerThread = 16;

// What the threads of one run share: the next block to take, the blocks done
// but not yet delivered, and the first failure.
class BlockQueue {
public:
  // The block count is rounded up: 100 events in blocks of 30 give (100 + 29) / 30 = 4 blocks, the
  // last holding 10 events.
  BlockQueue(int first, int count, int blockSize, const ZqThreadedRun::BlockSink& sink)
      : fFirst(first), fCount(count), fBlockSize(blockSize),
        fBlocks((count + blockSize - 1) / blockSize), fSink(sink) {}

  // The next block's index, or -1 when none is left (or a thread failed).
  int Take() {
    if (fFailed.load()) {
      return -1;
    }
    // The atomic increment gives each caller a different number. The counter runs past fBlocks as
    // threads find nothing left, hence the comparison below.
    const int block = fNext.fetch_add(1);
    return block < fBlocks ? block : -1;
  }
  int FirstEvent(int block) const { return fFirst + block * fBlockSize; }
  int Events(int block) const { return std::min(fBlockSize, fCount - block * fBlockSize); }

  // Hands over a finished block and every finished block after it in order.
  void Done(int block, std::unique_ptr<ZqRunObserver> observer) {
    // The sink runs under this lock, which serialises its calls; a slow sink therefore delays
    // other threads that finish a block.
    const std::lock_guard<std::mutex> lock(fMutex);
    fWaiting.emplace(block, std::move(observer));
    // If block 1 finishes first it waits, as fDelivered is 0; the arrival of block 0 then delivers
    // both. Blocks behind one that failed are never delivered.
    while (!fWaiting.empty() && fWaiting.begin()->first == fDelivered) {
      std::unique_ptr<ZqRunObserver> next = std::move(fWaiting.begin()->second);
      fWaiting.erase(fWaiting.begin());
      ++fDelivered;
      fSink(std::move(next));
    }
  }

  void Fail(const std::string& why) {
    const std::lock_guard<std::mutex> lock(fMutex);
    // exchange returns the old flag, so a later failure does not overwrite the first one's text.
    if (!fFailed.exchange(true)) {
      fError = why;
    }
  }
  // Called after the workers are joined, so fError is read without the lock.
  bool Failed(std::string& error) const {
    error = fError;
    return fFailed.load();
  }

private:
  const int fFirst;
  const int fCount;
  const int fBlockSize;
  const int fBlocks;
  const ZqThreadedRun::BlockSink& fSink;
  std::atomic<int> fNext{0};
  std::atomic<bool> fFailed{false};
  std::mutex fMutex; // guards fWaiting, fDelivered, fError and the sink
  std::map<int, std::unique_ptr<ZqRunObserver>> fWaiting;
  int fDelivered = 0;
  std::string fError;
};

// One worker thread: its run manager, then blocks until none is left.
void RunWorker(const ZqRunManager& master, BlockQueue& queue,
               const ZqThreadedRun::ObserverFactory& observerFor,
               const ZqThreadedRun::EventDone& eventDone) {
  try {
    std::string error;
    std::unique_ptr<ZqRunManager> worker = master.MakeWorker(error);
    if (!worker) {
      queue.Fail(error);
      return;
    }
    for (int block = queue.Take(); block >= 0; block = queue.Take()) {
      std::unique_ptr<ZqRunObserver> observer = observerFor();
      worker->SetObserver(observer.get());
      worker->RunEvents(queue.FirstEvent(block), queue.Events(block), eventDone);
      // Detached before the observer is given away, since the sink may destroy it.
      worker->SetObserver(nullptr);
      queue.Done(block, std::move(observer));
    }
  } catch (const std::exception& e) {
    // An exception leaving a thread's function would terminate the program, so it is turned into a
    // failure of the queue.
    queue.Fail(e.what());
  }
}
} // namespace

// For 10000 events on 4 threads this gives 10000 / 64 = 156; for 50 events the division gives 0,
// which is raised to 1.
int ZqThreadedRun::BlockSize(int count, int threads, int maxBlockSize) {
  const int perBlock = count / (std::max(threads, 1) * kBlocksPerThread);
  return std::clamp(perBlock, 1, std::max(maxBlockSize, 1));
}

bool ZqThreadedRun::Run(int first, int count, const ObserverFactory& observerFor,
                        const BlockSink& sink, std::string& error) {
  if (count <= 0) {
    return true;
  }
  fMaster.PrepareParticle(fMaster.GetParticleGun().particle);
  const int threads = std::min(std::max(fThreads, 1), count);
  const int blockSize = BlockSize(count, threads, fMaxBlockSize);
  if (threads == 1) {
    for (int start = first; start < first + count; start += blockSize) {
      std::unique_ptr<ZqRunObserver> observer = observerFor();
      fMaster.SetObserver(observer.get());
      fMaster.RunEvents(start, std::min(blockSize, first + count - start), fEventDone);
      fMaster.SetObserver(nullptr);
      sink(std::move(observer));
    }
    return true;
  }
  if (!fMaster.HasSeed()) {
    error = "a run on several threads needs a seed: without one, its events would draw from one "
            "engine shared by the threads";
    return false;
  }
  BlockQueue queue(first, count, blockSize, sink);
  std::vector<std::thread> workers;
  workers.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back(RunWorker, std::cref(fMaster), std::ref(queue), std::cref(observerFor),
                         std::cref(fEventDone));
  }
  for (std::thread& worker : workers) {
    worker.join();
  }
  return !queue.Failed(error);
}
