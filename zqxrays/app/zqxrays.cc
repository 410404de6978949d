// zqxrays: runs photon-emitting processes on a particle gun through a layered
// set-up described by a JSON configuration, and writes per-process summaries
// and histograms, optionally per-photon records and the optical photons'
// generation records or counts, each with its provenance,
// run.json (what differs between two runs of one seed) and log.txt (the
// library's messages, on the screen with --verbose). A run may be
// split into ranges of events (--first-event), whose result folders `merge`
// joins, or shared among the processes of an MPI run, whose rank 0 merges and
// writes the result: either way the folder of one run of all the events.
//
// Exit status: 0 done, 1 the output could not be written (the output folder
// keeps its previous content), 2 a bad command line or configuration, 3 a
// fatal error during the run (in both cases nothing is written); `validate`:
// 4 a check failed (the report is written).
#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/FatalReportHandler.hh"
#include "zqxrays/app/FolderMerge.hh"
#include "zqxrays/app/ProgressBar.hh"
#include "zqxrays/app/RankGroup.hh"
#include "zqxrays/app/RunInfo.hh"
#include "zqxrays/app/RunPart.hh"
#include "zqxrays/app/ScratchFolder.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/output/HitRecords.hh"
#include "zqxrays/app/output/LibraryLog.hh"
#include "zqxrays/app/output/OpticalRecords.hh"
#include "zqxrays/app/output/PhotonRecorder.hh"
#include "zqxrays/app/output/ProgramVersion.hh"
#include "zqxrays/app/output/Provenance.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/app/output/ResultFolder.hh"
#include "zqxrays/app/output/RunSummary.hh"
#include "zqxrays/app/reports/PlotScript.hh"
#include "zqxrays/app/reports/XTRTableReport.hh"
#include "zqxrays/app/validation/ValidationSuite.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/support/UsableCpus.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <unistd.h>

