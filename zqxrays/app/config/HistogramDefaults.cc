/*
 * Works out the histogram axes of each process in a run. ZqRunHistogramAxes drives it: generic
 * axes first, then the factory entry's own defaults, then the user's settings, which come last so
 * that they win. The other functions supply physical bounds and rounded limits. Energies come in
 * as MeV and leave as eV; times are in ns and lengths in mm.
 */
#include "zqxrays/app/config/HistogramDefaults.hh"

#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/HistogramSettings.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/process/VProcess.hh"

#include <CLHEP/Units/PhysicalConstants.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kElectronVolt = 1.0e-6; // MeV
// Ratio of the bound to the particle's straight crossing of the world.
constexpr double kTransitMargin = 2.0;

const char* const kTimeConstants[] = {"FASTTIMECONSTANT", "SLOWTIMECONSTANT",
                                      "FASTSCINTILLATIONRISETIME", "SLOWSCINTILLATIONRISETIME"};

// v/c of a particle of kinetic energy T and mass m, without forming T (T + 2 m)
// where it would overflow.
double Beta(double kineticEnergy, double mass) {
  // Mass 0 stands for a massless particle or one that was not found, and is given light speed
  // instead of a division by zero.
  if (!(mass > 0.0)) {
    return 1.0;
  }
  const double x = kineticEnergy / mass;
  // With x = T / m, x = 1 gives sqrt(3) / 2 = 0.866. For a huge x the product would overflow,
  // while the ratio has long been 1 in double precision.
  return x > 1.0e100 ? 1.0 : std::sqrt(x * (x + 2.0)) / (x + 1.0);
}

} // namespace

ZqHistogramAxis ZqWideEnergyAxis() {
  return {50, 1.0e-3, 1.0e12, true};
}

ZqHistogramAxes ZqGenericHistogramAxes(const ZqRunConfig& config) {
  ZqHistogramAxes axes;
  axes.energy = ZqWideEnergyAxis();
  axes.angle = {50, 0.0, CLHEP::pi, false};
  axes.time = {50, 0.0, ZqTransitTimeBound(config, 0.0), false};
  return axes;
}

double ZqTransitTimeBound(const ZqRunConfig& config, double tail) {
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  const double mass = particle != nullptr ? particle->GetPDGMass() : 0.0;
  const double speed = Beta(config.gun.kineticEnergy, mass) * CLHEP::c_light; // mm/ns
  const double transit = config.world.size.mag() / speed;
  // A diagonal of 300 mm at light speed takes 1.0007 ns, doubled 2.0014, rounded up to 2.1. An
  // infinite transit stays infinite and is reported when the settings are applied.
  return ZqRoundUp(kTransitMargin * transit + tail);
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
  const ZqHistogramAxis axis{50, low / kElectronVolt, high / kElectronVolt, high > 100.0 * low};
  // Negated so that NaN limits fail too. 2 to 300 eV gives a log axis (300 > 200), 2 to 8 eV a
  // linear one.
  if (!(axis.min > 0.0 && axis.max > axis.min && std::isfinite(axis.max))) {
    return std::nullopt;
  }
  return axis;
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

std::optional<ZqConfigError> ZqRunHistogramAxes(const ZqRunConfig& config, const ZqRunSetup& setup,
                                                const ZqProcessFactory& factory,
                                                std::vector<ZqHistogramAxes>& axes) {
  axes.clear();
  for (std::size_t i = 0; i < config.processes.size(); ++i) {
    const ZqProcessConfig& process = config.processes[i];
    // The configuration must have been parsed with this factory, which refuses unknown types; the
    // set-up's processes are paired with its entries by index.
    const ZqProcessFactoryEntry* entry = factory.Find(process.type);
    ZqHistogramAxes defaults = ZqGenericHistogramAxes(config);
    if (entry->histogramDefaults) {
      entry->histogramDefaults(*setup.GetProcesses()[i], config, defaults);
    }
    if (const auto error = process.histograms.Apply(defaults)) {
      return error;
    }
    axes.push_back(defaults);
  }
  return std::nullopt;
}
