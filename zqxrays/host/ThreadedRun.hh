// Runs the events [first, first + count) of a seeded run on several threads
// with the result of one thread: each event draws from its own stream (see
// ZqRunManager), and the results come back in event order.
//
// The events are cut into blocks of consecutive events, which the threads
// take in turn. Each block is observed by an observer of its own, made when a
// thread starts the block; once a block and every block before it are done,
// its observer goes to the sink. A sink that merges what the observers
// gathered in the order it receives them therefore sees the events in order,
// whatever the number of threads, the size of the blocks, or which thread ran
// which block; per-block results that merge exactly (integer counts and sums)
// give the same total as one observer of the whole range.
//
// With one thread (or one event) the events run on the calling thread with
// the master run manager and its processes, block after block. With more, each
// thread gets a run manager of its own from the master's MakeWorker, on that
// thread; the master's processes are first attached to the gun's particle
// type (PrepareParticle), so that their tables are built once, before any
// thread starts, and shared by the workers.
#pragma once

#include <functional>
#include <memory>
#include <string>

class ZqRunManager;
class ZqRunObserver;

class ZqThreadedRun {
public:
  // Makes the observer of one block; called on the thread that runs the
  // block, possibly on several threads at once.
  using ObserverFactory = std::function<std::unique_ptr<ZqRunObserver>()>;
  // Receives each block's observer, in event order, one call at a time (from
  // whichever thread completed the sequence).
  using BlockSink = std::function<void(std::unique_ptr<ZqRunObserver>)>;
  // Called after every event, on the thread that ran it, possibly on several
  // threads at once.
  using EventDone = std::function<void()>;

  // The master is not owned; it keeps its set-up (world, gun, seed,
  // processes) for the run.
  explicit ZqThreadedRun(ZqRunManager& master) : fMaster(master) {}

  // Threads to run on; 1 or less: the calling thread.
  void SetThreads(int threads) { fThreads = threads; }
  // Largest number of events in a block (at least 1); by default the blocks
  // are small enough for every thread to take many.
  void SetMaxBlockSize(int events) { fMaxBlockSize = events; }
  void SetEventDone(EventDone eventDone) { fEventDone = std::move(eventDone); }

  // Runs the events. False, with the reason in `error`, when the run has no
  // seed but several threads (their events would share one engine), when a
  // worker cannot be set up or when a thread fails; the blocks done before are
  // delivered.
  bool Run(int first, int count, const ObserverFactory& observerFor, const BlockSink& sink,
           std::string& error);

  // The events per block for a range on a number of threads.
  static int BlockSize(int count, int threads, int maxBlockSize);

private:
  ZqRunManager& fMaster;
  int fThreads = 1;
  int fMaxBlockSize = 1000;
  EventDone fEventDone;
};
