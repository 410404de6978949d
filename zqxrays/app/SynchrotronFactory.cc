// Synchrotron radiation in the world's magnetic field: the process with the
// Chebyshev-fitted spectrum, and the one with the tabulated spectrum, its
// kinetic-energy cut and its own print level.
#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/synchrotron/SynchrotronEmission.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include <cmath>

namespace {
// The critical energy of the emitter when it made the photon, from its speed at
// the step's start and the run's uniform field across its direction.
double CriticalEnergy(const ZqRecordedSecondary& photon, const ZqRunConfig& config) {
  const double beta = photon.parentPreStepBeta;
  const double gamma2 = 1.0 / ((1.0 - beta) * (1.0 + beta));
  const double perpendicularField =
      ZqSynchrotronEmission::PerpendicularField(config.magneticField, photon.parentStepDirection);
  return ZqSynchrotronEmission::kEnergyConst * gamma2 * perpendicularField;
}

void AddCriticalEnergyScale(ZqProcessFactoryEntry& entry) {
  entry.energyScale = CriticalEnergy;
  entry.energyScaleName = "critical energy";
}
} // namespace

void ZqRegisterSynchrotronFactory(ZqProcessFactory& factory) {
  ZqProcessFactoryEntry inField;
  AddCriticalEnergyScale(inField);
  inField.build = [](const std::string& name, const nlohmann::json&, const ZqProcessContext&,
                     std::string&) -> std::unique_ptr<ZqVProcess> {
    return std::make_unique<ZqSynchrotronRadiation>(name, fElectromagnetic);
  };
  factory.Register("SynchrotronRadiation", std::move(inField));

  ZqProcessFactoryEntry inMatter;
  AddCriticalEnergyScale(inMatter);
  inMatter.settings = {{"min_kinetic_energy_MeV", ZqSettingKind::Number},
                       {"print_level", ZqSettingKind::Integer}};
  inMatter.build = [](const std::string& name, const nlohmann::json& settings,
                      const ZqProcessContext&, std::string& error) -> std::unique_ptr<ZqVProcess> {
    auto process = std::make_unique<ZqSynchrotronRadiationInMat>(name, fElectromagnetic);
    const double minEnergy = settings.value("min_kinetic_energy_MeV", 0.01);
    if (!(minEnergy >= 0.0)) {
      error = "min_kinetic_energy_MeV: must be 0 or more";
      return nullptr;
    }
    process->SetMinKineticEnergy(minEnergy);
    process->SetPrintLevel(settings.value("print_level", 0));
    return process;
  };
  factory.Register("SynchrotronRadiationInMat", std::move(inMatter));
}
