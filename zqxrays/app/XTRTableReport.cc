#include "zqxrays/app/XTRTableReport.hh"

#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/app/ProgressBar.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int kExitBadConfig = 2;
constexpr int kExitOutputFailed = 1;
using ZqPhysicalConstants::kKeV;
using ZqPhysicalConstants::kProtonMass; // defines the Lorentz-factor bins

using Bin = ZqXTRTableBin;

} // namespace

std::vector<ZqXTRTableBin> ZqReadXTRTableBins(const ZqVXTRenergyLoss& process) {
  const ZqPhysicsTable& table = *process.GetEnergyTable();
  const double thickness = process.GetRadiatorThickness();
  std::vector<Bin> bins;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ZqPhysicsVector& v = *table(i);
    // The table holds photons per mm above each node of the photon-energy
    // grid but its closing one; the last node written holds 0.
    const std::size_t nodes = process.GetPhotonEnergyGrid()->GetVectorLength() - 1;
    Bin bin{1.0 + process.GetProtonEnergyGrid()->Energy(i) / kProtonMass, v(0) * thickness, {}, {}};
    for (std::size_t j = 0; j < nodes; ++j) {
      bin.energies.push_back(v.Energy(j));
      if (j + 1 < nodes) {
        bin.perInterval.push_back((v(j) - v(j + 1)) * thickness);
      }
    }
    bins.push_back(std::move(bin));
  }
  return bins;
}

namespace {

bool WriteFiles(const std::string& folder, const std::string& name, const std::vector<Bin>& bins,
                std::string& why) {
  namespace fs = std::filesystem;
  std::error_code code;
  fs::create_directories(folder, code);
  if (code) {
    why = "cannot create " + folder + ": " + code.message();
    return false;
  }
  std::ofstream yield(fs::path(folder) / "xtr-yield.csv");
  std::ofstream spectrum(fs::path(folder) / "xtr-spectrum.csv");
  std::ofstream json(fs::path(folder) / "xtr-tables.json");
  yield.precision(10);
  spectrum.precision(10);
  yield << "lorentz_factor,photons_per_crossing\n";
  spectrum << "lorentz_factor,energy_low_keV,energy_high_keV,photons_per_crossing\n";
  nlohmann::json document = {{"process", name}, {"bins", nlohmann::json::array()}};
  for (const Bin& bin : bins) {
    yield << bin.gamma << ',' << bin.photons << '\n';
    nlohmann::json intervals = nlohmann::json::array();
    for (std::size_t j = 0; j < bin.perInterval.size(); ++j) {
      spectrum << bin.gamma << ',' << bin.energies[j] / kKeV << ',' << bin.energies[j + 1] / kKeV
               << ',' << bin.perInterval[j] << '\n';
      intervals.push_back({{"energy_low_keV", bin.energies[j] / kKeV},
                           {"energy_high_keV", bin.energies[j + 1] / kKeV},
                           {"photons_per_crossing", bin.perInterval[j]}});
    }
    document["bins"].push_back({{"lorentz_factor", bin.gamma},
                                {"photons_per_crossing", bin.photons},
                                {"spectrum", intervals}});
  }
  json << document.dump(1) << '\n';
  if (!yield || !spectrum || !json) {
    why = "cannot write the tables into " + folder;
    return false;
  }
  return true;
}

} // namespace

ZqVXTRenergyLoss* ZqFindXTRRadiator(const ZqRunSetup& setup, const std::string& wanted,
                                    std::string& why) {
  std::vector<ZqVXTRenergyLoss*> radiators;
  for (const auto& process : setup.GetProcesses()) {
    if (auto* xtr = dynamic_cast<ZqVXTRenergyLoss*>(process.get())) {
      if (wanted.empty() || xtr->GetProcessName() == wanted) {
        radiators.push_back(xtr);
      }
    }
  }
  if (radiators.size() == 1) {
    return radiators.front();
  }
  why = radiators.empty() ? (wanted.empty() ? "processes: no XTR radiator in the configuration"
                                            : "--process: no XTR radiator named \"" + wanted + "\"")
                          : "processes: several XTR radiators; choose one with --process";
  return nullptr;
}

void ZqBuildXTRTables(const ZqRunConfig& config, ZqVXTRenergyLoss& radiator) {
  const ZqParticleDefinition* particle =
      config.gun.particle.empty() ? ZqIonTable::GetIon(config.gun.ionZ, config.gun.ionA)
                                  : ZqParticleTable::Instance().Find(config.gun.particle);
  radiator.BuildPhysicsTable(*particle);
}

int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err) {
  const ZqProcessFactory factory;
  ZqRunConfig config;
  if (const auto error = ZqReadRunConfig(options.config, factory, config)) {
    err << "zqxrays: " << error->What() << '\n';
    return kExitBadConfig;
  }
  ZqConfigError error;
  const auto setup = ZqRunSetup::Build(config, factory, error);
  if (!setup) {
    err << "zqxrays: " << error.What() << '\n';
    return kExitBadConfig;
  }
  std::string why;
  ZqVXTRenergyLoss* radiator = ZqFindXTRRadiator(*setup, options.process, why);
  if (radiator == nullptr) {
    err << "zqxrays: " << why << '\n';
    return kExitBadConfig;
  }
  if (options.progress) {
    radiator->SetTableProgress(
        ZqProgressBar::ForTables(err, "XTR table steps of " + radiator->GetProcessName()));
  }
  ZqBuildXTRTables(config, *radiator);
  const std::vector<Bin> bins = ZqReadXTRTableBins(*radiator);
  for (std::size_t i = 0; i < bins.size(); i += 7) {
    out << "gamma " << bins[i].gamma << ": " << bins[i].photons << " XTR photons per crossing\n";
  }
  if (!WriteFiles(options.output, radiator->GetProcessName(), bins, why)) {
    err << "zqxrays: " << why << '\n';
    return kExitOutputFailed;
  }
  out << "Output written to " << options.output << '\n';
  return 0;
}
