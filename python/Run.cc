// Whole runs of a configuration, as `zqxrays run` makes them: the summary and
// the histograms of the output folder, as a dict and numpy arrays.
#include "Module.hh"

#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/config/RunConfig.hh"

#include <pybind11/functional.h>

#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zqpy {
namespace {

// The columns of a CSV file the summary writes (a header line of names, then
// numbers): each column as an array, "count" and "event" as integers.
py::dict Columns(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::istringstream header(line);
  for (std::string name; std::getline(header, name, ',');) {
    names.push_back(name);
  }
  std::vector<std::vector<double>> values(names.size());
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string cell;
    for (std::size_t i = 0; i < names.size() && std::getline(row, cell, ','); ++i) {
      values[i].push_back(std::stod(cell));
    }
  }
  py::dict columns;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const py::array_t<double> column(static_cast<py::ssize_t>(values[i].size()), values[i].data());
    const bool integers = names[i] == "count" || names[i] == "event";
    columns[names[i].c_str()] =
        integers ? py::object(column.attr("astype")("int64")) : py::object(column);
  }
  return columns;
}

// Per entry of the summary (a process, a read-out layer), each histogram it
// names ("energy_histogram": its file, under- and overflow, axis) as
// {name: {"energy": {columns..., "underflow", "overflow", ...}}}.
py::dict Histograms(const nlohmann::json& entries,
                    const std::map<std::string, std::string>& files) {
  const std::string suffix = "_histogram";
  py::dict histograms;
  for (const nlohmann::json& entry : entries) {
    py::dict own;
    for (const auto& item : entry.items()) {
      const std::string& key = item.key();
      if (key.size() <= suffix.size() ||
          key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0 ||
          !item.value().is_object() || !item.value().contains("file")) {
        continue;
      }
      py::dict histogram = Columns(files.at(item.value().at("file").get<std::string>()));
      for (const auto& field : item.value().items()) {
        if (field.key() != "file") {
          histogram[field.key().c_str()] = ToPython(field.value());
        }
      }
      own[key.substr(0, key.size() - suffix.size()).c_str()] = histogram;
    }
    histograms[entry.at("name").get<std::string>().c_str()] = own;
  }
  return histograms;
}

// The read-out layers of the summary's "layers" section, sensitive ones and
// photodetectors.
nlohmann::json ReadOutLayers(const nlohmann::json& summary) {
  nlohmann::json layers = nlohmann::json::array();
  if (summary.contains("layers")) {
    for (const char* role : {"sensitive", "photodetectors"}) {
      for (const nlohmann::json& layer :
           summary.at("layers").value(role, nlohmann::json::array())) {
        layers.push_back(layer);
      }
    }
  }
  return layers;
}

// The events a run has done, counted on the threads that run them, and what
// the calling thread makes of them: with the interpreter lock it lets Python
// see an interrupt (Ctrl-C) and calls the progress callable once per event, in
// order. When either raises, the run is told to stop: every event done after
// that throws StopRun on the thread that ran it, which ends the run.
class RunProgress {
public:
  struct StopRun : std::runtime_error {
    StopRun() : std::runtime_error("the run was stopped from Python") {}
  };

  RunProgress(int events, const std::optional<std::function<void(int, int)>>& progress)
      : fEvents(events), fProgress(progress) {}

  // After each event, on the thread that ran it.
  void EventDone() {
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      ++fDone;
    }
    fChanged.notify_all();
    if (fStop.load()) {
      throw StopRun();
    }
  }
  // When the run has ended, on the thread that ran it.
  void Finished() {
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      fFinished = true;
    }
    fChanged.notify_all();
  }

  // Without the interpreter lock: until an event is done, the run has
  // finished, or an interrupt may be waiting. True once the run has finished.
  bool Wait() {
    std::unique_lock<std::mutex> lock(fMutex);
    fChanged.wait_for(lock, std::chrono::milliseconds(50),
                      [this] { return fFinished || fDone > fReported; });
    return fFinished;
  }

  // With the interpreter lock: the library's lines, the interrupts and the
  // progress of the events done since the last call. Throws what Python raised, the run told to
  // stop.
  void Report() {
    LogLibraryLines();
    int done = 0;
    {
      const std::lock_guard<std::mutex> lock(fMutex);
      done = fDone;
    }
    try {
      for (;;) {
        if (PyErr_CheckSignals() != 0) {
          throw py::error_already_set();
        }
        if (fReported == done) {
          return;
        }
        ++fReported;
        if (fProgress) {
          const CallbackScope callback("zqxrays.run");
          (*fProgress)(fReported, fEvents);
        }
      }
    } catch (...) {
      fStop.store(true);
      throw;
    }
  }

