// The host's own transport of the photons that the processes make: straight
// lines through the geometry, with a navigator of its own (the tracking
// navigator keeps the state of the particle that made the photon).
//
// X-ray photons (gammas) are attenuated by photo-absorption and, as the
// settings say, Compton and Rayleigh scattering (ZqXrayCrossSections). A
// photo-absorbed photon deposits its energy where it stops, less the K line
// that escapes when fluorescence is on (that photon starts isotropically at
// the same point and is followed in turn); a Compton scattering deposits the
// recoil electron's energy where it happens. Deposits count only in sensitive
// layers.
//
// Optical photons have a transport of their own (ZqOpticalTransport).
//
// Every random number comes from ZqFlatRandom, so a run stays reproducible by
// its seed.
#pragma once

#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/host/transport/TransportSettings.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <map>
#include <memory>

class ZqDetectorSignals;
class ZqFluorescence;
class ZqMaterial;
class ZqParticleDefinition;
class ZqVPhysicalVolume;
class ZqXrayCrossSections;

class ZqPhotonTransport {
public:
  // What became of a photon.
  enum class Fate {
    kAbsorbed,        // photo-absorbed
    kComptonRemoved,  // ended by a Compton scattering counted as removal
    kRayleighRemoved, // ended by a Rayleigh scattering counted as removal
    kEscaped          // left the world
  };

  static constexpr long kMaxSteps = 1000000; // steps of one photon before it is given up (absorbed)

  ZqPhotonTransport(ZqVPhysicalVolume* world, const ZqTransportSettings& settings,
                    ZqDetectorSignals& signals);
  ~ZqPhotonTransport();
  ZqPhotonTransport(const ZqPhotonTransport&) = delete;
  ZqPhotonTransport& operator=(const ZqPhotonTransport&) = delete;

  // Whether photons of this type are followed with these settings.
  bool Follows(const ZqParticleDefinition* type) const;
  // Follows one gamma from its creation: position (mm), unit direction,
  // energy (MeV). `xtr` marks a photon of an XTR process, counted when it is
  // absorbed in a sensitive layer.
  Fate Transport(const ZqParticleDefinition* type, const CLHEP::Hep3Vector& position,
                 const CLHEP::Hep3Vector& direction, double energy, bool xtr);

private:
  Fate FollowXray(CLHEP::Hep3Vector position, CLHEP::Hep3Vector direction, double energy, bool xtr);
  const ZqXrayCrossSections& CrossSections(const ZqMaterial* material);
  const ZqFluorescence& FluorescenceOf(int Z);
  // Attenuation (1/mm) counted with the settings.
  double Attenuation(const ZqXrayCrossSections& data, double energy, double& photo,
                     double& compton) const;
  void Deposit(const ZqVPhysicalVolume* volume, double energy, bool absorbedXtr);

  ZqNavigator fNavigator;
  ZqTransportSettings fSettings;
  ZqDetectorSignals& fSignals;
  std::map<const ZqMaterial*, std::unique_ptr<ZqXrayCrossSections>> fCrossSections;
  std::map<int, std::unique_ptr<ZqFluorescence>> fFluorescence; // by atomic number
};
