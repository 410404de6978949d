// The events one observer of a block saw, kept to be told again in order: the
// event starts, the photons and the read-out signals of every event and its
// end (not the steps), the generation records of optical photons, the detected photons
// and what became of the transported ones. The recorders of a run on
// several threads that must see every event themselves (photon records written as the run goes) get
// the blocks' logs replayed in event order, one block at a time.
#pragma once

#include "zqxrays/host/RecordedGenstep.hh"
#include "zqxrays/host/RecordedHit.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/host/RunObserver.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/OpticalTransportCounts.hh"

#include <optional>
#include <vector>

class ZqEventLog : public ZqRunObserver {
public:
  void BeginEvent(int eventID) override { fEvents.push_back({eventID, {}, {}, {}, {}, {}}); }
  void RecordSecondary(const ZqRecordedSecondary& secondary) override {
    fEvents.back().photons.push_back(secondary);
  }
  void RecordGenstep(const ZqRecordedGenstep& genstep) override {
    fEvents.back().gensteps.push_back(genstep);
  }
  void RecordHit(const ZqRecordedHit& hit) override { fEvents.back().hits.push_back(hit); }
  void RecordOpticalTransport(const ZqOpticalTransportCounts& counts) override {
    fEvents.back().optical = counts;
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
    std::vector<ZqRecordedHit> hits;
    std::optional<ZqOpticalTransportCounts> optical;
    std::optional<ZqDetectorSignals> signals;
  };
  std::vector<Event> fEvents;
};
