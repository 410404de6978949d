/*
 * Hands out nuclei by charge and mass number. GetIon rejects impossible pairs, returns the light
 * nuclei that have their own singletons, and otherwise looks in the map from Ions(), adding a
 * definition with the mass from NuclearMass when the pair is new. The map owns these definitions;
 * callers get plain pointers that they must not delete.
 */
#include "zqxrays/binding/particles/IonTable.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
using ZqPhysicalConstants::kNeutronMass;
using ZqPhysicalConstants::kProtonMass;
} // namespace

std::map<std::pair<int, int>, std::unique_ptr<ZqParticleDefinition>>& ZqIonTable::Ions() {
  static std::map<std::pair<int, int>, std::unique_ptr<ZqParticleDefinition>> ions;
  return ions;
}

double ZqIonTable::NuclearMass(int Z, int A) {
  // Bethe-Weizsaecker binding energy (MeV): volume, surface, Coulomb, asymmetry
  // and pairing terms; good to a few MeV, i.e. about 1e-4 of the mass.
  const double a = A;
  const int N = A - Z;
  // A must be positive, since it is a divisor here. For Z = 6, A = 12 the terms are 189 - 93.3 -
  // 9.3 - 0, and pairing adds 3.2, about 89.6 MeV in all.
  double binding = 15.75 * a - 17.8 * std::cbrt(a * a) - 0.711 * Z * (Z - 1) / std::cbrt(a) -
                   23.7 * (N - Z) * (N - Z) / a;
  if (Z % 2 == 0 && N % 2 == 0) {
    binding += 11.18 / std::sqrt(a);
  } else if (Z % 2 == 1 && N % 2 == 1) {
    binding -= 11.18 / std::sqrt(a);
  }
  // The clamp keeps the mass from exceeding that of the free nucleons: for Z = 1, A = 1 the
  // formula gives -25.75.
  return Z * kProtonMass + N * kNeutronMass - std::max(binding, 0.0);
}

const ZqParticleDefinition* ZqIonTable::GetIon(int Z, int A) {
  if (Z < 1 || A < Z) {
    ZqException("ZqIonTable::GetIon", "part001", JustWarning,
                "A nucleus needs 1 <= Z <= A; no ion of Z = " + std::to_string(Z) +
                    ", A = " + std::to_string(A) + ".");
    return nullptr;
  }
  if (Z == 1 && A == 1) {
    return ZqProton::Definition();
  }
  if (Z == 1 && A == 2) {
    return ZqDeuteron::Definition();
  }
  if (Z == 1 && A == 3) {
    return ZqTriton::Definition();
  }
  if (Z == 2 && A == 3) {
    return ZqHe3::Definition();
  }
  if (Z == 2 && A == 4) {
    return ZqAlpha::Definition();
  }
  auto& ions = Ions();
  auto it = ions.find({Z, A});
  if (it == ions.end()) {
    const ZqString name = "ion_Z" + std::to_string(Z) + "_A" + std::to_string(A);
    // Z = 6, A = 12 gives 1000060120, the pattern of the alpha's 1000020040.
    const int pdg = 1000000000 + Z * 10000 + A * 10;
    it = ions.emplace(std::make_pair(Z, A), std::make_unique<ZqParticleDefinition>(
                                                name, NuclearMass(Z, A), Z, pdg, "nucleus"))
             .first;
  }
  return it->second.get();
}
