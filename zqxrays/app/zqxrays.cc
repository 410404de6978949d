// zqxrays: runs photon-emitting processes on a particle gun through a layered
// set-up described by a JSON configuration, and writes per-process summaries
// and histograms, optionally per-photon records, each with its provenance,
// and run.json (what differs between two runs of one seed).
//
// Exit status: 0 done, 1 the output could not be written (the output folder
// keeps its previous content), 2 a bad command line or configuration, 3 a
// fatal error during the run (in both cases nothing is written); `validate`:
// 4 a check failed (the report is written).
#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/FatalReportHandler.hh"
#include "zqxrays/app/OpticalRecords.hh"
#include "zqxrays/app/PhotonRecorder.hh"
#include "zqxrays/app/PlotScript.hh"
#include "zqxrays/app/ProcessFactory.hh"
#include "zqxrays/app/ProgramVersion.hh"
#include "zqxrays/app/ProgressBar.hh"
#include "zqxrays/app/Provenance.hh"
#include "zqxrays/app/ResultFolder.hh"
#include "zqxrays/app/RunConfig.hh"
#include "zqxrays/app/RunInfo.hh"
#include "zqxrays/app/RunSummary.hh"
#include "zqxrays/app/ValidationSuite.hh"
#include "zqxrays/app/XTRTableReport.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kExitBadConfig = 2;
constexpr int kExitOutputFailed = 1;
constexpr int kExitFatal = ZqFatalReportHandler::kExitStatus;

// A value of an option that must not be empty (a folder or a name).
std::string NotEmpty(const std::string& value) {
  return value.empty() ? "must not be empty" : "";
}

struct RunOptions {
  std::string config;
  std::optional<int> events;
  std::optional<long> seed;
  std::string output = "zqxrays-output";
  bool progress = false;
  std::string tableCache; // empty: the default folder
  bool noTableCache = false;
  int tableThreads = 0; // 0: one per core
  // The machine's cores by default.
  int threads = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
};

// Where physics tables are kept between runs by default: $XDG_CACHE_HOME/zqxrays,
// else ~/.cache/zqxrays; empty (no cache) if neither variable is set.
std::string DefaultTableCache() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') {
    return std::string(cache) + "/zqxrays";
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.cache/zqxrays";
  }
  return "";
}

// Bars of the XTR table builds, which happen before the events, on standard
// error.
void ShowTableProgress(const ZqRunSetup& setup) {
  for (const auto& process : setup.GetProcesses()) {
    if (auto* xtr = dynamic_cast<ZqVXTRenergyLoss*>(process.get())) {
      xtr->SetTableProgress(
          ZqProgressBar::ForTables(std::cerr, "XTR table steps of " + xtr->GetProcessName()));
    }
  }
}

// The photon records that the configuration asks for, in the output's
// temporary folder; null with the reason when the file cannot be created.
std::unique_ptr<ZqPhotonRecorder> OpenPhotonRecords(const ZqPhotonRecordSettings& settings,
                                                    const ZqRunSetup& setup,
                                                    const ZqProvenance& provenance,
                                                    ZqResultFolder& output, std::string& why) {
  auto recorder = std::make_unique<ZqPhotonRecorder>(setup.GetProcessNames(),
                                                     setup.GetWorldVolume(), settings.sample);
  if (!output.Open(why) ||
      !recorder->Open(settings.format, output.GetTemporary().string(), provenance.ToJson(), why)) {
    return nullptr;
  }
  return recorder;
}

