#include "zqxrays/host/transport/ChamberReadout.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/EngineBits.hh"

#include <CLHEP/Random/RandomEngine.h>

#include <cmath>
#include <random>
#include <stdexcept>

std::optional<ZqChamberReadout::GasDefaults>
ZqChamberReadout::NobleGasDefaults(const ZqMaterial& material) {
  if (material.GetNumberOfElements() != 1) {
    return std::nullopt;
  }
  switch (material.GetElement(0)->GetZasInt()) {
  case 2:
    return GasDefaults{41.3e-6, std::nullopt};
  case 10:
    return GasDefaults{35.4e-6, std::nullopt};
  case 18:
    return GasDefaults{26.4e-6, 0.17};
  case 36:
    return GasDefaults{24.4e-6, std::nullopt};
  case 54:
    return GasDefaults{22.1e-6, 0.17};
  default:
    return std::nullopt;
  }
}

ZqChamberReadout::ZqChamberReadout(const Settings& settings) : fSettings(settings) {
  if (!(settings.w > 0.0) || !std::isfinite(settings.w)) {
    throw std::invalid_argument("w_eV: must be above 0");
  }
  if (!(settings.fano >= 0.0 && settings.fano <= 1.0)) {
    throw std::invalid_argument("fano: must be from 0 to 1");
  }
  if (!(settings.gain > 0.0) || !std::isfinite(settings.gain)) {
    throw std::invalid_argument("gain: must be above 0");
  }
  if (settings.theta && (!(*settings.theta > 0.0) || !std::isfinite(*settings.theta))) {
    throw std::invalid_argument("polya_theta: must be above 0");
  }
  if (!(settings.noise >= 0.0) || !std::isfinite(settings.noise)) {
    throw std::invalid_argument("noise_electrons: must be 0 or more");
  }
}

double ZqChamberReadout::operator()(double deposit, CLHEP::HepRandomEngine& engine) const {
  ZqEngineBits bits(engine);
  const double mean = deposit > 0.0 ? deposit / fSettings.w : 0.0;
  long long pairs = 0;
  if (mean > 0.0 && fSettings.fano >= 1.0) {
    pairs = std::poisson_distribution<long long>(mean)(bits);
  } else if (mean > 0.0) {
    const double p = 1.0 - fSettings.fano;
    const double trials = mean / p;
    const double whole = std::floor(trials);
    const long long n = static_cast<long long>(whole) + (engine.flat() < trials - whole ? 1 : 0);
    pairs = p >= 1.0 ? n : std::binomial_distribution<long long>(n, p)(bits);
  }
  double charge = static_cast<double>(pairs);
  if (pairs > 0 && fSettings.theta) {
    const double shape = 1.0 + *fSettings.theta;
    charge = std::gamma_distribution<double>(pairs * shape, fSettings.gain / shape)(bits);
  } else {
    charge *= fSettings.gain;
  }
  if (fSettings.noise > 0.0) {
    charge += std::normal_distribution<double>(0.0, fSettings.noise)(bits);
  }
  return charge;
}
