#include "zqxrays/app/EventLog.hh"

void ZqEventLog::Replay(ZqRunObserver& observer) const {
  for (const Event& event : fEvents) {
    observer.BeginEvent(event.id);
    for (const ZqRecordedSecondary& photon : event.photons) {
      observer.RecordSecondary(photon);
    }
    for (const ZqRecordedGenstep& genstep : event.gensteps) {
      observer.RecordGenstep(genstep);
    }
    for (const ZqRecordedHit& hit : event.hits) {
      observer.RecordHit(hit);
    }
    if (event.optical) {
      observer.RecordOpticalTransport(*event.optical);
    }
    if (event.signals) {
      observer.RecordSignals(*event.signals);
    }
    observer.EndEvent(event.id);
  }
}