int Run(const RunOptions& options) {
  ZqRunInfo info;
  const ZqProcessFactory factory;
  ZqRunConfig config;
  if (const auto error = ZqReadRunConfig(options.config, factory, config)) {
    std::cerr << "zqxrays: " << error->What() << '\n';
    return kExitBadConfig;
  }
  config.events = options.events.value_or(config.events);
  config.seed = options.seed.value_or(config.seed);
  ZqResultFolder output(options.output);
  std::string why;
  if (!output.CheckTarget(why)) {
    std::cerr << "zqxrays: --output: " << why << '\n';
    return kExitBadConfig;
  }
  ZqConfigError error;
  const auto run = ZqConfiguredRun::Build(config, factory, error);
  if (!run) {
    std::cerr << "zqxrays: " << error.What() << '\n';
    return kExitBadConfig;
  }
  for (const ZqConfigError& warning : run->GetSetup().GetWarnings()) {
    std::cerr << "zqxrays: warning: " << warning.What() << '\n';
  }
  if (!options.noTableCache) {
    run->GetSetup().SetTableCacheDirectory(options.tableCache.empty() ? DefaultTableCache()
                                                                      : options.tableCache);
  }
  run->GetSetup().SetTableThreads(options.tableThreads);
  info.SetTableThreads(options.tableThreads);
  ZqFatalReportHandler fatalReports(&run->GetSetup());
  fatalReports.SetCleanup([&output] { output.Discard(); });
  ZqRunSummary& summary = run->GetSummary();
  const ZqProvenance provenance = ZqProvenance::Of("run", config);
  summary.AddEntry("provenance", provenance.ToJson());
  std::unique_ptr<ZqPhotonRecorder> photons;
  if (config.output.photons) {
    photons = OpenPhotonRecords(*config.output.photons, run->GetSetup(), provenance, output, why);
    if (!photons) {
      std::cerr << "zqxrays: " << why << '\n';
      return kExitOutputFailed;
    }
    run->AddRecorder(photons.get());
  }
  std::unique_ptr<ZqOpticalRecords> optical;
  if (config.opticalPhotons.mode != ZqOpticalPhotonMode::Tracks) {
    optical = std::make_unique<ZqOpticalRecords>(
        config.opticalPhotons, run->GetSetup().GetProcessNames(), run->GetSetup().GetWorldVolume());
    if (!output.Open(why) ||
        !optical->Open(output.GetTemporary().string(), provenance.ToJson(), why)) {
      std::cerr << "zqxrays: " << why << '\n';
      return kExitOutputFailed;
    }
    run->AddRecorder(optical.get());
  }
  ZqProgressBar bar(config.events, std::cerr);
  const bool showProgress = options.progress || isatty(STDERR_FILENO);
  if (showProgress) {
    ShowTableProgress(run->GetSetup());
  }
  const ZqThreadedRun::EventDone eventDone = [&bar]() { bar.EventDone(); };
  info.SetThreads(std::min(options.threads, config.events));
  if (!run->Run(options.threads, showProgress ? eventDone : nullptr, why)) {
    output.Discard();
    std::cerr << "zqxrays: " << why << "\nzqxrays: nothing was written" << std::endl;
    return kExitFatal;
  }
  summary.Print(std::cout);
  if (photons) {
    if (!photons->Close(why)) {
      std::cerr << "zqxrays: " << why << '\n';
      return kExitOutputFailed;
    }
    summary.AddEntry("photon_records", photons->ToJson());
  }
  if (optical) {
    if (!optical->Close(why)) {
      std::cerr << "zqxrays: " << why << '\n';
      return kExitOutputFailed;
    }
    summary.AddEntry("optical_records", optical->ToJson());
  }
  std::map<std::string, std::string> files = summary.OutputFiles();
  files["run.json"] = info.ToJson(provenance).dump(2) + "\n";
  if (!output.Open(why) || !output.Commit(files, why)) {
    std::cerr << "zqxrays: " << why << '\n';
    return kExitOutputFailed;
  }
  std::cout << "Output written to " << options.output << '\n';
  return 0;
}

// zqxrays plot: the figures of a result folder, by the shipped plot script.
int Plot(const std::string& folder, const std::string& output) {
  std::error_code code;
  if (!std::filesystem::is_directory(folder, code)) {
    std::cerr << "zqxrays: plot: \"" << folder << "\" is not a folder\n";
    return kExitBadConfig;
  }
  const ZqPlotScript script;
  if (!script.Found()) {
    std::cerr << "zqxrays: plot: the plot script was not found (looked for " << script.GetSearched()
              << ")\n";
    return kExitOutputFailed;
  }
  const int status = script.Run(folder, output.empty() ? folder : output);
  if (status < 0) {
    std::cerr << "zqxrays: plot: Python 3 could not be started\n";
    return kExitOutputFailed;
  }
  return status == 0 ? 0 : status == kExitBadConfig ? kExitBadConfig : kExitOutputFailed;
}

