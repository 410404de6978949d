#include "zqxrays/host/transport/OpticalTransport.hh"

#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/numerics/Sampling.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/host/RecordedHit.hh"
#include "zqxrays/host/transport/DetectorSignals.hh"
#include "zqxrays/host/transport/FresnelBoundary.hh"
#include "zqxrays/host/transport/GroundSurface.hh"
#include "zqxrays/host/transport/OpticalRayleigh.hh"
#include "zqxrays/host/transport/OpticalSurfaces.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// A property vector with points, or null.
const ZqPhysicsOrderedFreeVector* Property(const ZqMaterial* material, const char* key) {
  ZqMaterialPropertiesTable* table = material->GetMaterialPropertiesTable();
  const ZqPhysicsOrderedFreeVector* vector = table != nullptr ? table->GetProperty(key) : nullptr;
  return vector != nullptr && vector->GetVectorLength() > 0 ? vector : nullptr;
}

// A free path drawn from a mean length (mm; none without a vector).
double FreePath(const ZqPhysicsOrderedFreeVector* length, double energy) {
  return length != nullptr ? -length->Value(energy) * std::log(ZqFlatRandom()) : DBL_MAX;
}

// Relative step of the index's derivative.
constexpr double kDerivativeStep = 1.0e-3;

} // namespace

// The photon on its way.
struct ZqOpticalTransport::State {
  CLHEP::Hep3Vector position;
  CLHEP::Hep3Vector direction;
  CLHEP::Hep3Vector polarization;
  double energy;
  double time;
};

ZqOpticalTransport::ZqOpticalTransport(ZqVPhysicalVolume* world,
                                       const ZqTransportSettings& settings,
                                       const ZqOpticalSurfaces& surfaces,
                                       ZqDetectorSignals& signals)
    : fSettings(settings), fSurfaces(surfaces), fSignals(signals) {
  fNavigator.SetWorldVolume(world);
}

const ZqOpticalTransport::Medium& ZqOpticalTransport::MediumOf(const ZqVPhysicalVolume* volume) {
  const ZqMaterial* material = volume->GetLogicalVolume()->GetMaterial();
  const auto [it, fresh] = fMedia.try_emplace(material);
  if (fresh) {
    it->second = {Property(material, "RINDEX"), Property(material, "ABSLENGTH"),
                  Property(material, "RAYLEIGH"), Property(material, "EFFICIENCY"),
                  Property(material, "REFLECTIVITY")};
  }
  return it->second;
}

double ZqOpticalTransport::Index(const Medium& medium, double energy) const {
  return medium.rindex != nullptr ? medium.rindex->Value(energy) : 1.0;
}

double ZqOpticalTransport::Speed(const Medium& medium, double energy) const {
  if (medium.rindex == nullptr) {
    return ZqPhysicalConstants::kSpeedOfLight;
  }
  // The slope of the index within its table (outside, the end values hold).
  const ZqPhysicsOrderedFreeVector& index = *medium.rindex;
  const double step = kDerivativeStep * energy;
  const double low =
      std::max(index.GetFirstEnergy(), std::min(energy - step, index.GetLastEnergy()));
  const double high =
      std::min(index.GetLastEnergy(), std::max(energy + step, index.GetFirstEnergy()));
  const double slope = high > low ? (index.Value(high) - index.Value(low)) / (high - low) : 0.0;
  return ZqPhysicalConstants::kSpeedOfLight / (medium.rindex->Value(energy) + energy * slope);
}

void ZqOpticalTransport::Reflect(State& photon, const CLHEP::Hep3Vector& normal) {
  photon.direction = ZqFresnelBoundary::Reflect(photon.direction, normal);
  photon.polarization = ZqFresnelBoundary::ReflectPolarization(photon.polarization, normal);
  ++fCounts.reflections;
}

ZqOpticalTransport::Crossing ZqOpticalTransport::Interface(State& photon, const Medium& from,
                                                           const Medium& to,
                                                           const CLHEP::Hep3Vector& normal,
                                                           double sigmaAlpha) {
  CLHEP::HepRandomEngine& engine = ZqThreadEngine();
  const ZqFresnelBoundary fresnel(Index(from, photon.energy), Index(to, photon.energy));
  const ZqGroundSurface ground(sigmaAlpha);
  ZqFresnelBoundary::Outcome out;
  // A facet may send the photon back through the mean surface, which the
  // neighbouring facets would not let it do: such a facet is drawn again.
  for (int tries = 0;; ++tries) {
    const CLHEP::Hep3Vector facet =
        tries < ZqGroundSurface::kMaxTries ? ground(photon.direction, normal, engine) : normal;
    out = fresnel(photon.direction, photon.polarization, facet, engine);
    if ((out.direction.dot(normal) > 0.0) != out.reflected || facet == normal) {
      break;
    }
  }
  photon.direction = out.direction;
  photon.polarization = out.polarization;
  if (out.reflected) {
    ++fCounts.reflections;
    fCounts.totalInternalReflections += out.totalInternal ? 1 : 0;
    return Crossing::kReflected;
  }
  ++fCounts.transmissions;
  return Crossing::kEntered;
}

