#include "zqxrays/app/config/PropertyChecks.hh"

#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <cmath>

namespace {

using ZqPhysicalConstants::kElectronVolt;

using ZqConfigFields::Text;

std::string At(const char* name, std::size_t i) {
  return std::string(name) + "[" + std::to_string(i) + "]";
}

bool Usable(double x) {
  return std::isfinite(x) && std::abs(x) <= ZqRunLimits::kMaxMagnitude;
}

const std::string& UsableText() {
  static const std::string text = "must be a finite number from " +
                                  Text(-ZqRunLimits::kMaxMagnitude) + " to " +
                                  Text(ZqRunLimits::kMaxMagnitude);
  return text;
}

// Photon energies of optical data (eV) within the optical range, deposited
// energies (MeV) above 0 and within the gun's bound.
std::optional<ZqPropertyProblem> CheckEnergy(double energy, const char* abscissa, std::size_t i) {
  const bool photon = std::string(abscissa) == "energies_eV";
  if (!photon) {
    if (!(energy > 0.0 && energy <= ZqRunLimits::kMaxGunEnergy)) {
      return ZqPropertyProblem{At(abscissa, i), "must be above 0 and at most " +
                                                    Text(ZqRunLimits::kMaxGunEnergy) + " MeV"};
    }
    return std::nullopt;
  }
  const double min = ZqRunLimits::kMinOpticalEnergy / kElectronVolt;
  const double max = ZqRunLimits::kMaxOpticalEnergy / kElectronVolt;
  if (!(energy >= min && energy <= max)) {
    return ZqPropertyProblem{At(abscissa, i),
                             "must be from " + Text(min) + " to " + Text(max) + " eV, not " +
                                 Text(energy) +
                                 " eV: an optical photon carries 1.2-12 eV (1000-100 nm); were "
                                 "wavelengths in nm given?"};
  }
  return std::nullopt;
}

} // namespace

const std::map<std::string, const char*>& ZqPropertyVectorKeys() {
  static const std::map<std::string, const char*> keys = {
      {"RINDEX", "energies_eV"},
      {"ABSLENGTH", "energies_eV"},
      {"EFFICIENCY", "energies_eV"},
      {"RAYLEIGH", "energies_eV"},
      {"REFLECTIVITY", "energies_eV"},
      {"FASTCOMPONENT", "energies_eV"},
      {"SLOWCOMPONENT", "energies_eV"},
      {"PROTONSCINTILLATIONYIELD", "energies_MeV"},
      {"DEUTERONSCINTILLATIONYIELD", "energies_MeV"},
      {"TRITONSCINTILLATIONYIELD", "energies_MeV"},
      {"ALPHASCINTILLATIONYIELD", "energies_MeV"},
      {"IONSCINTILLATIONYIELD", "energies_MeV"},
      {"ELECTRONSCINTILLATIONYIELD", "energies_MeV"}};
  return keys;
}

const std::set<std::string>& ZqConstantPropertyKeys() {
  static const std::set<std::string> keys = {
      "SCINTILLATIONYIELD",       "RESOLUTIONSCALE",  "YIELDRATIO",
      "FASTTIMECONSTANT",         "SLOWTIMECONSTANT", "FASTSCINTILLATIONRISETIME",
      "SLOWSCINTILLATIONRISETIME"};
  return keys;
}

std::optional<ZqPropertyProblem> ZqCheckPropertyVector(const std::string& key,
                                                       const std::vector<double>& energies,
                                                       const std::vector<double>& values) {
  const auto known = ZqPropertyVectorKeys().find(key);
  if (known == ZqPropertyVectorKeys().end()) {
    std::string allowed;
    for (const auto& entry : ZqPropertyVectorKeys()) {
      allowed += (allowed.empty() ? "" : ", ") + entry.first;
    }
    return ZqPropertyProblem{"", "unknown property; allowed: " + allowed};
  }
  const char* abscissa = known->second;
  if (energies.empty()) {
    return ZqPropertyProblem{abscissa, "must be a non-empty array of numbers"};
  }
  if (values.size() != energies.size()) {
    return ZqPropertyProblem{"values", "must have as many entries as " + std::string(abscissa) +
                                           " (" + std::to_string(energies.size()) + ")"};
  }
  for (std::size_t i = 0; i < energies.size(); ++i) {
    if (!Usable(energies[i])) {
      return ZqPropertyProblem{At(abscissa, i), UsableText()};
    }
    if (energies[i] <= 0.0 || (i > 0 && energies[i] <= energies[i - 1])) {
      return ZqPropertyProblem{At(abscissa, i),
                               "energies must be positive and strictly increasing"};
    }
    if (auto problem = CheckEnergy(energies[i], abscissa, i)) {
      return problem;
    }
  }
  // An index is positive and has two points at least (the Cerenkov tables
  // integrate over its range), an absorption or scattering length (mm) is
  // positive, an efficiency or a reflectivity is from 0 to 1, and a spectrum
  // or a yield is never negative.
  if (key == "RINDEX" && values.size() < 2) {
    return ZqPropertyProblem{"values", "RINDEX needs 2 points at least (for a constant index "
                                       "give the same value at two energies)"};
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const double value = values[i];
    if (!Usable(value)) {
      return ZqPropertyProblem{At("values", i), UsableText()};
    }
    if (key == "RINDEX" && !(value > 0.0)) {
      return ZqPropertyProblem{At("values", i), "must be greater than 0"};
    }
    if (key == "ABSLENGTH" && !(value > 0.0)) {
      return ZqPropertyProblem{At("values", i), "absorption lengths (mm) must be greater than 0"};
    }
    if (key == "RAYLEIGH" && !(value > 0.0)) {
      return ZqPropertyProblem{At("values", i), "scattering lengths (mm) must be greater than 0"};
    }
    if (key == "EFFICIENCY" && !(value >= 0.0 && value <= 1.0)) {
      return ZqPropertyProblem{At("values", i), "efficiencies must be from 0 to 1"};
    }
    if (key == "REFLECTIVITY" && !(value >= 0.0 && value <= 1.0)) {
      return ZqPropertyProblem{At("values", i), "reflectivities must be from 0 to 1"};
    }
    if (!(value >= 0.0)) {
      return ZqPropertyProblem{At("values", i), "must be 0 or more"};
    }
  }
  return std::nullopt;
}

std::optional<ZqPropertyProblem> ZqCheckConstantProperty(const std::string& key, double value) {
  if (ZqConstantPropertyKeys().count(key) == 0) {
    std::string allowed;
    for (const std::string& name : ZqConstantPropertyKeys()) {
      allowed += (allowed.empty() ? "" : ", ") + name;
    }
    return ZqPropertyProblem{"", "unknown key; allowed: " + allowed};
  }
  if (!Usable(value)) {
    return ZqPropertyProblem{"", UsableText()};
  }
  if (value < 0.0) {
    return ZqPropertyProblem{"", "must be 0 or more"};
  }
  return std::nullopt;
}

double ZqFastYieldShareSetting(const std::optional<double>& configured) {
  if (!configured) {
    return 1.0;
  }
  return *configured == 1.0 ? std::nextafter(1.0, 2.0) : *configured;
}