int Main(int argc, char** argv) {
  CLI::App app{"zqxrays: photon-emitting processes on a particle gun through layers"};
  const CLI::Validator notEmpty(NotEmpty, "NOT EMPTY");
  app.require_subcommand(1);
  app.set_version_flag("--version", ZqProgramVersion());
  RunOptions options;
  CLI::App* run = app.add_subcommand("run", "run the events of a JSON configuration");
  run->add_option("config", options.config, "the configuration (JSON)")->required();
  run->add_option("--events", options.events, "number of events (overrides the config)")
      ->check(CLI::Range(1, 1000000000));
  run->add_option("--seed", options.seed, "random seed (overrides the config)")
      ->check(CLI::Range(0L, 2147483647L));
  run->add_option("--output", options.output,
                  "output folder, replaced as a whole by the result (created if missing)")
      ->check(notEmpty);
  run->add_flag("--progress", options.progress,
                "show a progress bar on standard error even when it is not a terminal");
  run->add_option("--table-cache", options.tableCache,
                  "folder of the physics tables kept between runs (default: "
                  "$XDG_CACHE_HOME/zqxrays or ~/.cache/zqxrays)");
  run->add_flag("--no-table-cache", options.noTableCache,
                "build the physics tables anew and keep none")
      ->excludes("--table-cache");
  run->add_option("--table-threads", options.tableThreads,
                  "threads of the XTR table builds (default 0: one per core)")
      ->check(CLI::Range(0, 4096));
  run->add_option("--threads", options.threads,
                  "threads that run the events (default: the machine's cores; the results do "
                  "not depend on it)")
      ->check(CLI::Range(1, 1024));
  ZqXTRTableReportOptions xtr{"", "", "zqxrays-output"};
  CLI::App* tables =
      app.add_subcommand("xtr", "build one XTR radiator's tables and write its photon yields");
  tables->add_option("config", xtr.config, "the configuration (JSON)")->required();
  tables->add_option("--process", xtr.process, "the radiator's process name");
  tables
      ->add_option("--output", xtr.output,
                   "output folder, replaced as a whole by the result (created if missing)")
      ->check(notEmpty);
  tables->add_flag("--progress", xtr.progress,
                   "show a progress bar of the table build on standard error even when it is not "
                   "a terminal");
  tables->add_flag("--reference", xtr.reference,
                   "also compute the exact periodic-stack yield and each regular kind's "
                   "deviation from it");
  CLI::App* materials =
      app.add_subcommand("materials", "list the names of the NIST compounds a material may name");
  std::string plotFolder;
  std::string plotOutput;
  CLI::App* plot = app.add_subcommand(
      "plot", "draw PNG figures of a result folder of run, xtr or validate (Python 3, matplotlib)");
  plot->add_option("folder", plotFolder, "the result folder")->required();
  plot->add_option("--output", plotOutput, "folder for the figures (default: the result folder)")
      ->check(notEmpty);
  ZqValidationOptions validation;
  std::string validationOutput = "zqxrays-validation";
  CLI::App* validate = app.add_subcommand(
      "validate", "run every process against an independent reference and write a report; "
                  "exit status 4 when a check fails");
  validate->add_flag("--quick", validation.quick, "smaller samples (seconds; CI runs it)");
  validate->add_option("--output", validationOutput, "report folder, replaced as a whole")
      ->check(notEmpty);
  validate->add_option("--only", validation.only, "run only these sections")
      ->check(CLI::IsMember(ZqValidationSectionKeys()));
  // Hidden: plants a physics fault into one process, to show the report fails.
  validate->add_option("--plant-fault", validation.fault, "")
      ->check(CLI::IsMember(ZqValidationFaults()))
      ->group("");
  // Hidden: scales the sample sizes, for tests that need seconds, not minutes.
  validate->add_option("--scale", validation.scale, "")->check(CLI::Range(1e-3, 1e3))->group("");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : kExitBadConfig;
  }
  if (materials->parsed()) {
    for (const ZqString& name : ZqMaterial::GetNistNames()) {
      std::cout << name << '\n';
    }
    return 0;
  }
  if (plot->parsed()) {
    return Plot(plotFolder, plotOutput);
  }
  if (validate->parsed()) {
    return ZqRunValidation(validation, validationOutput, std::cout, std::cerr);
  }
  if (tables->parsed()) {
    xtr.progress = xtr.progress || isatty(STDERR_FILENO);
    const ZqFatalReportHandler fatalReports;
    return ZqWriteXTRTableReport(xtr, std::cout, std::cerr);
  }
  return Run(options);
}

} // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "zqxrays: fatal error during the run: " << e.what()
              << "\nzqxrays: nothing was written" << std::endl;
    return kExitFatal;
  }
}
