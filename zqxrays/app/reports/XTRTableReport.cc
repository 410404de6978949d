#include "zqxrays/app/reports/XTRTableReport.hh"

#include "zqxrays/app/ProgressBar.hh"
#include "zqxrays/app/RunInfo.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/output/LibraryLog.hh"
#include "zqxrays/app/output/Provenance.hh"
#include "zqxrays/app/output/ResultFolder.hh"
#include "zqxrays/app/reports/PeriodicStackYield.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

constexpr int kExitBadConfig = 2;
constexpr int kExitOutputFailed = 1;
using ZqPhysicalConstants::kElectronVolt;
using ZqPhysicalConstants::kKeV;        // of the console lines only
using ZqPhysicalConstants::kProtonMass; // defines the Lorentz-factor bins

using Bin = ZqXTRTableBin;

} // namespace

// The tables hold photons per mm for unit charge; tracking multiplies them by
// the charge squared, and so does the report.
std::vector<ZqXTRTableBin> ZqReadXTRTableBins(const ZqVXTRenergyLoss& process,
                                              double chargeSquared) {
  const ZqPhysicsTable& table = *process.GetEnergyTable();
  // Folds the charge squared into the length, so one multiplication turns a table value per mm
  // into photons per crossing for the particle.
  const double thickness = process.GetRadiatorThickness() * chargeSquared;
  std::vector<Bin> bins;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ZqPhysicsVector& v = *table(i);
    // The table holds photons per mm above each node of the photon-energy
    // grid but its closing one; the last node written holds 0.
    const std::size_t nodes = process.GetPhotonEnergyGrid()->GetVectorLength() - 1;
    // The table rows are spaced in proton kinetic energy, but only the Lorentz factor matters: a
    // node at nine proton masses gives 1 + 9 = 10, whatever the particle. The values are
    // cumulative from the top, so the one at the lowest node is the total yield.
    Bin bin{1.0 + process.GetProtonEnergyGrid()->Energy(i) / kProtonMass, v(0) * thickness, {}, {}};
    for (std::size_t j = 0; j < nodes; ++j) {
      bin.energies.push_back(v.Energy(j));
      // A photon grid of 5 nodes gives 4 energies and 3 intervals. The differences of neighbouring
      // cumulative values telescope, so with 0 at the last node the intervals add up to
      // bin.photons.
      if (j + 1 < nodes) {
        bin.perInterval.push_back((v(j) - v(j + 1)) * thickness);
      }
    }
    bins.push_back(std::move(bin));
  }
  return bins;
}

