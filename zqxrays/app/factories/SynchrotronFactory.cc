// Synchrotron radiation in the world's magnetic field: the process with the
// Chebyshev-fitted spectrum, and the one with the tabulated spectrum, its
// kinetic-energy cut and its own print level.
#include "zqxrays/app/config/GunConfig.hh"
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/host/RecordedSecondary.hh"
#include "zqxrays/synchrotron/SynchrotronEmission.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include <algorithm>
#include <cmath>

namespace {
// The critical energy of the emitter when it made the photon, from its energy at
// the step's start and the run's uniform field across its direction. The
// Lorentz factor comes from energy and mass, as the processes take it: from the
// speed, 1 - beta has no digits left at high energies.
double CriticalEnergy(const ZqRecordedSecondary& photon, const ZqRunConfig& config) {
  const double gamma = (photon.parentPreStepKineticEnergy + photon.parentMass) / photon.parentMass;
  const double gamma2 = gamma * gamma;
  const double perpendicularField =
      ZqSynchrotronEmission::PerpendicularField(config.magneticField, photon.parentStepDirection);
  return ZqSynchrotronEmission::kEnergyConst * gamma2 * perpendicularField;
}

// Share of the photons below the lowest default edge of the spectra.
constexpr double kLowTail = 1.0e-9;

// The smallest angle of the angle axis (rad): its cosine rounds to 1, so that
// smaller angles, 0 included, are counted among the angles of 1e-8 to 2e-8 rad
// (the angle between two unit vectors is resolved to about 1.5e-8 rad through
// its cosine anyway) and never as underflow.
constexpr double kSmallestAngle = 1.0e-8;

// The spectra of both processes lie between the quantiles of the universal
// spectrum: E / Ec from the kLowTail quantile (the count below E grows like
// E^(1/3), so that tail spans many decades) to the largest value the inverse
// fit gives, rounded out to decades. The energies in eV take the critical
// energies of the gun's particle in the field across its direction, from the
// lowest Lorentz factor that still radiates to the gun's own. The angles to
// the step's chord reach from 0 to pi (the rest frame's backward photons), and
// most of them lie within the chord's bend and a few 1/gamma: log-spaced.
void SetSpectrumAxes(const ZqVProcess&, const ZqRunConfig& config, const ZqGunPath&,
                     ZqHistogramAxes& axes) {
  const double xiLow = ZqDecadeBelow(ZqSynchrotronRadiation::InvSynFracInt(kLowTail));
  const double xiHigh = ZqDecadeAbove(ZqSynchrotronRadiation::InvSynFracInt(1.0));
  axes.energyScaled = ZqDefaultAxis(xiLow, xiHigh, true);
  axes.angle = ZqDefaultAxis(kSmallestAngle, ZqPhysicalConstants::kPi, true);
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  double field =
      ZqSynchrotronEmission::PerpendicularField(config.magneticField, config.gun.direction);
  field = field > 0.0 ? field : config.magneticField.mag();
  if (particle == nullptr || !(particle->GetPDGMass() > 0.0)) {
    return;
  }
  const double gammaLow = ZqSynchrotronEmission::kMinLorentzFactor;
  const double gammaHigh =
      std::max(1.0 + config.gun.kineticEnergy / particle->GetPDGMass(), gammaLow);
  const double unit = ZqSynchrotronEmission::kEnergyConst * field;
  if (const auto axis = ZqSpectrumAxis(xiLow * unit * gammaLow * gammaLow,
                                       xiHigh * unit * gammaHigh * gammaHigh)) {
    axes.energy = ZqDefaultAxis(ZqDecadeBelow(axis->min), ZqDecadeAbove(axis->max), true);
  }
}

// The photon energy above which one in a million photons of the gun's
// particle lies, at its initial energy in the field across its direction.
double HardestPhotons(const ZqRunConfig& config) {
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  if (particle == nullptr || !(particle->GetPDGMass() > 0.0) || particle->GetPDGCharge() == 0.0) {
    return 0.0;
  }
  const double gamma = 1.0 + config.gun.kineticEnergy / particle->GetPDGMass();
  if (gamma < ZqSynchrotronEmission::kMinLorentzFactor) {
    return 0.0;
  }
  const double field =
      ZqSynchrotronEmission::PerpendicularField(config.magneticField, config.gun.direction);
  return ZqSynchrotronRadiation::InvSynFracInt(1.0 - 1.0e-6) * ZqSynchrotronEmission::kEnergyConst *
         gamma * gamma * field;
}

void AddCriticalEnergyScale(ZqProcessPlug& entry) {
  entry.energyScale = CriticalEnergy;
  entry.energyScaleName = "critical energy";
  entry.histogramDefaults = SetSpectrumAxes;
  entry.hardestPhotons = HardestPhotons;
}
} // namespace

void ZqRegisterSynchrotronFactory(ZqProcessFactory& factory) {
  ZqProcessPlug inField;
  AddCriticalEnergyScale(inField);
  inField.build = [](const std::string& name, const nlohmann::json&,
                     const ZqProcessContext&) -> std::unique_ptr<ZqVProcess> {
    return std::make_unique<ZqSynchrotronRadiation>(name, fElectromagnetic);
  };
  factory.Register("SynchrotronRadiation", std::move(inField));

  ZqProcessPlug inMatter;
  AddCriticalEnergyScale(inMatter);
  inMatter.kind.settings = {{"min_kinetic_energy_MeV", ZqSettingKind::Number},
                            {"print_level", ZqSettingKind::Integer}};
  inMatter.build = [](const std::string& name, const nlohmann::json& settings,
                      const ZqProcessContext&) -> std::unique_ptr<ZqVProcess> {
    auto process = std::make_unique<ZqSynchrotronRadiationInMat>(name, fElectromagnetic);
    const double minEnergy = settings.value("min_kinetic_energy_MeV", 0.01);
    if (!(minEnergy >= 0.0)) {
      throw ZqConfigError{"min_kinetic_energy_MeV", "must be 0 or more"};
    }
    process->SetMinKineticEnergy(minEnergy);
    process->SetPrintLevel(settings.value("print_level", 0));
    return process;
  };
  factory.Register("SynchrotronRadiationInMat", std::move(inMatter));
}
