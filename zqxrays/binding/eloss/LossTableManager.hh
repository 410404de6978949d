// Stopping powers and ranges of charged particles, tabulated once per particle
// type and material-cuts couple on a logarithmic kinetic-energy grid. Energies
// in MeV, lengths in mm, stopping powers in MeV/mm.
//
// Particles without charge or mass lose nothing: dE/dx 0, range and energy of a
// range DBL_MAX. Ions use the proton's table at the same velocity scaled by
// their charge squared. Muons and hadrons lose energy by collisions only.
//
// Threads: one manager serves every thread. A table is built on its first
// request from any thread, under a lock, and never changes afterwards; each
// thread remembers the tables it has used, so later lookups take no lock.
// Materials and couples must not change once tables of them exist.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

class ZqMaterialCutsCouple;
class ZqParticleDefinition;
class ZqLossTable;

class ZqLossTableManager {
public:
  static ZqLossTableManager* Instance();
  ~ZqLossTableManager();

  // Total stopping power -dE/dx (collision plus, for e-/e+, radiative).
  double GetDEDX(const ZqParticleDefinition* particle, double kineticEnergy,
                 const ZqMaterialCutsCouple* couple);
  // The collision part of it, the energy given to the medium's electrons.
  double GetCollisionDEDX(const ZqParticleDefinition* particle, double kineticEnergy,
                          const ZqMaterialCutsCouple* couple);
  // The energy given to collisions while slowing down from the kinetic energy
  // to rest, the integral of the collision share of the stopping power over
  // the energy (the kinetic energy itself for particles without radiative
  // losses; 0 for those that lose nothing). The collision part of a loss from
  // T1 to T2 is GetCollisionEnergy(T1) - GetCollisionEnergy(T2).
  double GetCollisionEnergy(const ZqParticleDefinition* particle, double kineticEnergy,
                            const ZqMaterialCutsCouple* couple);
  // CSDA range: the integral of dE / (dE/dx) from 0 to the kinetic energy.
  double GetRange(const ZqParticleDefinition* particle, double kineticEnergy,
                  const ZqMaterialCutsCouple* couple);
  // The kinetic energy whose CSDA range is `range` (inverse of GetRange).
  double GetEnergy(const ZqParticleDefinition* particle, double range,
                   const ZqMaterialCutsCouple* couple);

  // Tables built so far, one per particle type and couple (ions share the proton's).
  std::size_t GetNumberOfTables() const;

private:
  using Key = std::pair<const ZqParticleDefinition*, const ZqMaterialCutsCouple*>;

  ZqLossTableManager() = default;
  const ZqLossTable& TableFor(const ZqParticleDefinition* particle,
                              const ZqMaterialCutsCouple* couple);
  // The table from the shared map, built there if missing (under the lock).
  const ZqLossTable& SharedTable(const Key& key);
  // A stopping power of the particle's table by `lookup`, scaled for an ion.
  double StoppingPower(const char* origin, double (ZqLossTable::*lookup)(double) const,
                       const ZqParticleDefinition* particle, double kineticEnergy,
                       const ZqMaterialCutsCouple* couple);

  mutable std::mutex fMutex; // guards fTables
  std::map<Key, std::unique_ptr<ZqLossTable>> fTables;
};
