// What a run reports as it goes: override the calls of interest.
#pragma once

#include "zqxrays/host/RecordedPhotons.hh"

class ZqDetectorSignals;
class ZqStep;
class ZqTrack;
struct ZqRecordedGenstep;

class ZqRunObserver {
public:
  virtual ~ZqRunObserver() = default;
  virtual void BeginEvent(int /*eventID*/) {}
  // An optical photon or gamma at its creation (then killed).
  virtual void RecordSecondary(const ZqRecordedSecondary& /*secondary*/) {}
  // The optical photons of one DoIt at their creation (then killed), made
  // without tracks; by default each goes to RecordSecondary in turn.
  virtual void RecordPhotons(const ZqRecordedPhotons& photons) {
    for (std::size_t i = 0; i < photons.Size(); ++i) {
      RecordSecondary(photons.Secondary(i));
    }
  }
  // A generation record of optical photons made in place of their tracks
  // (genstep mode of the optical processes).
  virtual void RecordGenstep(const ZqRecordedGenstep& /*genstep*/) {}
  // After every step of every tracked particle.
  virtual void UserSteppingAction(const ZqTrack& /*track*/, const ZqStep& /*step*/) {}
  // The event's signals of the read-out layers, just before EndEvent; only in
  // runs with sensitive or photodetector layers.
  virtual void RecordSignals(const ZqDetectorSignals& /*signals*/) {}
  virtual void EndEvent(int /*eventID*/) {}
};
