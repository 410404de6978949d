// Stopping powers and ranges of charged particles, tabulated once per particle
// type and material-cuts couple on a logarithmic kinetic-energy grid. Energies
// in MeV, lengths in mm, stopping powers in MeV/mm.
//
// Particles without charge or mass lose nothing: dE/dx 0, range and energy of a
// range DBL_MAX. Ions use the proton's table at the same velocity scaled by
// their charge squared. Muons and hadrons lose energy by collisions only.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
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
  // CSDA range: the integral of dE / (dE/dx) from 0 to the kinetic energy.
  double GetRange(const ZqParticleDefinition* particle, double kineticEnergy,
                  const ZqMaterialCutsCouple* couple);
  // The kinetic energy whose CSDA range is `range` (inverse of GetRange).
  double GetEnergy(const ZqParticleDefinition* particle, double range,
                   const ZqMaterialCutsCouple* couple);

  // Tables built so far, one per particle type and couple (ions share the proton's).
  std::size_t GetNumberOfTables() const { return fTables.size(); }

private:
  ZqLossTableManager() = default;
  const ZqLossTable& TableFor(const ZqParticleDefinition* particle,
                              const ZqMaterialCutsCouple* couple);

  std::map<std::pair<const ZqParticleDefinition*, const ZqMaterialCutsCouple*>,
           std::unique_ptr<ZqLossTable>>
      fTables;
};
