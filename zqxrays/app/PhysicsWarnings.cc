#include "zqxrays/app/PhysicsWarnings.hh"

#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/transport/XrayCrossSections.hh"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

namespace {

std::string Format(const char* format, double a, double b = 0.0, double c = 0.0, double d = 0.0) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// A material the gun's straight path crosses, with the length (mm) it takes
// there and the volumes it lies in.
struct PathInMaterial {
  double length = 0.0;
  std::string volumes;
};

// Where the gun's straight line, from its position to the world's boundary,
// runs through each material: the layers, stacked along z, and the world
// around them.
std::map<const ZqMaterial*, PathInMaterial>
GunPath(const ZqRunConfig& config, const std::map<std::string, const ZqMaterial*>& layers,
        const ZqMaterial* world) {
  const CLHEP::Hep3Vector& p = config.gun.position;
  const CLHEP::Hep3Vector u = config.gun.direction.unit();
  const CLHEP::Hep3Vector half = 0.5 * config.world.size;
  double exit = DBL_MAX;
  for (int axis = 0; axis < 3; ++axis) {
    if (u[axis] != 0.0) {
      exit = std::min(exit, ((u[axis] > 0.0 ? half[axis] : -half[axis]) - p[axis]) / u[axis]);
    }
  }
  double total = 0.0;
  for (const ZqLayerConfig& layer : config.layers) {
    total += layer.thickness;
  }
  std::map<const ZqMaterial*, PathInMaterial> path;
  double inLayers = 0.0;
  double z0 = config.world.firstLayerZ.value_or(-0.5 * total);
  for (const ZqLayerConfig& layer : config.layers) {
    const double z1 = z0 + layer.thickness;
    double from = 0.0;
    double to = exit;
    if (u.z() != 0.0) {
      from = std::max(0.0, std::min((z0 - p.z()) / u.z(), (z1 - p.z()) / u.z()));
      to = std::min(exit, std::max((z0 - p.z()) / u.z(), (z1 - p.z()) / u.z()));
    } else if (!(p.z() >= z0 && p.z() < z1)) {
      to = 0.0;
    }
    if (to > from) {
      PathInMaterial& entry = path[layers.at(layer.name)];
      entry.length += to - from;
      entry.volumes += (entry.volumes.empty() ? "layer \"" : ", \"") + layer.name + "\"";
      inLayers += to - from;
    }
    z0 = z1;
  }
  if (exit - inLayers > 0.0) {
    PathInMaterial& entry = path[world];
    entry.length += exit - inLayers;
    entry.volumes += entry.volumes.empty() ? "the world" : " and the world";
  }
  return path;
}

void WarnOfShowers(const ZqRunConfig& config,
                   const std::map<std::string, const ZqMaterial*>& layers, const ZqMaterial* world,
                   std::vector<ZqConfigError>& warnings) {
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  if (particle != ZqElectron::Definition() && particle != ZqPositron::Definition() &&
      particle != ZqGamma::Definition()) {
    return;
  }
  const double energy = config.gun.kineticEnergy;
  for (const auto& [materialPointer, path] : GunPath(config, layers, world)) {
    const ZqMaterial& material = *materialPointer;
    const double radiationLength = ZqIonisationParameters(&material).GetRadiationLength();
    const double critical = ZqCriticalEnergy(material);
    const double lengths = path.length / radiationLength;
    if (energy > critical && lengths > kZqShowerRadiationLengths) {
      warnings.push_back(
          {"gun", "showers are not simulated: the gun's " + Format("%g MeV ", energy) +
                      particle->GetParticleName() +
                      Format(" crosses %.2g radiation lengths (X0 = %.3g mm) of \"", lengths,
                             radiationLength) +
                      material.GetName() + "\" (" + path.volumes +
                      Format(") above its critical energy of %.3g MeV: bremsstrahlung and pair "
                             "production are not followed, so the energy they carry leaves the "
                             "set-up and only the ionisation of the primary is deposited",
                             critical)});
    }
  }
}

void WarnOfHardPhotons(const ZqRunConfig& config, const ZqProcessFactory& factory,
                       std::vector<ZqConfigError>& warnings) {
  if (!config.transport.xrays) {
    return;
  }
  const double limit = ZqXrayCrossSections::kMaxEnergy;
  const std::string consequence =
      Format(" above %g keV, where the X-ray transport's cross sections end: such photons cross "
             "every layer without interacting (no pair production)",
             limit * 1e3);
  if (ZqGunParticle(config.gun) == ZqGamma::Definition() && config.gun.kineticEnergy > limit) {
    warnings.push_back(
        {"gun", Format("the gun's gammas of %g MeV lie", config.gun.kineticEnergy) + consequence});
  }
  for (const ZqProcessConfig& process : config.processes) {
    const ZqProcessPlug* entry = factory.Find(process.type);
    const double hardest =
        entry != nullptr && entry->hardestPhotons ? entry->hardestPhotons(config) : 0.0;
    if (hardest > limit) {
      warnings.push_back(
          {process.field,
           Format("one in a million of its photons lies above %.3g MeV, and more", hardest) +
               consequence});
    }
  }
}

void WarnOfStepDependentYields(const ZqRunConfig& config, std::vector<ZqConfigError>& warnings) {
  for (const ZqProcessConfig& process : config.processes) {
    if (process.type == "Scintillation" && process.settings.value("by_particle_type", false) &&
        process.settings.value("yield_table", "deposit") == "deposit") {
      warnings.push_back(
          {process.field,
           "the yields by particle type are read at each step's deposit, so the light depends on "
           "the step size (the layering and the stepping limits); \"yield_table\": \"stopping\" "
           "reads them as the light of a particle stopping from its kinetic energy, which does "
           "not"});
    }
  }
}

} // namespace

double ZqCriticalEnergy(const ZqMaterial& material) {
  const ZqStoppingPower electron(ZqElectron::Definition(), ZqIonisationParameters(&material));
  // The radiative share rises with the energy: bisection in ln T.
  double low = std::log(1.0e-3);
  double high = std::log(1.0e6);
  for (int i = 0; i < 60; ++i) {
    const double middle = 0.5 * (low + high);
    const double T = std::exp(middle);
    (electron.RadiativeDEDX(T) < electron.CollisionDEDX(T) ? low : high) = middle;
  }
  return std::exp(0.5 * (low + high));
}

std::vector<ZqConfigError> ZqPhysicsWarnings(const ZqRunConfig& config,
                                             const ZqProcessFactory& factory,
                                             const std::map<std::string, const ZqMaterial*>& layers,
                                             const ZqMaterial* world) {
  std::vector<ZqConfigError> warnings;
  WarnOfShowers(config, layers, world, warnings);
  WarnOfHardPhotons(config, factory, warnings);
  WarnOfStepDependentYields(config, warnings);
  return warnings;
}
