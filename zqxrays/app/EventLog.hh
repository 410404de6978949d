// The events one observer of a block saw, kept to be told again in order: the
// event starts, the photons and the read-out signals of every event and its
// end (not the steps), and the generation records of optical photons. The recorders of a run on
// several threads that must see every event themselves (photon records written as the run goes) get
// the blocks' logs replayed in event order, one block at a time.
#pragma once

#include "zqxrays/host/RecordedGenstep.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"

#include <optional>
#include <vector>

class ZqEventLog : public ZqRunObserver {
public:
  void BeginEvent(int eventID) override { fEvents.push_back({eventID, {}, {}, std::nullopt}); }
  void RecordSecondary(const ZqRecordedSecondary& secondary) override {
    fEvents.back().photons.push_back(secondary);
  }
  void RecordGenstep(const ZqRecordedGenstep& genstep) override {
    fEvents.back().gensteps.push_back(genstep);
  }
  void RecordSignals(const ZqDetectorSignals& signals) override {
    fEvents.back().signals = signals;
  }

  // Tells the events again to an observer, as they came.
  void Replay(ZqRunObserver& observer) const;

private:
  struct Event {
    int id;
    std::vector<ZqRecordedSecondary> photons;
    std::vector<ZqRecordedGenstep> gensteps;
    std::optional<ZqDetectorSignals> signals;
  };
  std::vector<Event> fEvents;
};
