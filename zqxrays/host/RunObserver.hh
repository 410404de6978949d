// What a run reports as it goes: override the calls of interest.
#pragma once

#include "zqxrays/host/RecordedPhotons.hh"

class ZqDetectorSignals;
class ZqStep;
class ZqTrack;
struct ZqOpticalTransportCounts;
struct ZqRecordedGenstep;
struct ZqRecordedHit;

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
  // An optical photon detected by a photodetector layer (with optical
  // transport), after the photon's RecordSecondary.
  virtual void RecordHit(const ZqRecordedHit& /*hit*/) {}
  // What became of the event's optical photons, just before RecordSignals;
  // only in runs with optical transport.
  virtual void RecordOpticalTransport(const ZqOpticalTransportCounts& /*counts*/) {}
  // After every step of every tracked particle.
  virtual void UserSteppingAction(const ZqTrack& /*track*/, const ZqStep& /*step*/) {}
  // The event's signals of the read-out layers, just before EndEvent; only in
  // runs with sensitive or photodetector layers.
  virtual void RecordSignals(const ZqDetectorSignals& /*signals*/) {}
  virtual void EndEvent(int /*eventID*/) {}
};
