#include "zqxrays/binding/eloss/LossTableManager.hh"

#include "zqxrays/binding/eloss/LossTable.hh"
#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <cfloat>

namespace {

// A particle with no charge or no mass loses no energy by ionisation.
bool LosesEnergy(const char* origin, const ZqParticleDefinition* particle,
                 const ZqMaterialCutsCouple* couple) {
  if (particle == nullptr || couple == nullptr) {
    ZqException(origin, "LossTable01", JustWarning,
                "No particle or no couple given: no energy loss.");
    return false;
  }
  return particle->GetPDGCharge() != 0.0 && particle->GetPDGMass() > 0.0;
}

// The table a particle reads and how: ions read the proton's table at the same
// velocity (kinetic energy times Mp / M), their stopping power scaled by z^2;
// every other particle its own table unscaled.
struct TableUse {
  const ZqParticleDefinition* particle;
  double energyScale;
  double chargeSquared;
};

TableUse TableUseFor(const ZqParticleDefinition* particle) {
  if (particle->GetParticleType() != "nucleus") {
    return {particle, 1.0, 1.0};
  }
  const ZqParticleDefinition* proton = ZqProton::Definition();
  const double charge = particle->GetPDGCharge();
  return {proton, proton->GetPDGMass() / particle->GetPDGMass(), charge * charge};
}

} // namespace

ZqLossTableManager* ZqLossTableManager::Instance() {
  static ZqLossTableManager manager;
  return &manager;
}

ZqLossTableManager::~ZqLossTableManager() = default;

std::size_t ZqLossTableManager::GetNumberOfTables() const {
  const std::lock_guard<std::mutex> lock(fMutex);
  return fTables.size();
}

const ZqLossTable& ZqLossTableManager::SharedTable(const Key& key) {
  const std::lock_guard<std::mutex> lock(fMutex);
  std::unique_ptr<ZqLossTable>& table = fTables[key];
  if (!table) {
    const ZqIonisationParameters parameters(key.second->GetMaterial());
    table = std::make_unique<ZqLossTable>(ZqStoppingPower(key.first, parameters));
  }
  return *table;
}

const ZqLossTable& ZqLossTableManager::TableFor(const ZqParticleDefinition* particle,
                                                const ZqMaterialCutsCouple* couple) {
  // The tables this thread has used; they live as long as the manager, which
  // lives as long as the program.
  thread_local std::map<Key, const ZqLossTable*> used;
  const Key key{particle, couple};
  const auto it = used.find(key);
  if (it != used.end()) {
    return *it->second;
  }
  const ZqLossTable& table = SharedTable(key);
  used.emplace(key, &table);
  return table;
}

double ZqLossTableManager::GetDEDX(const ZqParticleDefinition* particle, double kineticEnergy,
                                   const ZqMaterialCutsCouple* couple) {
  return StoppingPower("ZqLossTableManager::GetDEDX()", &ZqLossTable::GetDEDX, particle,
                       kineticEnergy, couple);
}

double ZqLossTableManager::GetCollisionDEDX(const ZqParticleDefinition* particle,
                                            double kineticEnergy,
                                            const ZqMaterialCutsCouple* couple) {
  return StoppingPower("ZqLossTableManager::GetCollisionDEDX()", &ZqLossTable::GetCollisionDEDX,
                       particle, kineticEnergy, couple);
}

double ZqLossTableManager::StoppingPower(const char* origin,
                                         double (ZqLossTable::*lookup)(double) const,
                                         const ZqParticleDefinition* particle, double kineticEnergy,
                                         const ZqMaterialCutsCouple* couple) {
  if (!LosesEnergy(origin, particle, couple)) {
    return 0.0;
  }
  const TableUse use = TableUseFor(particle);
  return use.chargeSquared *
         (TableFor(use.particle, couple).*lookup)(kineticEnergy * use.energyScale);
}

double ZqLossTableManager::GetCollisionEnergy(const ZqParticleDefinition* particle,
                                              double kineticEnergy,
                                              const ZqMaterialCutsCouple* couple) {
  if (!LosesEnergy("ZqLossTableManager::GetCollisionEnergy()", particle, couple)) {
    return 0.0;
  }
  // The collision share depends on the speed alone: the proton's table at the
  // same speed, its energies scaled back.
  const TableUse use = TableUseFor(particle);
  return TableFor(use.particle, couple).GetCollisionEnergy(kineticEnergy * use.energyScale) /
         use.energyScale;
}

double ZqLossTableManager::GetRange(const ZqParticleDefinition* particle, double kineticEnergy,
                                    const ZqMaterialCutsCouple* couple) {
  if (!LosesEnergy("ZqLossTableManager::GetRange()", particle, couple)) {
    return DBL_MAX;
  }
  // An ion of mass M: R(T) = (M / Mp) Rp(T Mp / M) / z^2.
  const TableUse use = TableUseFor(particle);
  return TableFor(use.particle, couple).GetRange(kineticEnergy * use.energyScale) /
         (use.energyScale * use.chargeSquared);
}

double ZqLossTableManager::GetEnergy(const ZqParticleDefinition* particle, double range,
                                     const ZqMaterialCutsCouple* couple) {
  // Without losses every energy has an infinite range: no finite answer.
  if (!LosesEnergy("ZqLossTableManager::GetEnergy()", particle, couple)) {
    return DBL_MAX;
  }
  const TableUse use = TableUseFor(particle);
  return TableFor(use.particle, couple).GetEnergy(range * use.energyScale * use.chargeSquared) /
         use.energyScale;
}
