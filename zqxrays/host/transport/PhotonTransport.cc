#include "zqxrays/host/transport/PhotonTransport.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/Fluorescence.hh"
#include "zqxrays/host/transport/XrayCrossSections.hh"

#include <CLHEP/Units/PhysicalConstants.h>

#include <cfloat>
#include <cmath>

namespace {

// A unit direction drawn isotropically (two draws).
CLHEP::Hep3Vector Isotropic() {
  // Equal steps in cosine cover equal solid angles, so a uniform cosine gives an isotropic
  // direction.
  const double cosine = 2.0 * ZqFlatRandom() - 1.0;
  const double phi = CLHEP::twopi * ZqFlatRandom();
  const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
  return {sine * std::cos(phi), sine * std::sin(phi), cosine};
}

// The direction turned by the polar angle of `cosine` about the old one, at
// an azimuth drawn uniformly (one draw).
CLHEP::Hep3Vector Scattered(const CLHEP::Hep3Vector& direction, double cosine) {
  const double phi = CLHEP::twopi * ZqFlatRandom();
  // Rounding can push the difference slightly below 0, which would make the root a NaN.
  const double sine = std::sqrt(std::max(0.0, 1.0 - cosine * cosine));
  CLHEP::Hep3Vector turned(sine * std::cos(phi), sine * std::sin(phi), cosine);
  // rotateUz takes the vector from a frame whose z axis is `direction`, which must be a unit
  // vector.
  turned.rotateUz(direction);
  return turned;
}

} // namespace

ZqPhotonTransport::ZqPhotonTransport(ZqVPhysicalVolume* world, const ZqTransportSettings& settings,
                                     ZqDetectorSignals& signals)
    : fSettings(settings), fSignals(signals) {
  fNavigator.SetWorldVolume(world);
}

ZqPhotonTransport::~ZqPhotonTransport() = default;

bool ZqPhotonTransport::Follows(const ZqParticleDefinition* type) const {
  return type == ZqGamma::Definition() && fSettings.xrays;
}

ZqPhotonTransport::Fate ZqPhotonTransport::Transport(const ZqParticleDefinition* /*gamma*/,
                                                     const CLHEP::Hep3Vector& position,
                                                     const CLHEP::Hep3Vector& direction,
                                                     double energy, bool xtr) {
  return FollowXray(position, direction.unit(), energy, xtr);
}

const ZqXrayCrossSections& ZqPhotonTransport::CrossSections(const ZqMaterial* material) {
  // Built on the first photon that meets the material, then reused for this object's life.
  std::unique_ptr<ZqXrayCrossSections>& data = fCrossSections[material];
  if (!data) {
    data = std::make_unique<ZqXrayCrossSections>(*material);
  }
  return *data;
}

const ZqFluorescence& ZqPhotonTransport::FluorescenceOf(int Z) {
  std::unique_ptr<ZqFluorescence>& data = fFluorescence[Z];
  if (!data) {
    data = std::make_unique<ZqFluorescence>(Z);
  }
  return *data;
}

// Returns the total coefficient and hands out two of its parts for the choice of interaction. A
// process that is kOff adds nothing, so the photon passes as if it did not exist; one that is
// kRemoved still counts, since it must be able to end the photon.
double ZqPhotonTransport::Attenuation(const ZqXrayCrossSections& data, double energy, double& photo,
                                      double& compton) const {
  photo = data.Coefficient(ZqXrayCrossSections::kPhoto, energy);
  compton = fSettings.compton == ZqScattering::kOff
                ? 0.0
                : data.Coefficient(ZqXrayCrossSections::kCompton, energy);
  const double rayleigh = fSettings.rayleigh == ZqScattering::kOff
                              ? 0.0
                              : data.Coefficient(ZqXrayCrossSections::kRayleigh, energy);
  return photo + compton + rayleigh;
}

// Energy left in a volume that is not read out is not recorded.
void ZqPhotonTransport::Deposit(const ZqVPhysicalVolume* volume, double energy, bool absorbedXtr) {
  ZqDetectorSignals::Sensitive* layer = fSignals.FindSensitive(volume->GetLogicalVolume());
  if (layer != nullptr) {
    layer->photons += energy;
    layer->xtrAbsorbed += absorbedXtr ? 1 : 0;
  }
}

ZqPhotonTransport::Fate ZqPhotonTransport::FollowXray(CLHEP::Hep3Vector position,
                                                      CLHEP::Hep3Vector direction, double energy,
                                                      bool xtr) {
  const ZqVPhysicalVolume* volume = fNavigator.LocateGlobalPointAndSetup(position, &direction);
  for (long step = 0; volume != nullptr; ++step) {
    if (energy < ZqXrayCrossSections::kMinEnergy || step == kMaxSteps) {
      Deposit(volume, energy, xtr);
      return Fate::kAbsorbed;
    }
    const ZqXrayCrossSections& data = CrossSections(volume->GetLogicalVolume()->GetMaterial());
    double photo = 0.0;
    double compton = 0.0;
    const double mu = Attenuation(data, energy, photo, compton);
    const double free = mu > 0.0 ? -std::log(ZqFlatRandom()) / mu : DBL_MAX;
    double safety = 0.0;
    const double boundary = fNavigator.ComputeStep(position, direction, free, safety);
    if (boundary <= free) {
      position += boundary * direction;
      volume = fNavigator.LocateGlobalPointAndSetup(position, &direction, true);
      continue;
    }
    position += free * direction;
    const double pick = ZqFlatRandom() * mu;
    if (pick < photo) {
      const std::size_t element =
          data.ChooseElement(ZqXrayCrossSections::kPhoto, energy, ZqFlatRandom());
      ZqFluorescence::Emission lines;
      if (fSettings.fluorescence) {
        lines = FluorescenceOf(data.GetZ(element))(energy, ZqThreadEngine());
      }
      Deposit(volume, energy - lines.Total(), xtr);
      for (int i = 0; i < lines.count; ++i) {
        FollowXray(position, Isotropic(), lines.energy[i], false);
      }
      return Fate::kAbsorbed;
    }
    const bool isCompton = pick < photo + compton;
    if ((isCompton ? fSettings.compton : fSettings.rayleigh) == ZqScattering::kRemoved) {
      return isCompton ? Fate::kComptonRemoved : Fate::kRayleighRemoved;
    }
    const auto interaction =
        isCompton ? ZqXrayCrossSections::kCompton : ZqXrayCrossSections::kRayleigh;
    const std::size_t element = data.ChooseElement(interaction, energy, ZqFlatRandom());
    const double cosine = data.SampleCosine(interaction, element, energy);
    if (isCompton) {
      const double scattered = energy / (1.0 + energy / CLHEP::electron_mass_c2 * (1.0 - cosine));
      Deposit(volume, energy - scattered, false);
      energy = scattered;
    }
    direction = Scattered(direction, cosine);
    // Still in the same volume: the navigator's state holds.
  }
  return Fate::kEscaped;
}
