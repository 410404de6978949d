/*
 * Answers two questions about a track: can it radiate where it stands, and what does one emission
 * leave behind. CanRadiate works from the cheap tests to the costly one, Lorentz factor and charge
 * before the field lookup, and hands gamma and the field back through its reference arguments.
 * EmitPhoton takes those two values with a photon energy chosen by the caller, draws the
 * direction, derives the polarisation from it and writes the outcome into the particle change.
 * Nothing is kept between calls.
 */
#include "zqxrays/synchrotron/SynchrotronEmission.hh"

#include "zqxrays/binding/geometry/FieldManager.hh"
#include "zqxrays/binding/geometry/MagneticField.hh"
#include "zqxrays/binding/geometry/PropagatorInField.hh"
#include "zqxrays/binding/geometry/VTouchable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"

#include <cmath>

namespace {
using ZqPhysicalConstants::kTwoPi;
} // namespace

bool ZqSynchrotronEmission::FieldAtTrack(ZqPropagatorInField* propagator, const ZqTrack& track,
                                         CLHEP::Hep3Vector& field) {
  const ZqVTouchable* touchable = track.GetTouchable();
  // A track without a touchable is still looked up, with a null volume, so the field manager is
  // chosen by the propagator in that case too.
  const ZqVPhysicalVolume* volume = touchable != nullptr ? touchable->GetVolume(0) : nullptr;
  const ZqFieldManager* manager = propagator->FindAndSetFieldManager(volume);
  if (manager == nullptr) {
    return false;
  }
  const ZqMagneticField* magneticField = manager->GetDetectorField();
  if (magneticField == nullptr) {
    return false;
  }
  const CLHEP::Hep3Vector& position = track.GetPosition();
  const double point[4] = {position.x(), position.y(), position.z(), track.GetGlobalTime()};
  // Only the first three of the six slots are used as B. All start at zero, so a component that
  // the field does not write counts as zero.
  double value[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  magneticField->GetFieldValue(point, value);
  field.set(value[0], value[1], value[2]);
  return true;
}

double ZqSynchrotronEmission::LorentzFactor(const ZqDynamicParticle& particle) {
  const double mass = particle.GetMass();
  return (particle.GetKineticEnergy() + mass) / mass;
}

bool ZqSynchrotronEmission::CanRadiate(ZqPropagatorInField* propagator, const ZqTrack& track,
                                       double& gamma, CLHEP::Hep3Vector& field,
                                       double& perpendicularField) {
  const ZqDynamicParticle& particle = *track.GetDynamicParticle();
  gamma = LorentzFactor(particle);
  // Written as a negated comparison so that a NaN gamma is refused as well. On this return only
  // gamma has been set; the field arguments still hold what the caller put there.
  if (!(gamma > kMinLorentzFactor) || particle.GetDefinition()->GetPDGCharge() == 0.0) {
    return false;
  }
  if (!FieldAtTrack(propagator, track, field)) {
    return false;
  }
  perpendicularField = PerpendicularField(field, particle.GetMomentumDirection());
  return perpendicularField > 0.0;
}

CLHEP::Hep3Vector ZqSynchrotronEmission::SamplePhotonDirection(double gamma,
                                                               const CLHEP::Hep3Vector& direction) {
  double cosRest = 0.0;
  double density = 0.0;
  double r2 = 0.0;
  // The density lies between 0.5 and 1, so a uniform number in [0, 1] serves as the envelope and
  // two tries in three succeed on average.
  do {
    cosRest = 1.0 - 2.0 * ZqFlatRandom();
    density = 0.5 * (1.0 + cosRest * cosRest);
    r2 = ZqFlatRandom();
  } while (r2 > density);

  // Aberration of the angle from the rest frame into the laboratory.
  const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
  // A photon at right angles in the rest frame (cosRest = 0) comes out with cosTheta = beta, hence
  // sinTheta = 1 / gamma: 0.001 rad for gamma = 1000.
  double cosTheta = (cosRest + beta) / (1.0 + beta * cosRest);
  double sinTheta = 0.0;
  // So close to the axis, rounding can carry the cosine just past 1, and the square root below
  // would then be NaN. The clamped cases keep sinTheta at 0.
  if (cosTheta > 1.0) {
    cosTheta = 1.0;
  } else if (cosTheta < -1.0) {
    cosTheta = -1.0;
  } else {
    sinTheta = std::sqrt(1.0 - cosTheta * cosTheta);
  }
  const double phi = kTwoPi * ZqFlatRandom();
  CLHEP::Hep3Vector photon(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
  photon.rotateUz(direction);
  return photon;
}

CLHEP::Hep3Vector ZqSynchrotronEmission::Polarisation(const CLHEP::Hep3Vector& field,
                                                      const CLHEP::Hep3Vector& photonDirection) {
  CLHEP::Hep3Vector polarisation = field.cross(photonDirection);
  const double length2 = polarisation.mag2();
  // The test avoids 0 / 0 when the two vectors are parallel.
  if (length2 > 0.0) {
    polarisation /= std::sqrt(length2);
  }
  return polarisation;
}

bool ZqSynchrotronEmission::EmitPhoton(ZqParticleChange& change,
                                       const ZqParticleDefinition* gammaDefinition,
                                       const ZqTrack& track, double gamma,
                                       const CLHEP::Hep3Vector& field, double photonEnergy) {
  const ZqDynamicParticle& particle = *track.GetDynamicParticle();
  const double kineticEnergy = particle.GetKineticEnergy();
  const CLHEP::Hep3Vector direction = particle.GetMomentumDirection();

  const CLHEP::Hep3Vector photonDirection = SamplePhotonDirection(gamma, direction);
  auto* photon = new ZqDynamicParticle(gammaDefinition, photonDirection, photonEnergy);
  photon->SetPolarization(Polarisation(field, photonDirection));
  change.SetNumberOfSecondaries(1);
  change.AddSecondary(photon, false);

  change.ProposeLocalEnergyDeposit(0.0);
  // With 5000 MeV of kinetic energy and a 0.1 MeV photon, 4999.9 MeV remain and the emitter goes
  // on.
  const double remaining = kineticEnergy - photonEnergy;
  if (remaining > 0.0) {
    change.ProposeMomentumDirection(direction);
    change.ProposeEnergy(remaining);
    return true;
  }
  change.ProposeEnergy(0.0);
  return false;
}