private:
  const int fEvents;
  const std::optional<std::function<void(int, int)>>& fProgress;
  std::mutex fMutex; // guards fDone and fFinished
  std::condition_variable fChanged;
  int fDone = 0;
  bool fFinished = false;
  int fReported = 0; // by the calling thread only
  std::atomic<bool> fStop{false};
};

// Runs the configuration on `threads` threads as the program does. On one
// thread the events run on the calling thread, which reports after each event
// (the set-up was made there, and its processes use that thread's transport).
// On several, the calling thread waits for the worker threads and reports
// meanwhile. Raises what Python raised during the run; FatalError when the run
// failed.
void RunEvents(ZqConfiguredRun& run, int threads, int events,
               const std::optional<std::function<void(int, int)>>& progress) {
  RunProgress reports(events, progress);
  std::string why;
  bool done = false;
  if (threads == 1) {
    const ZqThreadedRun::EventDone eventDone = [&reports] {
      reports.EventDone();
      py::gil_scoped_acquire gil;
      reports.Report();
    };
    py::gil_scoped_release released;
    done = run.Run(1, eventDone, why);
  } else {
    std::exception_ptr failure;
    std::thread runner([&] {
      try {
        done = run.Run(
            threads, [&reports] { reports.EventDone(); }, why);
      } catch (...) {
        failure = std::current_exception();
      }
      reports.Finished();
    });
    try {
      for (bool finished = false; !finished;) {
        {
          py::gil_scoped_release released;
          finished = reports.Wait();
        }
        reports.Report();
      }
    } catch (...) {
      py::gil_scoped_release released;
      runner.join();
      throw;
    }
    {
      py::gil_scoped_release released;
      runner.join();
    }
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
  if (!done) {
    RaiseFatal(why);
  }
}

py::dict Run(const py::object& config, const std::optional<int>& events, const py::object& seed,
             int threads, const std::optional<std::function<void(int, int)>>& progress) {
  if (threads < 1 || threads > 1024) {
    Refuse("threads", "must lie in 1 to 1024");
  }
  ZqRunConfig run;
  ReadConfig(config, Factory(), run);
  if (events) {
    if (*events < 1 || *events > 1000000000) {
      Refuse("events", "must lie in 1 to 1000000000");
    }
    run.events = *events;
  }
  run.seed = SeedArgument(seed).value_or(run.seed);
  ZqConfigError error;
  const std::unique_ptr<ZqConfiguredRun> configured = ZqConfiguredRun::Build(run, Factory(), error);
  if (!configured) {
    throw py::value_error(error.What());
  }
  WarnOfSetUp(configured->GetSetup());
  RunEvents(*configured, threads, run.events, progress);
  ZqRunSummary& summary = configured->GetSummary();
  const nlohmann::json document = summary.ToJson();
  py::dict result;
  result["summary"] = ToPython(document);
  const std::map<std::string, std::string> files = summary.OutputFiles();
  result["histograms"] = Histograms(document.at("processes"), files);
  result["layers"] = Histograms(ReadOutLayers(document), files);
  result["events"] = document.contains("layers")
                         ? Columns(files.at(document.at("layers").at("event_table")))
                         : py::dict();
  return result;
}

} // namespace

void BindRun(py::module_& m) {
  m.def("run", &Run, py::call_guard<LibraryLock>(), py::arg("config"),
        py::arg("events") = py::none(), py::arg("seed") = py::none(), py::arg("threads") = 1,
        py::arg("progress") = py::none(),
        R"doc(Runs a configuration (a dict, or the path of a JSON file) as `zqxrays run`
does, events and seed overriding the configuration's, and returns a dict:
"summary", the content of summary.json; "histograms", per process name per
histogram ("energy", "angle", "time", and "energy_scaled" where there is one)
the columns of its CSV file as numpy arrays (e.g. "energy_low_eV",
"energy_high_eV", "count") with its "underflow", "overflow" and axis;
"layers", the same for the read-out layers' histograms ("deposit",
"xtr_absorbed", "detected"); "events", the columns of the per-event table of
the read-out layers (events.csv; empty without read-out layers). The same
seed gives the same result on any number of threads (1 to 1024): with 1 the
events run on the calling thread, with more on as many worker threads, as
`zqxrays run --threads` runs them. progress, when given, is called on the
calling thread as progress(events done, events) once per event, in order;
the run releases the interpreter lock meanwhile, and an interrupt (Ctrl-C)
or an exception of progress ends it (on several threads within about 50 ms,
the events under way finishing first). progress may call the module's
functions that only compute; any other call (a run, a table build, a
material, drawn numbers) raises RuntimeError naming the run, which ends it.
A run that fails raises FatalError with the reason.)doc");
}

} // namespace zqpy
