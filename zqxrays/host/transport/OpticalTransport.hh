// The host's transport of optical photons after they are recorded where they
// were made: straight flights through the layers, ended by the bulk
// absorption of the material's "ABSLENGTH" (mm, over photon energy) and
// turned by the Rayleigh scattering of its "RAYLEIGH" (mm; ZqOpticalRayleigh),
// and at every boundary what the boundary does:
//  - a surface of the set-up (ZqOpticalSurfaces) on that face: a mirror
//    reflects with its reflectivity and absorbs otherwise; a ground face
//    tilts the normal of the interface to a microfacet's (ZqGroundSurface);
//  - a photodetector layer ahead: its material's "REFLECTIVITY" (when given)
//    reflects the photon first, then, when the material has a "RINDEX", the
//    interface into it; what enters is detected with the probability
//    "EFFICIENCY" and absorbed otherwise;
//  - a material without "RINDEX" ahead absorbs the photon (so does one in
//    which a photon is made: it is opaque);
//  - otherwise the interface of the two indices at the photon's energy
//    reflects or refracts it by Fresnel's equations for its polarisation,
//    with total internal reflection beyond the critical angle
//    (ZqFresnelBoundary).
// With `optical_boundaries` off every boundary lets the photon through
// unchanged (and a photon is detected on entering a photodetector layer, with
// its efficiency), as the straight-line transport of earlier versions did.
// Photons fly at the group velocity c / (n + E dn/dE) of the index. A photon
// is given up after `maxOpticalBounces` reflections, transmissions and
// scatterings. A photon made inside a photodetector layer is not detected by
// it unless it comes back.
//
// Every random number comes from the thread's engine, so a run is reproduced
// by its seed. The transport serves one thread: it has its own navigator.
#pragma once

#include "zqxrays/binding/geometry/Navigator.hh"
#include "zqxrays/host/transport/OpticalTransportCounts.hh"
#include "zqxrays/host/transport/TransportSettings.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <map>

class ZqDetectorSignals;
class ZqLogicalVolume;
class ZqMaterial;
class ZqOpticalSurfaces;
class ZqPhysicsOrderedFreeVector;
class ZqVPhysicalVolume;
struct ZqRecordedHit;

class ZqOpticalTransport {
public:
  // An optical photon at its creation.
  struct Photon {
    CLHEP::Hep3Vector position;     // mm
    CLHEP::Hep3Vector direction;    // unit
    CLHEP::Hep3Vector polarization; // unit, perpendicular to the direction
    double energy = 0.0;            // MeV
    double time = 0.0;              // ns
  };

  // The world, the surfaces and the signals must outlive the transport.
  ZqOpticalTransport(ZqVPhysicalVolume* world, const ZqTransportSettings& settings,
                     const ZqOpticalSurfaces& surfaces, ZqDetectorSignals& signals);

  // Follows one photon to its end, adding to the counts and to the detected
  // photons of the signals. True when it was detected, with `hit` filled
  // (all but its event and parent).
  bool Transport(const Photon& photon, ZqRecordedHit& hit);

  // The counts since the last Clear.
  const ZqOpticalTransportCounts& GetCounts() const { return fCounts; }
  void ClearCounts() { fCounts = {}; }

private:
  // What a material offers the photons (null: it has no such vector).
  struct Medium {
    const ZqPhysicsOrderedFreeVector* rindex = nullptr;
    const ZqPhysicsOrderedFreeVector* absorption = nullptr;
    const ZqPhysicsOrderedFreeVector* rayleigh = nullptr;
    const ZqPhysicsOrderedFreeVector* efficiency = nullptr;
    const ZqPhysicsOrderedFreeVector* reflectivity = nullptr;
  };
  // Where a boundary leaves the photon.
  enum class Crossing { kEntered, kReflected, kAbsorbed, kDetected, kUndetected };
  struct State;

  const Medium& MediumOf(const ZqVPhysicalVolume* volume);
  double Index(const Medium& medium, double energy) const;
  double Speed(const Medium& medium, double energy) const;
  Crossing Cross(State& photon, const ZqVPhysicalVolume* from, const ZqVPhysicalVolume* to,
                 const CLHEP::Hep3Vector& normal);
  Crossing Interface(State& photon, const Medium& from, const Medium& to,
                     const CLHEP::Hep3Vector& normal, double sigmaAlpha);
  void Reflect(State& photon, const CLHEP::Hep3Vector& normal);

  ZqNavigator fNavigator;
  ZqTransportSettings fSettings;
  const ZqOpticalSurfaces& fSurfaces;
  ZqDetectorSignals& fSignals;
  std::map<const ZqMaterial*, Medium> fMedia;
  ZqOpticalTransportCounts fCounts;
};
