/*
 * Builds the tables of one XTR radiator for the gun's particle and reports them as photons per
 * crossing. The configuration, the output folder, the set-up and the choice of radiator are
 * checked in that order, each ending the report with a message, before the table build starts.
 * ReadBins then turns the cumulative tables into totals and intervals per Lorentz factor,
 * ReportFiles formats them, and all files are written in one call.
 */
#include "zqxrays/app/XTRTableReport.hh"

#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/app/ProgressBar.hh"
#include "zqxrays/app/Provenance.hh"
#include "zqxrays/app/ResultFolder.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/app/RunInfo.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <nlohmann/json.hpp>

#include <map>
#include <sstream>
#include <vector>

namespace {

constexpr int kExitBadConfig = 2;
constexpr int kExitOutputFailed = 1;
using ZqPhysicalConstants::kElectronVolt;
using ZqPhysicalConstants::kProtonMass; // defines the Lorentz-factor bins

// One Lorentz-factor bin: the photons per crossing in each photon-energy
// interval [E_j, E_j+1] of the cumulative table, and their total, for the
// particle's charge.
struct Bin {
  double gamma;
  double photons;
  std::vector<double> energies; // MeV, the table's nodes
  // One element shorter than energies, since interval j lies between energies[j] and
  // energies[j+1].
  std::vector<double> perInterval;
};

// The tables hold photons per mm for unit charge; tracking multiplies them by
// the charge squared, and so does the report.
std::vector<Bin> ReadBins(const ZqVXTRenergyLoss& process, double chargeSquared) {
  // The table is dereferenced unchecked, so BuildPhysicsTable must have run on this process first.
  const ZqPhysicsTable& table = *process.GetEnergyTable();
  // This is the thickness times the charge squared, so that one factor takes a table value to
  // photons per crossing: 10 mm and charge 2 give 40, and 0.5 photons per mm become 20.
  const double thickness = process.GetRadiatorThickness() * chargeSquared;
  std::vector<Bin> bins;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ZqPhysicsVector& v = *table(i);
    // The table holds photons per mm above each node of the photon-energy
    // grid but its closing one; the last node written holds 0.
    const std::size_t nodes = process.GetPhotonEnergyGrid()->GetVectorLength() - 1;
    // Row i of the table belongs to kinetic energy i of the proton grid, and gamma is 1 + T/M: a
    // proton with T equal to its mass has gamma 2. Value 0 counts the photons above the lowest
    // node and is thus the total.
    Bin bin{1.0 + process.GetProtonEnergyGrid()->Energy(i) / kProtonMass, v(0) * thickness, {}, {}};
    for (std::size_t j = 0; j < nodes; ++j) {
      bin.energies.push_back(v.Energy(j));
      if (j + 1 < nodes) {
        // The values are cumulative from above, so neighbours differ by the photons between their
        // nodes: 5, 3, 1, 0 give the intervals 2, 2, 1, which add up to the total of 5 because the
        // last node holds 0.
        bin.perInterval.push_back((v(j) - v(j + 1)) * thickness);
      }
    }
    bins.push_back(std::move(bin));
  }
  return bins;
}

