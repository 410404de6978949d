#include "zqxrays/app/config/GunPath.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/config/SetUpView.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Points per segment at which the slowest energy is taken: each stretch
// between two is timed at the speed of its end, the slower one.
constexpr int kPointsPerSegment = 32;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

} // namespace

double ZqBeta(double kineticEnergy, double mass) {
  if (!(mass > 0.0)) {
    return 1.0;
  }
  const double x = kineticEnergy / mass;
  return x > 1.0e100 ? 1.0 : std::sqrt(x * (x + 2.0)) / (x + 1.0);
}

ZqGunPath::ZqGunPath(const ZqRunConfig& config, const ZqSetUpView& setup) {
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  if (particle == nullptr) {
    return;
  }
  fMass = particle->GetPDGMass();
  const double gunEnergy = config.gun.kineticEnergy;
  fGunBeta = ZqBeta(gunEnergy, fMass);
  if (particle->GetPDGCharge() == 0.0 || !(fMass > 0.0) || config.magneticField.mag2() > 0.0) {
    return;
  }
  const CLHEP::Hep3Vector& p = config.gun.position;
  const CLHEP::Hep3Vector& d = config.gun.direction;
  const CLHEP::Hep3Vector half = 0.5 * config.world.size;
  double exit = kInfinity;
  for (int axis = 0; axis < 3; ++axis) {
    if (d[axis] != 0.0) {
      exit = std::min(exit, ((d[axis] > 0.0 ? half[axis] : -half[axis]) - p[axis]) / d[axis]);
    }
  }
  // The layers' planes, where the path changes volume.
  double total = 0.0;
  for (const ZqLayerConfig& layer : config.layers) {
    total += layer.thickness;
  }
  const double firstZ = config.world.firstLayerZ.value_or(-0.5 * total);
  std::vector<double> planes = {firstZ};
  for (const ZqLayerConfig& layer : config.layers) {
    planes.push_back(planes.back() + layer.thickness);
  }
  std::vector<double> cuts = {0.0, exit};
  for (const double z : planes) {
    const double s = d.z() != 0.0 ? (z - p.z()) / d.z() : -1.0;
    if (s > 0.0 && s < exit) {
      cuts.push_back(s);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  ZqLossTableManager& losses = *ZqLossTableManager::Instance();
  const ZqLogicalVolume* world = setup.GetWorldVolume().GetLogicalVolume();
  double energy = gunEnergy; // of the tables, without the margin
  double time = 0.0;
  fPoints.push_back({0.0, 0.0, gunEnergy});
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double start = cuts[i];
    const double end = cuts[i + 1];
    const double z = p.z() + 0.5 * (start + end) * d.z();
    const auto upper = std::upper_bound(planes.begin(), planes.end(), z);
    const bool inLayer = upper != planes.begin() && upper != planes.end();
    const std::size_t index = inLayer ? static_cast<std::size_t>(upper - planes.begin()) - 1 : 0;
    const std::string layer = inLayer ? config.layers[index].name : "";
    const ZqLogicalVolume* volume = inLayer ? setup.GetLayerVolume(layer) : world;
    fSegments.push_back(
        {layer, inLayer ? config.layers[index].material : config.world.material, start, end});
    const double range = losses.GetRange(particle, energy, volume->GetMaterialCutsCouple());
    for (int k = 1; k <= kPointsPerSegment; ++k) {
      const double s = k < kPointsPerSegment ? start + (end - start) * k / kPointsPerSegment : end;
      const double left = range - (s - start);
      const double tables =
          left > 0.0 ? losses.GetEnergy(particle, left, volume->GetMaterialCutsCouple()) : 0.0;
      const double slowest = gunEnergy - kLossMargin * (gunEnergy - tables);
      if (!(slowest > 0.0)) {
        fPoints.push_back({s, kInfinity, 0.0}); // it may stop here
        fKnown = true;
        return;
      }
      time += (s - fPoints.back().s) / SpeedOf(slowest);
      fPoints.push_back({s, time, slowest});
      energy = tables;
    }
  }
  fKnown = true;
}

double ZqGunPath::SpeedOf(double kineticEnergy) const {
  return ZqBeta(kineticEnergy, fMass) * ZqPhysicalConstants::kSpeedOfLight;
}

std::optional<ZqGunPath::Window>
ZqGunPath::Within(const std::function<bool(const Segment&)>& emits) const {
  const auto first = std::find_if(fSegments.begin(), fSegments.end(), emits);
  const auto last = std::find_if(fSegments.rbegin(), fSegments.rend(), emits);
  if (first == fSegments.end()) {
    return std::nullopt;
  }
  return Between(first->start, last->end);
}

std::optional<ZqGunPath::Window> ZqGunPath::Between(double from, double to) const {
  if (!fKnown) {
    return std::nullopt;
  }
  const auto leaving = std::find_if(fPoints.begin(), fPoints.end(),
                                    [to](const Point& point) { return point.s >= to; });
  if (leaving == fPoints.end() || !std::isfinite(leaving->time)) {
    return std::nullopt;
  }
  return Window{from / (fGunBeta * ZqPhysicalConstants::kSpeedOfLight), leaving->time,
                ZqBeta(leaving->kineticEnergy, fMass), 1.0 + leaving->kineticEnergy / fMass};
}
