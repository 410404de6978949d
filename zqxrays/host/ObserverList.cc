#include "zqxrays/host/ObserverList.hh"

void ZqObserverList::BeginEvent(int eventID) {
  for (ZqRunObserver* observer : fObservers) {
    observer->BeginEvent(eventID);
  }
}

void ZqObserverList::RecordSecondary(const ZqRecordedSecondary& secondary) {
  for (ZqRunObserver* observer : fObservers) {
    observer->RecordSecondary(secondary);
  }
}

void ZqObserverList::RecordPhotons(const ZqRecordedPhotons& photons) {
  for (ZqRunObserver* observer : fObservers) {
    observer->RecordPhotons(photons);
  }
}

void ZqObserverList::RecordGenstep(const ZqRecordedGenstep& genstep) {
  for (ZqRunObserver* observer : fObservers) {
    observer->RecordGenstep(genstep);
  }
}

void ZqObserverList::RecordHit(const ZqRecordedHit& hit) {
  for (ZqRunObserver* observer : fObservers) {
    observer->RecordHit(hit);
  }
}

void ZqObserverList::RecordOpticalTransport(const ZqOpticalTransportCounts& counts) {
  for (ZqRunObserver* observer : fObservers) {
    observer->RecordOpticalTransport(counts);
  }
}

void ZqObserverList::UserSteppingAction(const ZqTrack& track, const ZqStep& step) {
  for (ZqRunObserver* observer : fObservers) {
    observer->UserSteppingAction(track, step);
  }
}

void ZqObserverList::RecordSignals(const ZqDetectorSignals& signals) {
  for (ZqRunObserver* observer : fObservers) {
    observer->RecordSignals(signals);
  }
}

void ZqObserverList::EndEvent(int eventID) {
  for (ZqRunObserver* observer : fObservers) {
    observer->EndEvent(eventID);
  }
}