namespace {

constexpr int kExitBadConfig = 2;
constexpr int kExitOutputFailed = 1;
constexpr int kExitFatal = ZqFatalReportHandler::kExitStatus;
constexpr const char* kLogFile = "log.txt";
constexpr const char* kVerboseHelp =
    "print the library's messages on standard output too (they always go to log.txt in the "
    "output folder)";

// A value of an option that must not be empty (a folder or a name).
std::string NotEmpty(const std::string& value) {
  return value.empty() ? "must not be empty" : "";
}

// A count or a seed is written in decimal digits: the option parser alone
// would also read 0x10 as 16, 0b11 as 3 and 010 as 8. Leading zeros are
// dropped here, so that 010 is ten.
std::string Decimal(std::string& value) {
  const bool digits = !value.empty() && std::all_of(value.begin(), value.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    return "must be a decimal integer, not \"" + value + "\"";
  }
  value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
  return "";
}

// The options of the tables that `run` and `xtr` build.
struct TableOptions {
  std::string cache; // empty: the default folder
  bool noCache = false;
  int threads = 0; // 0: the default
};

struct RunOptions {
  std::string config;
  std::optional<int> events;
  std::optional<int> firstEvent;
  std::optional<long> seed;
  std::string output = "zqxrays-output";
  bool progress = false;
  bool verbose = false; // the library's lines on the screen too
  TableOptions tables;
  // By default the CPUs this process may use, shared by the group's processes
  // on its machine.
  std::optional<int> threads;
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

// The folder of the tables kept between runs: --table-cache, else the
// default one; empty with --no-table-cache.
std::string TableCache(const TableOptions& options) {
  if (options.noCache) {
    return "";
  }
  return options.cache.empty() ? DefaultTableCache() : options.cache;
}

// The CPUs this process may use (its affinity mask and cgroup quota), shared
// by the group's processes on this machine.
int DefaultThreads(const ZqRankGroup& group) {
  return std::max(1, ZqUsableCpus() / group.GetLocalSize());
}

int TableThreads(const TableOptions& options, const ZqRankGroup& group) {
  return options.threads > 0 ? options.threads : DefaultThreads(group);
}

// --table-cache, --no-table-cache and --table-threads of a command.
void AddTableOptions(CLI::App& command, TableOptions& options) {
  command.add_option("--table-cache", options.cache,
                     "folder of the physics tables kept between runs (default: "
                     "$XDG_CACHE_HOME/zqxrays or ~/.cache/zqxrays)");
  command
      .add_flag("--no-table-cache", options.noCache, "build the physics tables anew and keep none")
      ->excludes("--table-cache");
  command
      .add_option("--table-threads", options.threads,
                  "threads of the XTR table builds (default 0: one per CPU this process may "
                  "use; the tables do not depend on it)")
      ->transform(CLI::Validator(Decimal, "DECIMAL"))
      ->check(CLI::Range(0, 4096));
}

// Bars of the XTR table builds, which happen before the events, on standard
// error.
void ShowTableProgress(const ZqRunSetup& setup, bool terminal) {
  for (const auto& process : setup.GetProcesses()) {
    if (auto* xtr = dynamic_cast<ZqVXTRenergyLoss*>(process.get())) {
      xtr->SetTableProgress(ZqProgressBar::ForTables(
          std::cerr, "XTR table steps of " + xtr->GetProcessName(), terminal));
    }
  }
}

// What a run is made of once its configuration has been checked.
struct PreparedRun {
  int firstEvent = 0;
  std::unique_ptr<ZqConfiguredRun> run;
};

// Reads and checks the configuration and the command line and builds the
// run: 0, or the exit status with the reason on `messages` (where the
// set-up's warnings go too).
int Prepare(const RunOptions& options, const ZqRankGroup& group, const ZqProcessFactory& factory,
            PreparedRun& prepared, std::ostream& messages) {
  ZqRunConfig config;
  if (const auto error = ZqReadRunConfig(options.config, factory, config)) {
    messages << "zqxrays: " << error->What() << '\n';
    return kExitBadConfig;
  }
  config.events = options.events.value_or(config.events);
  config.seed = options.seed.value_or(config.seed);
  prepared.firstEvent = options.firstEvent.value_or(0);
  if (prepared.firstEvent > std::numeric_limits<int>::max() - config.events) {
    messages << "zqxrays: --first-event " << prepared.firstEvent << " with " << config.events
             << " events: event numbers end at " << std::numeric_limits<int>::max() << '\n';
    return kExitBadConfig;
  }
  const bool split = prepared.firstEvent > 0 || group.GetSize() > 1;
  if (split && config.output.photons && config.output.photons->sample > 1) {
    messages << "zqxrays: output.photons.sample " << config.output.photons->sample
             << " keeps every k-th photon counted from the run's first event, which a range "
                "from --first-event or a share of an MPI run cannot count: split runs keep "
                "every photon (sample 1)\n";
    return kExitBadConfig;
  }
  std::string why;
  if (group.GetRank() == 0 && !ZqResultFolder(options.output).CheckTarget(why)) {
    messages << "zqxrays: --output: " << why << '\n';
    return kExitBadConfig;
  }
  ZqConfigError error;
  prepared.run = ZqConfiguredRun::Build(config, factory, error);
  if (!prepared.run) {
    messages << "zqxrays: " << error.What() << '\n';
    return kExitBadConfig;
  }
  ZqRunSetup& setup = prepared.run->GetSetup();
  for (const ZqConfigError& warning : setup.GetWarnings()) {
    messages << "zqxrays: warning: " << warning.What() << '\n';
  }
  setup.SetTableCacheDirectory(TableCache(options.tables));
  setup.SetTableThreads(TableThreads(options.tables, group));
  return 0;
}

// The largest of the processes' exit statuses. The messages are printed by
// rank 0, and by the others only where rank 0 had no failure to report (the
// same configuration fails the same way everywhere).
int Agree(const ZqRankGroup& group, int status, const std::string& messages) {
  const std::vector<int> statuses = group.AllGather(status);
  if (group.GetRank() == 0 || (status != 0 && statuses[0] == 0)) {
    std::cerr << messages << std::flush;
  }
  return *std::max_element(statuses.begin(), statuses.end());
}

// This process's share of `count` events from `first`: consecutive ranges in
// rank order, of sizes differing by one at most.
std::pair<int, int> ShareOfEvents(const ZqRankGroup& group, int first, int count) {
  const int ranks = group.GetSize();
  const int rank = group.GetRank();
  const int base = count / ranks;
  const int extra = count % ranks;
  return {first + rank * base + std::min(rank, extra), base + (rank < extra ? 1 : 0)};
}

// Drops what goes to standard output while it lives, when asked to; the
// stream's own buffer comes back afterwards.
class QuietStdout {
public:
  explicit QuietStdout(bool quiet) : fPrevious(quiet ? std::cout.rdbuf(&fDiscard) : nullptr) {}
  ~QuietStdout() {
    if (fPrevious != nullptr) {
      std::cout.rdbuf(fPrevious);
    }
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

private:
  class Discard : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
  };
  Discard fDiscard;
  std::streambuf* fPrevious;
};

// A table of records that the run writes as its events end: the photon
// records, the optical photons' generation records or counts, or the hits.
struct RecordFile {
  // The table with the counts of this process's events (before any Append).
  std::function<ZqRecordTable()> table;
  // Appends the rows of the events after these (another process's).
  std::function<void(const std::vector<double>&)> append;
  std::function<bool(std::string&)> close;
};

template <class Recorder> RecordFile FileOf(Recorder& recorder) {
  return {[&recorder] { return recorder.Table(); },
          [&recorder](const std::vector<double>& rows) { recorder.AppendRows(rows); },
          [&recorder](std::string& why) { return recorder.Close(why); }};
}

// The record files that the configuration asks for, in the order of
// summary.json: photon records, optical records, then hits.
struct Records {
  std::unique_ptr<ZqPhotonRecorder> photons;
  std::unique_ptr<ZqOpticalRecords> optical;
  std::unique_ptr<ZqHitRecords> hits;
  std::vector<RecordFile> files;

