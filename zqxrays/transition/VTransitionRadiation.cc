#include "zqxrays/transition/VTransitionRadiation.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/transition/VTRModel.hh"

#include <cfloat>
#include <cmath>

ZqVTransitionRadiation::ZqVTransitionRadiation(const ZqString& processName, ZqProcessType type)
    : ZqVDiscreteProcess(processName, type), fMaxDeflectionCos(std::cos(0.1)) {
  SetProcessSubType(24); // transition radiation
  fpParticleChange = &fParticleChange;
  Clear();
}

ZqVTransitionRadiation::ZqVTransitionRadiation(const ZqVTransitionRadiation& master)
    : ZqVDiscreteProcess(master), fRadiatorRegion(master.fRadiatorRegion),
      fTRModel(master.fTRModel), fMinLorentzFactor(master.fMinLorentzFactor),
      fMaxDeflectionCos(master.fMaxDeflectionCos), fFiniteGuard(master.fFiniteGuard) {
  fpParticleChange = &fParticleChange;
}

ZqVTransitionRadiation::~ZqVTransitionRadiation() {
  Clear();
}

std::unique_ptr<ZqVProcess> ZqVTransitionRadiation::CloneForWorker() const {
  return ZqCloneForWorker(*this);
}

void ZqVTransitionRadiation::StartTracking(ZqTrack* track) {
  ZqVDiscreteProcess::StartTracking(track);
  if (track != nullptr && StartsEvent(*track)) {
    Clear();
  }
}

bool ZqVTransitionRadiation::IsApplicable(const ZqParticleDefinition& particle) {
  return particle.GetPDGCharge() != 0.0;
}

void ZqVTransitionRadiation::PrintInfoDefinition() {
  if (fTRModel != nullptr) {
    fTRModel->DescribeModel();
  }
}

// The start position and direction stay behind: a zero count marks the record as idle, and the
// next first step overwrites them.
void ZqVTransitionRadiation::Clear() {
  fSegmentCount = 0;
  fMaterialList.clear();
  fSegmentLengths.clear();
  fSegmentNormals.clear();
}

bool ZqVTransitionRadiation::InRadiatorRegion(const ZqTrack& track) const {
  const ZqVPhysicalVolume* volume = track.GetVolume();
  return volume != nullptr && volume->GetLogicalVolume()->GetRegion() == fRadiatorRegion;
}

double ZqVTransitionRadiation::GetMeanFreePath(const ZqTrack& track, double,
                                               ZqForceCondition* condition) {
  // An open record forces the call without testing the Lorentz factor or the region again, so a
  // particle that has slowed down or left still reaches the code that closes the record.
  if (fSegmentCount > 0) {
    *condition = StronglyForced;
    return DBL_MAX;
  }
  *condition = NotForced;
  if (!fFiniteGuard.Admits(track)) {
    return DBL_MAX;
  }
  const ZqDynamicParticle* particle = track.GetDynamicParticle();
  // Kinetic energy over rest energy, plus one: for an electron of 0.511 MeV the default threshold
  // of 100 is passed above about 50.6 MeV.
  const double gamma = particle->GetKineticEnergy() / particle->GetDefinition()->GetPDGMass() + 1.0;
  if (gamma > fMinLorentzFactor && InRadiatorRegion(track)) {
    *condition = StronglyForced;
  }
  return DBL_MAX;
}

void ZqVTransitionRadiation::AppendSegment(const ZqMaterial* material, double length,
                                           const CLHEP::Hep3Vector& direction,
                                           const CLHEP::Hep3Vector& position) {
  ++fSegmentCount;
  fMaterialList.push_back(material);
  fSegmentLengths.push_back(length);
  bool valid = true;
  const CLHEP::Hep3Vector normal = ZqTransportationManager::GetTransportationManager()
                                       ->GetNavigatorForTracking()
                                       ->GetGlobalExitNormal(position, &valid);
  fSegmentNormals.push_back(valid ? normal : direction);
}

ZqParticleChange* ZqVTransitionRadiation::PostStepDoIt(const ZqTrack& track, const ZqStep& step) {
  // The host applies the returned record to the track: start it from the
  // track's present state so that no proposal of an earlier step is replayed.
  fParticleChange.Initialize(track);
  if (!fFiniteGuard.Admits(track, &step)) {
    Clear(); // the segments collected so far end with nothing for the model
    return &fParticleChange;
  }
  const ZqStepPoint* pre = step.GetPreStepPoint();
  const ZqMaterial* material = pre->GetMaterial();
  const double length = step.GetStepLength();
  const CLHEP::Hep3Vector& direction = track.GetDynamicParticle()->GetMomentumDirection();

  if (fSegmentCount == 0) {
    fStartPosition = pre->GetPosition();
    fStartDirection = pre->GetMomentumDirection();
    AppendSegment(material, length, direction, track.GetPosition());
  } else if (material == fMaterialList.back()) {
    // Steps in one material merge: 1 mm and 2 mm in A, then 3 mm in B, leave the materials A, B
    // and the lengths 3, 3. The normal stays the one taken at the segment's first step.
    fSegmentLengths.back() += length;
  } else {
    AppendSegment(material, length, direction, track.GetPosition());
  }

  // The angle is measured from the start of the record, not from the previous step, so small
  // deflections can add up until the cosine falls below about 0.995.
  if (track.GetTrackStatus() != fStopAndKill && InRadiatorRegion(track) &&
      fStartDirection.dot(direction) >= fMaxDeflectionCos) {
    return &fParticleChange; // still inside: the collection goes on
  }
  if (fTRModel != nullptr) {
    fTRModel->ProduceFromSegments(fParticleChange, fMaterialList, fSegmentLengths, fSegmentNormals,
                                  fStartPosition, track);
  }
  Clear();
  return &fParticleChange;
}
