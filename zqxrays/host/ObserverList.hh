// Several observers of one run: every call goes to each of them in the order
// they were added.
#pragma once

#include "zqxrays/host/RunObserver.hh"

#include <vector>

class ZqObserverList : public ZqRunObserver {
public:
  // Not owned.
  void Add(ZqRunObserver* observer) { fObservers.push_back(observer); }

  void BeginEvent(int eventID) override;
  void RecordSecondary(const ZqRecordedSecondary& secondary) override;
  void RecordPhotons(const ZqRecordedPhotons& photons) override;
  void RecordGenstep(const ZqRecordedGenstep& genstep) override;
  void RecordHit(const ZqRecordedHit& hit) override;
  void RecordOpticalTransport(const ZqOpticalTransportCounts& counts) override;
  void UserSteppingAction(const ZqTrack& track, const ZqStep& step) override;
  void RecordSignals(const ZqDetectorSignals& signals) override;
  void EndEvent(int eventID) override;

private:
  std::vector<ZqRunObserver*> fObservers;
};
