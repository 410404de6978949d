// What the two synchrotron-radiation processes share: the constants of the
// mean free path and of the critical energy, the lookup of the magnetic field
// at a track, and the emission of one photon with its direction, polarisation
// and the energy left to the emitter.
//
// The photon's polar angle is drawn in the emitter's rest frame from the
// dipole-like density (1 + cos^2) / 2 and boosted along the velocity, so that
// in the laboratory the photons lie within about 1 / gamma of the direction of
// motion. Its polarisation is along B x d: the electric vector of synchrotron
// light lies in the orbit plane, perpendicular to the field.
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

class ZqDynamicParticle;
class ZqParticleChange;
class ZqParticleDefinition;
class ZqPropagatorInField;
class ZqTrack;

class ZqSynchrotronEmission {
public:
  // sqrt(3) m_e / (2.5 alpha c) in mm times internal field units: divided by
  // the perpendicular field it is the mean free path (161.8 mm at 1 tesla).
  static constexpr double kLambdaConst = 0.16182833352832549;
  // 1.5 hbar c^2 / m_e: times gamma^2 and the perpendicular field, the
  // critical energy in MeV.
  static constexpr double kEnergyConst = 1.7365145251986326e-07;
  // Photons are emitted only above this Lorentz factor.
  static constexpr double kMinLorentzFactor = 1000.0;

  // The field vector B (internal units) acting on the track at its position
  // and global time, found through the field manager of the track's volume.
  // False when there is no field manager or no field.
  static bool FieldAtTrack(ZqPropagatorInField* propagator, const ZqTrack& track,
                           CLHEP::Hep3Vector& field);

  // |B x u| for the unit direction u of the particle.
  static double PerpendicularField(const CLHEP::Hep3Vector& field,
                                   const CLHEP::Hep3Vector& direction) {
    return field.cross(direction).mag();
  }

  static double LorentzFactor(const ZqDynamicParticle& particle);

  // Whether the track can radiate where it is: a charged particle with a
  // Lorentz factor above kMinLorentzFactor in a field with a component across
  // its direction. Fills gamma, the field and that perpendicular component.
  static bool CanRadiate(ZqPropagatorInField* propagator, const ZqTrack& track, double& gamma,
                         CLHEP::Hep3Vector& field, double& perpendicularField);

  // Samples the direction of a photon emitted by a particle of Lorentz factor
  // gamma moving along the unit vector `direction`. Draws two numbers per
  // rejection attempt of the rest-frame polar angle, then one for the azimuth.
  static CLHEP::Hep3Vector SamplePhotonDirection(double gamma, const CLHEP::Hep3Vector& direction);

  // Unit B x d, or the zero vector when the field is along the photon.
  static CLHEP::Hep3Vector Polarisation(const CLHEP::Hep3Vector& field,
                                        const CLHEP::Hep3Vector& photonDirection);

  // Adds one photon of the given energy, sampled direction and polarisation as
  // the only secondary of `change`, and proposes what is left to the emitter:
  // its kinetic energy less the photon's along the unchanged direction, no
  // local deposit. Returns false when the photon takes all the kinetic energy;
  // the proposed energy is then 0 and the caller decides the track status.
  static bool EmitPhoton(ZqParticleChange& change, const ZqParticleDefinition* gammaDefinition,
                         const ZqTrack& track, double gamma, const CLHEP::Hep3Vector& field,
                         double photonEnergy);
};