// The three files of the report: the yield and the spectrum per Lorentz
// factor as CSV, and both with the provenance, process and particle as JSON.
std::map<std::string, std::string> ReportFiles(const ZqProvenance& provenance,
                                               const std::string& name,
                                               const ZqParticleDefinition& particle,
                                               double chargeSquared, const std::vector<Bin>& bins) {
  std::ostringstream yield;
  std::ostringstream spectrum;
  // Ten digits instead of the stream's default six, so that close values stay distinct in the CSV
  // files.
  yield.precision(10);
  spectrum.precision(10);
  yield << "lorentz_factor,photons_per_crossing\n";
  spectrum << "lorentz_factor,energy_low_eV,energy_high_eV,photons_per_crossing\n";
  nlohmann::json document = {{"provenance", provenance.ToJson()},
                             {"files", {"xtr-yield.csv", "xtr-spectrum.csv"}},
                             {"process", name},
                             {"particle", particle.GetParticleName()},
                             {"charge_squared", chargeSquared},
                             {"bins", nlohmann::json::array()}};
  for (const Bin& bin : bins) {
    yield << bin.gamma << ',' << bin.photons << '\n';
    // Made an array from the start, so that a bin without intervals is written as an empty list
    // and not as null.
    nlohmann::json intervals = nlohmann::json::array();
    for (std::size_t j = 0; j < bin.perInterval.size(); ++j) {
      spectrum << bin.gamma << ',' << bin.energies[j] / kElectronVolt << ','
               << bin.energies[j + 1] / kElectronVolt << ',' << bin.perInterval[j] << '\n';
      intervals.push_back({{"energy_low_eV", bin.energies[j] / kElectronVolt},
                           {"energy_high_eV", bin.energies[j + 1] / kElectronVolt},
                           {"photons_per_crossing", bin.perInterval[j]}});
    }
    document["bins"].push_back({{"lorentz_factor", bin.gamma},
                                {"photons_per_crossing", bin.photons},
                                {"spectrum", intervals}});
  }
  return {{"xtr-yield.csv", yield.str()},
          {"xtr-spectrum.csv", spectrum.str()},
          {"xtr-tables.json", document.dump(1) + "\n"}};
}

// Succeeds only when exactly one radiator matches; an empty name matches each of them. With
// radiators A and B, an empty name fails and "B" finds the second. The pointer returned belongs to
// the set-up, which must outlive its use.
ZqVXTRenergyLoss* FindRadiator(const ZqRunSetup& setup, const std::string& wanted,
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

} // namespace

int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err) {
  const ZqRunInfo info;
  const ZqProcessFactory factory;
  ZqRunConfig config;
  if (const auto error = ZqReadRunConfig(options.config, factory, config)) {
    err << "zqxrays: " << error->What() << '\n';
    return kExitBadConfig;
  }
  ZqResultFolder output(options.output);
  std::string why;
  // Checked before the set-up and the tables are built, so that an unusable folder is reported
  // without that work.
  if (!output.CheckTarget(why)) {
    err << "zqxrays: --output: " << why << '\n';
    return kExitBadConfig;
  }
  ZqConfigError error;
  const auto setup = ZqRunSetup::Build(config, factory, error);
  if (!setup) {
    err << "zqxrays: " << error.What() << '\n';
    return kExitBadConfig;
  }
  ZqVXTRenergyLoss* radiator = FindRadiator(*setup, options.process, why);
  if (radiator == nullptr) {
    err << "zqxrays: " << why << '\n';
    return kExitBadConfig;
  }
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  // The progress bar must be attached before the build it is to follow.
  if (options.progress) {
    radiator->SetTableProgress(
        ZqProgressBar::ForTables(err, "XTR table steps of " + radiator->GetProcessName()));
  }
  radiator->BuildPhysicsTable(*particle);
  // The sign of the charge drops out: charges of -1 and 1 both give 1, and a charge of 2 gives 4.
  const double chargeSquared = particle->GetPDGCharge() * particle->GetPDGCharge();
  const std::vector<Bin> bins = ReadBins(*radiator, chargeSquared);
  // Prints bins 0, 7, 14 and so on as a short overview; the files hold all the bins.
  for (std::size_t i = 0; i < bins.size(); i += 7) {
    out << "gamma " << bins[i].gamma << ": " << bins[i].photons << " XTR photons per crossing\n";
  }
  const ZqProvenance provenance = ZqProvenance::Of("xtr", config);
  std::map<std::string, std::string> files =
      ReportFiles(provenance, radiator->GetProcessName(), *particle, chargeSquared, bins);
  // Joins the report's files in the map before the single write, so that the run information goes
  // out with the tables it describes.
  files["run.json"] = info.ToJson(provenance).dump(2) + "\n";
  if (!output.Write(files, why)) {
    err << "zqxrays: " << why << '\n';
    return kExitOutputFailed;
  }
  out << "Output written to " << options.output << '\n';
  return 0;
}