ZqOpticalTransport::Crossing ZqOpticalTransport::Cross(State& photon, const ZqVPhysicalVolume* from,
                                                       const ZqVPhysicalVolume* to,
                                                       const CLHEP::Hep3Vector& normal) {
  const ZqLogicalVolume* toLogical = to->GetLogicalVolume();
  ZqDetectorSignals::Photodetector* detector = fSignals.FindPhotodetector(toLogical);
  const Medium& ahead = MediumOf(to);
  const auto detect = [&]() {
    const double efficiency =
        ahead.efficiency != nullptr ? ahead.efficiency->Value(photon.energy) : 0.0;
    if (ZqFlatRandom() < efficiency) {
      ++detector->detected;
      return Crossing::kDetected;
    }
    return Crossing::kUndetected;
  };
  if (!fSettings.opticalBoundaries) {
    return detector != nullptr ? detect() : Crossing::kEntered;
  }
  const ZqOpticalSurface* surface = fSurfaces.Find(from->GetLogicalVolume(), toLogical, normal);
  if (surface != nullptr && surface->kind == ZqOpticalSurface::Kind::kMirror) {
    if (ZqFlatRandom() < surface->reflectivity->Value(photon.energy)) {
      Reflect(photon, normal);
      return Crossing::kReflected;
    }
    return Crossing::kAbsorbed;
  }
  const double sigmaAlpha = surface != nullptr ? surface->sigmaAlpha : 0.0;
  if (detector != nullptr) {
    if (ahead.reflectivity != nullptr &&
        ZqFlatRandom() < ahead.reflectivity->Value(photon.energy)) {
      Reflect(photon, normal);
      return Crossing::kReflected;
    }
    if (ahead.rindex != nullptr &&
        Interface(photon, MediumOf(from), ahead, normal, sigmaAlpha) == Crossing::kReflected) {
      return Crossing::kReflected;
    }
    return detect();
  }
  if (ahead.rindex == nullptr) {
    return Crossing::kAbsorbed;
  }
  return Interface(photon, MediumOf(from), ahead, normal, sigmaAlpha);
}

bool ZqOpticalTransport::Transport(const Photon& start, ZqRecordedHit& hit) {
  ++fCounts.photons;
  State photon{start.position, start.direction.unit(), start.polarization, start.energy,
               start.time};
  const ZqVPhysicalVolume* volume =
      fNavigator.LocateGlobalPointAndSetup(photon.position, &photon.direction);
  if (volume == nullptr) {
    ++fCounts.escaped;
    return false;
  }
  const Medium* medium = &MediumOf(volume);
  if (fSettings.opticalBoundaries && medium->rindex == nullptr) {
    ++fCounts.absorbedAtSurface;
    return false;
  }
  double speed = Speed(*medium, photon.energy);
  for (long bounces = 0;;) {
    const double absorption = FreePath(medium->absorption, photon.energy);
    const double scattering = FreePath(medium->rayleigh, photon.energy);
    const double free = std::min(absorption, scattering);
    double safety = 0.0;
    const double boundary = fNavigator.ComputeStep(photon.position, photon.direction, free, safety);
    const bool interacts = boundary > free;
    const double path = interacts ? free : boundary;
    photon.position += path * photon.direction;
    photon.time += path / speed;
    if (interacts && absorption <= scattering) {
      ++fCounts.absorbedInBulk;
      return false;
    }
    if (++bounces > fSettings.maxOpticalBounces) {
      ++fCounts.killedBouncing;
      return false;
    }
    if (interacts) {
      const ZqOpticalRayleigh::Scattered scattered =
          ZqOpticalRayleigh()(photon.polarization, ZqThreadEngine());
      photon.direction = scattered.direction;
      photon.polarization = scattered.polarization;
      ++fCounts.rayleighScatterings;
      continue; // still in the same volume: the navigator's state holds
    }
    const ZqVPhysicalVolume* next =
        fNavigator.LocateGlobalPointAndSetup(photon.position, &photon.direction, true);
    if (next == nullptr) {
      ++fCounts.escaped;
      return false;
    }
    if (next == volume) {
      continue;
    }
    const CLHEP::Hep3Vector normal = fNavigator.GetGlobalExitNormal(photon.position, nullptr);
    switch (Cross(photon, volume, next, normal)) {
    case Crossing::kEntered:
      volume = next;
      medium = &MediumOf(volume);
      speed = Speed(*medium, photon.energy);
      break;
    case Crossing::kReflected: {
      // Back into the volume it came from, which the direction now selects on
      // the surface.
      const ZqVPhysicalVolume* back =
          fNavigator.LocateGlobalPointAndSetup(photon.position, &photon.direction);
      if (back == nullptr) {
        ++fCounts.escaped;
        return false;
      }
      if (back != volume) {
        volume = back;
        medium = &MediumOf(volume);
        speed = Speed(*medium, photon.energy);
      }
      break;
    }
    case Crossing::kAbsorbed:
      ++fCounts.absorbedAtSurface;
      return false;
    case Crossing::kUndetected:
      ++fCounts.undetected;
      return false;
    case Crossing::kDetected:
      ++fCounts.detected;
      hit.position = photon.position;
      hit.time = photon.time;
      hit.energy = photon.energy;
      hit.photodetector = static_cast<int>(fSignals.FindPhotodetector(next->GetLogicalVolume()) -
                                           fSignals.GetPhotodetectors().data());
      return true;
    }
  }
}
