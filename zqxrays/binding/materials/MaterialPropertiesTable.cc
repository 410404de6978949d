#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Exception.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"

#include <cmath>
#include <sstream>

namespace {
using ZqPhysicalConstants::kSpeedOfLight;

// Returns false so that CheckPoints can warn and fail in one statement.
bool Refuse(const ZqString& key, const char* code, const ZqString& why) {
  ZqException("ZqMaterialPropertiesTable::AddProperty", code, JustWarning,
              "Property \"" + key + "\" refused: " + why);
  return false;
}

bool CheckPoints(const ZqString& key, const std::vector<double>& energies,
                 const std::vector<double>& values) {
  if (energies.empty()) {
    return Refuse(key, "mat204", "it has no points.");
  }
  // Must come before the loop, which indexes both arrays with the same i.
  if (energies.size() != values.size()) {
    return Refuse(key, "mat206",
                  std::to_string(energies.size()) + " energies but " +
                      std::to_string(values.size()) + " values.");
  }
  for (std::size_t i = 0; i < energies.size(); ++i) {
    if (!std::isfinite(energies[i]) || !std::isfinite(values[i])) {
      return Refuse(key, "mat205", "point " + std::to_string(i) + " is not a finite number.");
    }
    // Equal energies are refused too: 2, 3, 3 fails at point 2.
    if (i > 0 && !(energies[i] > energies[i - 1])) {
      std::ostringstream why;
      why << "energies must increase strictly, but point " << i << " (" << energies[i]
          << " MeV) does not lie above point " << i - 1 << " (" << energies[i - 1] << " MeV).";
      return Refuse(key, "mat205", why.str());
    }
  }
  return true;
}
} // namespace

// Both are defaulted here because the map's unique_ptr needs the complete vector type, which the
// header only declares.
ZqMaterialPropertiesTable::ZqMaterialPropertiesTable() = default;
ZqMaterialPropertiesTable::~ZqMaterialPropertiesTable() = default;

ZqPhysicsOrderedFreeVector*
ZqMaterialPropertiesTable::AddProperty(const ZqString& key, const std::vector<double>& energies,
                                       const std::vector<double>& values) {
  // A refused input leaves a vector already stored under this key untouched.
  if (!CheckPoints(key, energies, values)) {
    return nullptr;
  }
  auto vector = std::make_unique<ZqPhysicsOrderedFreeVector>();
  for (std::size_t i = 0; i < energies.size(); ++i) {
    vector->InsertValues(energies[i], values[i]);
  }
  // Taken before the move empties the unique_ptr. The pointer is valid until the key is replaced
  // or removed.
  ZqPhysicsOrderedFreeVector* result = vector.get();
  fVectors[key] = std::move(vector);
  return result;
}

void ZqMaterialPropertiesTable::AddProperty(const ZqString& key,
                                            ZqPhysicsOrderedFreeVector* vector) {
  // Deletes the vector previously held under this key, so pointers to it become invalid.
  fVectors[key].reset(vector);
}

void ZqMaterialPropertiesTable::RemoveProperty(const ZqString& key) {
  fVectors.erase(key);
}

ZqPhysicsOrderedFreeVector* ZqMaterialPropertiesTable::GetProperty(const ZqString& key) {
  // Uses find because operator[] would insert a null entry for a missing key, which DumpTable
  // would then dereference.
  const auto it = fVectors.find(key);
  if (it != fVectors.end()) {
    return it->second.get();
  }
  return key == "GROUPVEL" ? SetGROUPVEL() : nullptr;
}

void ZqMaterialPropertiesTable::AddConstProperty(const ZqString& key, double value) {
  fConstants[key] = value;
}

void ZqMaterialPropertiesTable::RemoveConstProperty(const ZqString& key) {
  fConstants.erase(key);
}

bool ZqMaterialPropertiesTable::ConstPropertyExists(const ZqString& key) const {
  return fConstants.count(key) > 0;
}

double ZqMaterialPropertiesTable::GetConstProperty(const ZqString& key) const {
  const auto it = fConstants.find(key);
  if (it != fConstants.end()) {
    return it->second;
  }
  // Callers for whom the constant is optional should ask ConstPropertyExists first, since a
  // missing key is reported as fatal.
  ZqException("ZqMaterialPropertiesTable::GetConstProperty()", "mat202", FatalException,
              "Constant Material Property not found: \"" + key + "\".");
  return 0.0;
}

ZqPhysicsOrderedFreeVector* ZqMaterialPropertiesTable::SetGROUPVEL() {
  const auto rindex = fVectors.find("RINDEX");
  if (rindex == fVectors.end() || rindex->second->IsEmpty()) {
    return nullptr;
  }
  const ZqPhysicsOrderedFreeVector& n = *rindex->second;
  const std::size_t size = n.GetVectorLength();
  auto groupVelocity = std::make_unique<ZqPhysicsOrderedFreeVector>();
  for (std::size_t i = 0; i < size; ++i) {
    // dn/dE by central differences inside, one-sided at the ends.
    const std::size_t lo = i > 0 ? i - 1 : 0;
    const std::size_t hi = i + 1 < size ? i + 1 : i;
    double derivative = 0.0;
    // With a single point lo equals hi, and a ready vector may repeat an energy. The slope then
    // stays 0, which gives the phase velocity and avoids a division by zero.
    if (hi > lo && n.Energy(hi) > n.Energy(lo)) {
      derivative = (n[hi] - n[lo]) / (n.Energy(hi) - n.Energy(lo));
    }
    // v_g = c / (n + E dn/dE); where that denominator is not positive
    // (anomalous dispersion) the phase velocity c / n is kept.
    const double groupIndex = n[i] + n.Energy(i) * derivative;
    const double index = groupIndex > 0.0 ? groupIndex : n[i];
    groupVelocity->InsertValues(n.Energy(i), kSpeedOfLight / index);
  }
  ZqPhysicsOrderedFreeVector* result = groupVelocity.get();
  // Replaces an earlier group velocity. Inserting into a std::map leaves the reference n valid.
  fVectors["GROUPVEL"] = std::move(groupVelocity);
  return result;
}
