#include "zqxrays/app/ConfiguredRun.hh"

#include "zqxrays/app/EventLog.hh"
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <sstream>

namespace {

// What one block of events feeds: its results, and the log of its events for
// the recorders added to the run.
struct Block : ZqObserverList {
  Block(const ZqRunSummary& summary, const std::optional<ZqDetectorSummary>& detector,
        const std::optional<ZqOpticalTransportSummary>& optical, bool log)
      : results(summary, detector, optical) {
    Add(&results);
    if (log) {
      Add(&events);
    }
  }
  ZqRunResults results;
  ZqEventLog events;
};

// The stack mixtures the set-up built, named in summary.json ("stack_mixtures":
// per layer its "layer", "material", "density_g_cm3" and "plate_mass_share")
// and on the console.
void AddStackMixtures(const ZqRunSetup& setup, ZqRunSummary& summary) {
  const double kGramPerCm3 = CLHEP::g / CLHEP::cm3;
  nlohmann::json mixtures = nlohmann::json::array();
  std::ostringstream lines;
  for (const ZqRunSetup::StackMixture& mixture : setup.GetStackMixtures()) {
    const double density = mixture.material->GetDensity() / kGramPerCm3;
    mixtures.push_back({{"layer", mixture.layer},
                        {"material", mixture.material->GetName()},
                        {"density_g_cm3", density},
                        {"plate_mass_share", mixture.plateShare}});
    lines << "Layer " << mixture.layer << ": " << mixture.material->GetName() << ", " << density
          << " g/cm3, " << 100.0 * mixture.plateShare << " % of its mass in the plates\n";
  }
  summary.AddSetUpEntry("stack_mixtures", mixtures, lines.str());
}

} // namespace

std::unique_ptr<ZqConfiguredRun> ZqConfiguredRun::Build(const ZqRunConfig& config,
                                                        const ZqProcessFactory& factory,
                                                        ZqConfigError& error) {
  std::unique_ptr<ZqRunSetup> setup = ZqRunSetup::Build(config, factory, error);
  if (!setup) {
    return nullptr;
  }
  std::vector<ZqHistogramAxes> axes;
  if (const auto bad = ZqRunHistogramAxes(config, *setup, factory, axes)) {
    error = *bad;
    return nullptr;
  }
  std::unique_ptr<ZqConfiguredRun> run(new ZqConfiguredRun(config, std::move(setup), axes));
  for (const ZqProcessConfig& process : run->fConfig.processes) {
    const ZqProcessPlug* entry = factory.Find(process.type);
    if (entry->energyScale) {
      run->fSummary.SetEnergyScale(
          process.name, entry->energyScaleName,
          [&config = run->fConfig, scale = entry->energyScale](const ZqRecordedSecondary& photon) {
            return scale(photon, config);
          });
    }
  }
  if (!run->fSetup->GetStackMixtures().empty()) {
    AddStackMixtures(*run->fSetup, run->fSummary);
  }
  run->fResults = std::make_unique<ZqRunResults>(run->fSummary, run->fDetector, run->fOptical);
  run->fRecorders.Add(run->fResults.get());
  run->fRecorders.Add(&run->fAdded);
  return run;
}

ZqConfiguredRun::ZqConfiguredRun(const ZqRunConfig& config, std::unique_ptr<ZqRunSetup> setup,
                                 const std::vector<ZqHistogramAxes>& axes)
    : fConfig(config), fSetup(std::move(setup)),
      fSummary(fSetup->GetProcessNames(), axes, ZqGenericHistogramAxes(fConfig)) {
  const auto sensitive = [](const ZqLayerConfig& l) { return l.sensitive; };
  const auto photodetector = [](const ZqLayerConfig& l) { return l.photodetector; };
  if (!ZqLayerNamesWhere(fConfig, [&](const ZqLayerConfig& l) {
         return sensitive(l) || photodetector(l);
       }).empty()) {
    fDetector.emplace(
        ZqLayerNamesWhere(fConfig, sensitive), ZqLayerNamesWhere(fConfig, photodetector),
        fConfig.gun.kineticEnergy,
        ZqLayerNamesWhere(fConfig, [](const ZqLayerConfig& l) { return l.readout.has_value(); }));
  }
  if (fConfig.transport.optical) {
    fOptical.emplace(fConfig.transport.maxOpticalBounces);
  }
}

void ZqConfiguredRun::AddRecorder(ZqRunObserver* recorder) {
  fAdded.Add(recorder);
  fHasAdded = true;
}

void ZqConfiguredRun::Run(ZqRunObserver* observer) {
  fSetup->Run(fConfig.events, fConfig.seed, observer != nullptr ? observer : &fRecorders);
}

bool ZqConfiguredRun::Run(int threads, const ZqThreadedRun::EventDone& eventDone,
                          std::string& error) {
  return RunRange(0, fConfig.events, threads, eventDone, error);
}

bool ZqConfiguredRun::RunRange(int first, int count, int threads,
                               const ZqThreadedRun::EventDone& eventDone, std::string& error) {
  // Blocks of one event while a log of the photons is kept, so that it stays small.
  return fSetup->RunRange(
      first, count, fConfig.seed, threads,
      [this]() -> std::unique_ptr<ZqRunObserver> {
        return std::make_unique<Block>(fSummary, fDetector, fOptical, fHasAdded);
      },
      [this](std::unique_ptr<ZqRunObserver> observer) {
        const auto& block = static_cast<const Block&>(*observer);
        fResults->Merge(block.results);
        block.events.Replay(fAdded);
      },
      eventDone, error, fHasAdded ? 1 : 0);
}
