// A small transition-radiation model for ZqVTransitionRadiation, to show the
// model interface at work. At every change of material along the recorded
// passage it emits photons carrying the total energy radiated forward at one
// interface by an ultra-relativistic particle of Lorentz factor gamma,
//   W = (alpha / 3) gamma (w1 - w2)^2 / (w1 + w2),
// with w1, w2 the plasma energies of the two media (no absorption, no
// interference between interfaces). The photons are given one energy, a
// quarter of gamma times the larger plasma energy (near the peak of the
// spectrum), and a Poisson number of mean W over that energy; they leave the
// interface at an angle 1/gamma around the particle's initial direction.
#pragma once

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/transition/VTRModel.hh"

#include <cmath>
#include <vector>

class SimpleTRModel : public ZqVTRModel {
public:
  void ProduceFromSegments(ZqParticleChange& change,
                           const std::vector<const ZqMaterial*>& materials,
                           const std::vector<double>& lengths,
                           const std::vector<CLHEP::Hep3Vector>& /*normals*/,
                           const CLHEP::Hep3Vector& startPosition, const ZqTrack& track) override {
    const ZqDynamicParticle* particle = track.GetDynamicParticle();
    const double gamma = 1.0 + particle->GetKineticEnergy() / particle->GetMass();
    const double charge = particle->GetDefinition()->GetPDGCharge();
    const CLHEP::Hep3Vector direction = particle->GetMomentumDirection();

    std::vector<ZqTrack*> photons;
    double emitted = 0.0;
    double path = lengths.empty() ? 0.0 : lengths[0];
    for (std::size_t i = 1; i < materials.size(); ++i) {
      const double w1 = PlasmaEnergy(*materials[i - 1]);
      const double w2 = PlasmaEnergy(*materials[i]);
      const double radiated = charge * charge * ZqPhysicalConstants::kFineStructure / 3.0 * gamma *
                              (w1 - w2) * (w1 - w2) / (w1 + w2);
      const double energy = 0.25 * gamma * std::max(w1, w2);
      const int count = ZqPoissonDeviate(radiated / energy);
      const CLHEP::Hep3Vector where = startPosition + path * direction;
      for (int n = 0; n < count; ++n) {
        const double theta = 1.0 / gamma;
        const double phi = ZqPhysicalConstants::kTwoPi * ZqFlatRandom();
        CLHEP::Hep3Vector photonDirection(std::sin(theta) * std::cos(phi),
                                          std::sin(theta) * std::sin(phi), std::cos(theta));
        photonDirection.rotateUz(direction);
        photons.push_back(
            new ZqTrack(new ZqDynamicParticle(ZqGamma::Definition(), photonDirection, energy),
                        track.GetGlobalTime(), where));
        emitted += energy;
      }
      path += lengths[i];
    }
    change.SetNumberOfSecondaries(static_cast<int>(photons.size()));
    for (ZqTrack* photon : photons) {
      change.AddSecondary(photon);
    }
    change.ProposeEnergy(change.GetEnergy() - emitted);
  }

  void DescribeModel() const override {
    Zqcout << "SimpleTRModel: at each interface a Poisson number of photons of energy "
              "gamma * max(plasma energy) / 4 carrying the forward TR energy "
              "(alpha / 3) gamma (w1 - w2)^2 / (w1 + w2)."
           << std::endl;
  }

private:
  static double PlasmaEnergy(const ZqMaterial& material) {
    return std::sqrt(ZqPhysicalConstants::kPlasmaCof * material.GetElectronDensity());
  }
};