  // Creates the files in `folder`; false with the reason when one cannot be
  // created.
  bool Open(const ZqRunConfig& config, const ZqRunSetup& setup, const ZqProvenance& provenance,
            const std::string& folder, std::string& why) {
    if (config.output.photons) {
      photons = std::make_unique<ZqPhotonRecorder>(setup.GetProcessNames(), setup.GetWorldVolume(),
                                                   config.output.photons->sample);
      if (!photons->Open(config.output.photons->format, folder, provenance.ToJson(), why)) {
        return false;
      }
      files.push_back(FileOf(*photons));
    }
    if (config.opticalPhotons.mode != ZqOpticalPhotonMode::Tracks) {
      optical = std::make_unique<ZqOpticalRecords>(config.opticalPhotons, setup.GetProcessNames(),
                                                   setup.GetWorldVolume());
      if (!optical->Open(folder, provenance.ToJson(), why)) {
        return false;
      }
      files.push_back(FileOf(*optical));
    }
    if (config.output.hits) {
      std::vector<std::string> layers;
      for (const ZqLayerConfig& layer : config.layers) {
        if (layer.photodetector) {
          layers.push_back(layer.name);
        }
      }
      hits = std::make_unique<ZqHitRecords>(*config.output.hits, layers);
      if (!hits->Open(folder, provenance.ToJson(), why)) {
        return false;
      }
      files.push_back(FileOf(*hits));
    }
    return true;
  }
  void AddTo(ZqConfiguredRun& run) const {
    for (ZqRunObserver* recorder :
         {static_cast<ZqRunObserver*>(photons.get()), static_cast<ZqRunObserver*>(optical.get()),
          static_cast<ZqRunObserver*>(hits.get())}) {
      if (recorder != nullptr) {
        run.AddRecorder(recorder);
      }
    }
  }
  std::vector<ZqRecordTable> Tables() const {
    std::vector<ZqRecordTable> tables;
    for (const RecordFile& file : files) {
      tables.push_back(file.table());
    }
    return tables;
  }
};

// Rank 0 merges the other processes' parts into its own in rank order, which
// is event order, with their records after its own, table by table, and
// writes the result folder.
int WriteMerged(const ZqRankGroup& group, const RunOptions& options,
                const ZqProcessFactory& factory, ZqRunPart& part,
                const std::vector<std::map<std::string, std::string>>& others, Records& records,
                ZqResultFolder& output, ZqRunInfo& info, const ZqLibraryLog& log) {
  // Every block is received, whatever follows, so that no process waits.
  std::vector<double> rows;
  for (const RecordFile& file : records.files) {
    for (int rank = 1; rank < group.GetSize(); ++rank) {
      while (group.ReceiveFrom(rank, rows)) {
        file.append(rows);
      }
    }
  }
  std::string why;
  for (std::size_t rank = 1; rank < others.size(); ++rank) {
    const auto next = ZqRunPart::FromFiles(others[rank], factory, why);
    if (!next) {
      std::cerr << "zqxrays: the results of process " << rank << ": " << why
                << "\nzqxrays: nothing was written" << std::endl;
      return kExitFatal;
    }
    part.Append(*next);
  }
  part.GetResults().GetSummary().Print(std::cout);
  for (const RecordFile& file : records.files) {
    if (!file.close(why)) {
      std::cerr << "zqxrays: " << why << '\n';
      return kExitOutputFailed;
    }
  }
  std::map<std::string, std::string> files = part.OutputFiles();
  files["run.json"] = info.ToJson(part.GetProvenance()).dump(2) + "\n";
  files[kLogFile] = log.Text();
  if (!output.Open(why) || !output.Commit(files, why)) {
    std::cerr << "zqxrays: " << why << '\n';
    return kExitOutputFailed;
  }
  std::cout << "Output written to " << options.output << '\n';
  return 0;
}

// A process other than rank 0 closes its record files and sends them to rank
// 0, table by table and block by block, each table's blocks ended in any
// case; false with the reason of the first file that cannot be written or
// read back.
bool SendRecords(const ZqRankGroup& group, const Records& records, const std::string& folder,
                 std::string& why) {
  const auto send = [&group](const std::vector<double>& rows) { group.SendToRoot(rows); };
  bool sent = true;
  for (const RecordFile& file : records.files) {
    sent = sent && file.close(why) && file.table().Read(folder, 8192, send, why);
    group.SendToRoot({});
  }
  return sent;
}

int Run(const RunOptions& options, const ZqRankGroup& group) {
  ZqRunInfo info;
  // Standard output of the other processes would repeat rank 0's; standard
  // error stays. Rank 0 keeps the library's lines for log.txt.
  const QuietStdout quiet(group.GetRank() > 0);
  std::optional<ZqLibraryLog> log;
  if (group.GetRank() == 0) {
    log.emplace(options.verbose ? std::cout.rdbuf() : nullptr);
  }
  const ZqProcessFactory factory;
  PreparedRun prepared;
  std::ostringstream messages;
  const int status = Prepare(options, group, factory, prepared, messages);
  if (const int agreed = Agree(group, status, messages.str()); agreed != 0) {
    return agreed;
  }
  ZqConfiguredRun& run = *prepared.run;
  const ZqRunConfig& config = run.GetConfig();
  ZqResultFolder output(options.output);
  ZqFatalReportHandler fatalReports(&run.GetSetup());
  fatalReports.SetCleanup([&output] { output.Discard(); });
  const auto [first, count] = ShareOfEvents(group, prepared.firstEvent, config.events);
  ZqProvenance provenance = ZqProvenance::Of("run", config);
  provenance.firstEvent = prepared.firstEvent;
  // This process's range: rank 0 writes its records with the provenance of
  // the whole run, the others theirs in a folder of their own.
  ZqProvenance share = provenance;
  share.firstEvent = first;
  share.events = count;
  share.configuration["events"] = count;
  std::string why;
  ZqScratchFolder scratch;
  Records records;
  const bool wanted = config.output.photons || config.output.hits ||
                      config.opticalPhotons.mode != ZqOpticalPhotonMode::Tracks;
  bool opened = true;
  if (wanted) {
    opened =
        (group.GetRank() == 0 ? output.Open(why) : scratch.Make(why)) &&
        records.Open(config, run.GetSetup(), group.GetRank() == 0 ? provenance : share,
                     group.GetRank() == 0 ? output.GetTemporary().string() : scratch.Path(), why);
    if (!opened) {
      std::cerr << "zqxrays: " << why << '\n';
    }
  }
  if (const int agreed = Agree(group, opened ? 0 : kExitOutputFailed, ""); agreed != 0) {
    return agreed;
  }
  records.AddTo(run);
  // Rank 0 shows its own events.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  ZqProgressBar bar(count, "events", std::cerr, terminal);
  const bool showProgress = group.GetRank() == 0 && (options.progress || terminal);
  if (showProgress) {
    ShowTableProgress(run.GetSetup(), terminal);
  }
  const ZqThreadedRun::EventDone eventDone = [&bar]() { bar.EventDone(); };
  const int threads = options.threads.value_or(DefaultThreads(group));
  info.SetTableThreads(TableThreads(options.tables, group));
  info.SetThreads(std::max(1, std::min(threads, count)));
  info.SetProcesses(group.GetSize());
  const bool ran = run.RunRange(first, count, threads, showProgress ? eventDone : nullptr, why);
  if (!ran) {
    std::cerr << "zqxrays: " << why << "\nzqxrays: nothing was written" << std::endl;
  }
  if (const int agreed = Agree(group, ran ? 0 : kExitFatal, ""); agreed != 0) {
    return agreed;
  }
  ZqRunPart part(share, run.TakeResults(), records.Tables());
  // A run of one process keeps no copy of its own state files.
  const auto gathered = group.GetSize() > 1 ? group.GatherFiles(part.StateFiles())
                                            : std::vector<std::map<std::string, std::string>>();
  int written = 0;
  if (group.GetRank() == 0) {
    written = WriteMerged(group, options, factory, part, gathered, records, output, info, *log);
  } else if (!SendRecords(group, records, scratch.Path(), why)) {
    std::cerr << "zqxrays: " << why << '\n';
    written = kExitOutputFailed;
  }
  return Agree(group, written, "");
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

int Main(int argc, char** argv, const ZqRankGroup& group) {
  CLI::App app{"zqxrays: photon-emitting processes on a particle gun through layers"};
  const CLI::Validator notEmpty(NotEmpty, "NOT EMPTY");
  const CLI::Validator decimal(Decimal, "DECIMAL");
  app.require_subcommand(1);
  app.set_version_flag("--version", ZqProgramVersion());
  RunOptions options;
  CLI::App* run = app.add_subcommand("run", "run the events of a JSON configuration");
  run->add_option("config", options.config, "the configuration (JSON)")->required();
  run->add_option("--events", options.events, "number of events (overrides the config)")
      ->transform(decimal)
      ->check(CLI::Range(1, 1000000000));
  run->add_option("--first-event", options.firstEvent,
                  "run the events from this one on (default 0), each drawn as in the run of "
                  "all the events; result folders of consecutive ranges merge with `merge`")
      ->transform(decimal)
      ->check(CLI::Range(0, std::numeric_limits<int>::max()));
  run->add_option("--seed", options.seed, "random seed (overrides the config)")
      ->transform(decimal)
      ->check(CLI::Range(0L, 2147483647L));
  run->add_option("--output", options.output,
                  "output folder, replaced as a whole by the result (created if missing)")
      ->check(notEmpty);
  run->add_flag("--progress", options.progress,
                "show a progress bar on standard error even when it is not a terminal");
  run->add_flag("--verbose", options.verbose, kVerboseHelp);
  AddTableOptions(*run, options.tables);
  run->add_option("--threads", options.threads,
                  "threads that run the events (default: the CPUs this process may use, "
                  "shared by the MPI processes on its machine; the results do not depend on it)")
      ->transform(decimal)
      ->check(CLI::Range(1, 1024));
  ZqXTRTableReportOptions xtr;
  xtr.output = "zqxrays-output";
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
  tables->add_flag("--verbose", xtr.verbose, kVerboseHelp);
  TableOptions xtrTables;
  AddTableOptions(*tables, xtrTables);
  std::string mergeOutput;
  std::vector<std::string> mergeInputs;
  CLI::App* merge = app.add_subcommand(
      "merge",
      "merge the result folders of ranges of events of one run into the folder of one run");
  merge
      ->add_option("output", mergeOutput,
                   "the merged folder, replaced as a whole (created if missing)")
      ->required()
      ->check(notEmpty);
  merge->add_option("folders", mergeInputs, "result folders of `run` over consecutive ranges")
      ->required();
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
  if (ZqRankGroup::LaunchedSize() > 1 && !ZqRankGroup::IsAvailable()) {
    std::cerr << "zqxrays: started as one of " << ZqRankGroup::LaunchedSize()
              << " MPI processes, but built without MPI: install libopenmpi-dev and build again\n";
    return kExitBadConfig;
  }
  if (group.GetSize() > 1 && !run->parsed()) {
    if (group.GetRank() == 0) {
      std::cerr << "zqxrays: only `run` runs as several MPI processes\n";
    }
    return kExitBadConfig;
  }
  if (merge->parsed()) {
    return ZqMergeResultFolders(mergeOutput, mergeInputs, std::cout, std::cerr);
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
    xtr.terminal = isatty(STDERR_FILENO) != 0;
    xtr.progress = xtr.progress || xtr.terminal;
    xtr.tableCache = TableCache(xtrTables);
    xtr.tableThreads = TableThreads(xtrTables, group);
    const ZqFatalReportHandler fatalReports;
    return ZqWriteXTRTableReport(xtr, std::cout, std::cerr);
  }
  return Run(options, group);
}

} // namespace

int main(int argc, char** argv) {
  ZqRankGroup group(argc, argv);
  try {
    return Main(argc, argv, group);
  } catch (const std::exception& e) {
    std::cerr << "zqxrays: fatal error during the run: " << e.what()
              << "\nzqxrays: nothing was written" << std::endl;
    // The other processes may be waiting for this one.
    group.Abort(kExitFatal);
    return kExitFatal;
  }
}