namespace {

// The three files of the report: the yield and the spectrum per Lorentz
// factor as CSV, and both with the provenance, the CSV files of the report
// (`tables`), process and particle as JSON.
std::map<std::string, std::string> ReportFiles(const ZqProvenance& provenance,
                                               const std::vector<std::string>& tables,
                                               const std::string& name,
                                               const ZqParticleDefinition& particle,
                                               double chargeSquared, const std::vector<Bin>& bins) {
  std::ostringstream yield;
  std::ostringstream spectrum;
  // Ten significant digits instead of the stream's default six, so that neighbouring grid energies
  // and small yields stay distinct in the CSV files.
  yield.precision(10);
  spectrum.precision(10);
  yield << "lorentz_factor,photons_per_crossing\n";
  spectrum << "lorentz_factor,energy_low_eV,energy_high_eV,photons_per_crossing\n";
  // The list of files is copied in as given and may name a CSV file whose content is produced
  // elsewhere, so the caller must complete it before this call.
  nlohmann::json document = {{"provenance", provenance.ToJson()},
                             {"files", tables},
                             {"process", name},
                             {"particle", particle.GetParticleName()},
                             {"charge_squared", chargeSquared},
                             {"bins", nlohmann::json::array()}};
  for (const Bin& bin : bins) {
    yield << bin.gamma << ',' << bin.photons << '\n';
    nlohmann::json intervals = nlohmann::json::array();
    for (std::size_t j = 0; j < bin.perInterval.size(); ++j) {
      // Reading energies[j + 1] stays in range because perInterval has one element fewer than
      // energies.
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

} // namespace

// Matches by dynamic type first, then by name, and accepts exactly one result: two radiators
// sharing the wanted name are refused as ambiguous too. The returned pointer is borrowed from the
// set-up, which must outlive its use; `why` is left untouched on success.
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

std::vector<ZqXTRTableBin> ZqBuildXTRTables(const ZqRunConfig& config, ZqVXTRenergyLoss& radiator,
                                            const std::string& tableCache) {
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  ZqRunManager::BuildOrRetrieveTables(radiator, *particle, tableCache);
  return ZqReadXTRTableBins(radiator, particle->GetPDGCharge() * particle->GetPDGCharge());
}

namespace {

// The regular radiator kinds, built on one stack for the comparison with the
// periodic-stack reference.
using StackMaker = std::function<std::unique_ptr<ZqVXTRenergyLoss>(
    ZqLogicalVolume*, const ZqMaterial*, const ZqMaterial*, double, double, int, const ZqString&)>;

// Hides the concrete class behind one function type, so the kinds can be kept in a list and built
// in a loop. It requires each class to have a constructor taking these seven arguments in this
// order.
template <class Radiator> StackMaker Maker() {
  return [](ZqLogicalVolume* envelope, const ZqMaterial* plate, const ZqMaterial* gas, double tp,
            double tg, int n, const ZqString& name) {
    return std::make_unique<Radiator>(envelope, plate, gas, tp, tg, n, name);
  };
}

// The names serve twice: as labels and column names of the comparison, and as keys compared with
// the type of the configuration entry. A name that differs from the configured type would make
// that kind appear twice.
const std::vector<std::pair<std::string, StackMaker>>& RegularKinds() {
  static const std::vector<std::pair<std::string, StackMaker>> kinds = {
      {"RegularXTRadiator", Maker<ZqRegularXTRadiator>()},
      {"RegularXTRmodel", Maker<ZqXTRRegularRadModel>()},
      {"TranspRegXTRadiator", Maker<ZqTransparentRegXTRadiator>()},
      {"TranspRegXTRmodel", Maker<ZqXTRTransparentRegRadModel>()}};
  return kinds;
}

// Gives the signed relative deviation: 1.05 against 1.00 becomes "+5.0 %". The reference must not
// be zero, which the caller checks.
std::string Percent(double value, double reference) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f %%", 100.0 * (value / reference - 1.0));
  return text;
}

// The reference against the configured radiator (a stack of plates) and every
// regular kind on its stack: a table on `out`, and the content of
// "xtr-reference.csv" returned.
std::string ReferenceReport(const ZqVXTRenergyLoss& radiator, const ZqProcessConfig& entry,
                            const ZqParticleDefinition& particle, double chargeSquared,
                            const std::vector<Bin>& bins, std::ostream& out) {
  const nlohmann::json& s = entry.settings;
  const ZqMaterial* plate = ZqMaterial::GetMaterial(s.at("plate_material").get<std::string>());
  const ZqMaterial* gas = ZqMaterial::GetMaterial(s.at("gas_material").get<std::string>());
  const double tp = s.at("plate_thickness_mm").get<double>();
  const double tg = s.at("gas_thickness_mm").get<double>();
  const int n = s.at("plate_count").get<int>();
  const ZqPeriodicStackYield reference(*plate, *gas, tp, tg, n);

  // Each kind's yields per Lorentz-factor bin, the configured radiator first.
  std::vector<std::pair<std::string, std::vector<Bin>>> kinds = {
      {entry.name == entry.type ? entry.name : entry.name + " (" + entry.type + ")", bins}};
  // Half the length of the stack: 100 plates of 0.02 mm with gaps of 0.18 mm give 0.5 * 100 * 0.2
  // = 10 mm. All envelopes share this box, so it is declared before the loop that builds them.
  ZqBox box("xtr-reference envelope", 1.0, 1.0, 0.5 * n * (tp + tg));
  for (const auto& [type, make] : RegularKinds()) {
    // The configured type is skipped because its bins already lead the list.
    if (type != entry.type) {
      auto* envelope = new ZqLogicalVolume(&box, gas, "xtr-reference " + type);
      std::unique_ptr<ZqVXTRenergyLoss> kind = make(envelope, plate, gas, tp, tg, n, type);
      kind->SetVerboseLevel(0);
      kind->BuildPhysicsTable(particle);
      // The bins are copied out as plain numbers, so the radiator itself can be destroyed at the
      // end of each turn.
      kinds.emplace_back(type, ZqReadXTRTableBins(*kind, chargeSquared));
    }
  }
  // The reference is integrated between the end nodes of the configured radiator's own photon
  // grid, because a yield depends on the energy range it covers.
  const ZqPhysicsLogVector& grid = *radiator.GetPhotonEnergyGrid();
  const double eMin = grid.Energy(0);
  const double eMax = grid.Energy(grid.GetVectorLength() - 1);
  std::ostringstream csv;
  csv.precision(10);
  csv << "lorentz_factor,reference_photons_per_crossing";
  for (const auto& kind : kinds) {
    // Cuts the label at its first space, so "stack (RegularXTRadiator)" gives the column of
    // "stack"; without a space, find returns npos and the whole label is kept.
    csv << ',' << ZqSanitizedName(kind.first.substr(0, kind.first.find(' ')))
        << "_photons_per_crossing";
  }
  csv << '\n';
  out << "Periodic-stack reference (" << n << " plates of " << tp << " mm, gaps of " << tg
      << " mm, " << eMin / kKeV << " to " << eMax / kKeV << " keV), photons per crossing:\n";
  // Takes rows 0, 7, 14 and so on, the same ones as the console summary. The index is applied to
  // every kind, so each must have its bins at the same Lorentz factors and in the same order.
  for (std::size_t i = 0; i < bins.size(); i += 7) {
    const double exact = reference.Photons(bins[i].gamma, eMin, eMax);
    out << "gamma " << bins[i].gamma << ": reference " << exact;
    csv << bins[i].gamma << ',' << exact;
    for (const auto& [name, yields] : kinds) {
      out << "; " << name << ' ' << yields[i].photons << " ("
          << (exact > 0.0 ? Percent(yields[i].photons, exact) : std::string("-")) << ")";
      csv << ',' << yields[i].photons;
    }
    out << '\n';
    csv << '\n';
  }
  return csv.str();
}

} // namespace

int ZqWriteXTRTableReport(const ZqXTRTableReportOptions& options, std::ostream& out,
                          std::ostream& err) {
  ZqRunInfo info;
  info.SetTableThreads(options.tableThreads);
  const ZqLibraryLog log(options.verbose ? out.rdbuf() : nullptr);
  const ZqProcessFactory factory;
  ZqRunConfig config;
  if (const auto error = ZqReadRunConfig(options.config, factory, config)) {
    err << "zqxrays: " << error->What() << '\n';
    return kExitBadConfig;
  }
  ZqResultFolder output(options.output);
  std::string why;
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
  ZqVXTRenergyLoss* radiator = ZqFindXTRRadiator(*setup, options.process, why);
  if (radiator == nullptr) {
    err << "zqxrays: " << why << '\n';
    return kExitBadConfig;
  }
  // With --reference, the configuration entry of the radiator: a stack of plates.
  const ZqProcessConfig* entry = nullptr;
  if (options.reference) {
    for (const ZqProcessConfig& process : config.processes) {
      entry = process.name == radiator->GetProcessName() ? &process : entry;
    }
    if (!entry->settings.contains("plate_count")) {
      err << "zqxrays: --reference: " << entry->field << " (" << entry->type
          << ") is not a stack of plates\n";
      return kExitBadConfig;
    }
  }
  const ZqParticleDefinition* particle = ZqGunParticle(config.gun);
  if (options.progress) {
    radiator->SetTableProgress(ZqProgressBar::ForTables(
        err, "XTR table steps of " + radiator->GetProcessName(), options.terminal));
  }
  radiator->SetTableThreads(options.tableThreads);
  const std::vector<Bin> bins = ZqBuildXTRTables(config, *radiator, options.tableCache);
  const double chargeSquared = particle->GetPDGCharge() * particle->GetPDGCharge();
  for (std::size_t i = 0; i < bins.size(); i += 7) {
    out << "gamma " << bins[i].gamma << ": " << bins[i].photons << " XTR photons per crossing\n";
  }
  const ZqProvenance provenance = ZqProvenance::Of("xtr", config);
  std::vector<std::string> tables = {"xtr-yield.csv", "xtr-spectrum.csv"};
  if (entry != nullptr) {
    tables.emplace_back("xtr-reference.csv");
  }
  std::map<std::string, std::string> files =
      ReportFiles(provenance, tables, radiator->GetProcessName(), *particle, chargeSquared, bins);
  if (entry != nullptr) {
    files["xtr-reference.csv"] =
        ReferenceReport(*radiator, *entry, *particle, chargeSquared, bins, out);
  }
  files["run.json"] = info.ToJson(provenance).dump(2) + "\n";
  files["log.txt"] = log.Text();
  if (!output.Write(files, why)) {
    err << "zqxrays: " << why << '\n';
    return kExitOutputFailed;
  }
  out << "Output written to " << options.output << '\n';
  return 0;
}
