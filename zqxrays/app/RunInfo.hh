// What differs between two runs of one configuration and seed, kept apart
// from every other output so that those stay byte for byte the same: when the
// run started and ended (UTC) and how long it took, the host it ran on, and
// how many threads and processes shared it (the events run in one thread of
// one process; the XTR tables may be built by several threads). Written as "run.json", with the
// run's provenance.
#pragma once

#include "zqxrays/app/output/Provenance.hh"

#include <nlohmann/json.hpp>

#include <chrono>

class ZqRunInfo {
public:
  // The run starts now.
  ZqRunInfo();

  // The threads of the XTR table builds.
  void SetTableThreads(int threads) { fTableThreads = threads; }
  // The threads that ran the events.
  void SetThreads(int threads) { fThreads = threads; }
  // The processes that shared the events (those of an MPI run).
  void SetProcesses(int processes) { fProcesses = processes; }

  // The content of run.json, the run ending now: provenance, start_time_utc,
  // end_time_utc (ISO 8601, milliseconds), wall_time_s, host, threads and
  // processes of the events, table_threads.
  nlohmann::json ToJson(const ZqProvenance& provenance) const;

private:
  std::chrono::system_clock::time_point fStart;
  std::chrono::steady_clock::time_point fStartSteady;
  int fTableThreads = 0;
  int fThreads = 1;
  int fProcesses = 1;
};
