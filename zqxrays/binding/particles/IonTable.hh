// Generic nuclei of any Z and A, of particle type "nucleus". The light nuclei
// with their own singletons (proton, deuteron, triton, He3, alpha) are returned
// as those, so identity comparisons keep working. Thread-safe: an ion is made
// once, on its first request from any thread, and never changes.
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <map>
#include <memory>
#include <utility>

class ZqParticleDefinition;

class ZqIonTable {
public:
  // Bare nucleus of charge Z and mass number A; null (with a warning) unless 1 <= Z <= A.
  static const ZqParticleDefinition* GetIon(int Z, int A);
  // Nuclear mass in MeV: free nucleons minus the semi-empirical binding energy.
  static double NuclearMass(int Z, int A);

private:
  static std::map<std::pair<int, int>, std::unique_ptr<ZqParticleDefinition>>& Ions();
};
