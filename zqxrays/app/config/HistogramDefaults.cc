#include "zqxrays/app/config/HistogramDefaults.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Ratio of the bound to the particle's straight crossing of the world.
constexpr double kTransitMargin = 2.0;

const char* const kTimeConstants[] = {"FASTTIMECONSTANT", "SLOWTIMECONSTANT",
                                      "FASTSCINTILLATIONRISETIME", "SLOWSCINTILLATIONRISETIME"};

} // namespace

ZqHistogramAxis ZqDefaultAxis(double min, double max, bool log) {
  const double decades = log ? std::log10(max / min) : 0.0;
  const int bins =
      log ? static_cast<int>(std::ceil(kLogBinsPerDecade * decades - 1.0e-9)) : kLinearBins;
  return {std::max(bins, 1), min, max, log};
}

ZqHistogramAxis ZqWideEnergyAxis() {
  return ZqDefaultAxis(1.0e-3, 1.0e12, true);
}

ZqHistogramAxes ZqGenericHistogramAxes(const ZqRunConfig& config) {
  ZqHistogramAxes axes;
  axes.energy = ZqWideEnergyAxis();
  axes.angle = ZqDefaultAxis(0.0, ZqPhysicalConstants::kPi, false);
  axes.time = ZqDefaultAxis(0.0, ZqTransitTimeBound(config, 0.0), false);
  return axes;
}

double ZqTransitTimeBound(const ZqRunConfig& config, double tail) {
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  const double mass = particle != nullptr ? particle->GetPDGMass() : 0.0;
  const double speed = ZqBeta(config.gun.kineticEnergy, mass) * ZqPhysicalConstants::kSpeedOfLight;
  const double transit = config.world.size.mag() / speed;
  return ZqRoundUp(kTransitMargin * transit + tail);
}

ZqHistogramAxis ZqEmissionTimeAxis(const ZqRunConfig& config, const ZqGunPath& path,
                                   const std::function<bool(const ZqGunPath::Segment&)>& emits,
                                   double tail) {
  if (const auto window = path.Within(emits)) {
    const auto [min, max] = ZqRoundedRange(window->earliest, window->latest + tail);
    return ZqDefaultAxis(min, max, false);
  }
  return ZqDefaultAxis(0.0, ZqTransitTimeBound(config, tail), false);
}

double ZqLongestTimeConstant(const ZqRunConfig& config) {
  double longest = 0.0;
  for (const ZqMaterialConfig& material : config.materials) {
    for (const char* key : kTimeConstants) {
      const auto it = material.constants.find(key);
      if (it != material.constants.end()) {
        longest = std::max(longest, it->second);
      }
    }
  }
  return longest;
}

std::optional<ZqHistogramAxis> ZqSpectrumAxis(double low, double high) {
  const double min = low / ZqPhysicalConstants::kElectronVolt;
  const double max = high / ZqPhysicalConstants::kElectronVolt;
  if (!(min > 0.0 && max > min && std::isfinite(max))) {
    return std::nullopt;
  }
  return ZqDefaultAxis(min, max, max > std::pow(10.0, kLogAxisDecades) * min);
}

double ZqRoundUp(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) {
    return x;
  }
  // Two digits: k units of 10^e; for e < 0 divided by the exact 10^-e, so
  // that 2.4 comes out as the double nearest to 2.4.
  const double e = std::floor(std::log10(x)) - 1.0;
  const double scale = std::pow(10.0, std::abs(e));
  const auto round = [&](double k) { return e < 0.0 ? k / scale : k * scale; };
  // x = 2.34 gives e = -1, scale 10 and k = 24, hence 2.4. The small factor lifts 2.4 itself to k
  // = 25, hence 2.5.
  const double k = std::ceil((e < 0.0 ? x * scale : x / scale) * (1.0 + 1.0e-9));
  for (const double candidate : {round(k), round(k + 1.0)}) {
    if (candidate > x && std::isfinite(candidate)) {
      return candidate;
    }
  }
  // Where powers of ten are not exact (near the ends of the double range).
  return std::nextafter(x * (1.0 + 1.0e-6), std::numeric_limits<double>::infinity());
}

std::pair<double, double> ZqRoundedRange(double low, double high) {
  // Units of 10^e, the second digit of the width (a width below a millionth
  // of high counts as that much); for e < 0 divided by the exact 10^-e, so
  // that 1.334 comes out as the double nearest to 1.334.
  const double width = std::max(high - low, 1.0e-6 * high);
  const double e = std::floor(std::log10(width)) - 1.0;
  const double scale = std::pow(10.0, std::abs(e));
  const auto units = [&](double x) { return e < 0.0 ? x * scale : x / scale; };
  const auto value = [&](double k) { return e < 0.0 ? k / scale : k * scale; };
  constexpr double kRoom = 1.0e-3; // of a unit
  const double min = low > 0.0 ? std::max(value(std::floor(units(low) - kRoom)), 0.0) : low;
  return {min, value(std::ceil(units(high) + kRoom))};
}

double ZqDecadeBelow(double x) {
  // log10 can round across an integer, so the power is compared with x and moved one decade if
  // needed: 250 gives 100.
  const double decade = std::pow(10.0, std::floor(std::log10(x)));
  return decade <= x ? decade : decade / 10.0;
}

double ZqDecadeAbove(double x) {
  const double decade = std::pow(10.0, std::ceil(std::log10(x)));
  return decade >= x ? decade : decade * 10.0;
}
