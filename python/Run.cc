// Whole runs of a configuration, as `zqxrays run` makes them: the summary and
// the histograms of the output folder, as a dict and numpy arrays.
#include "Module.hh"

#include "zqxrays/app/ConfiguredRun.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/host/ObserverList.hh"

#include <pybind11/functional.h>

#include <pybind11/stl.h>

#include <sstream>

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

// After each event, with the interpreter lock, lets Python see an interrupt
// (Ctrl-C ends the run) and calls the progress callable.
class PythonRunObserver : public ZqRunObserver {
public:
  PythonRunObserver(int events, const std::optional<std::function<void(int, int)>>& progress)
      : fEvents(events), fProgress(progress) {}

  void EndEvent(int) override {
    py::gil_scoped_acquire gil;
    if (PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
    if (fProgress) {
      (*fProgress)(++fDone, fEvents);
    }
  }

private:
  int fEvents;
  int fDone = 0;
  const std::optional<std::function<void(int, int)>>& fProgress;
};

py::dict Run(const py::object& config, const std::optional<int>& events, const py::object& seed,
             int threads, const std::optional<std::function<void(int, int)>>& progress) {
  if (threads != 1) {
    Refuse("threads", "only 1 for now: runs use one thread");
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
  PythonRunObserver python(run.events, progress);
  ZqObserverList observers;
  observers.Add(&configured->GetRecorders());
  observers.Add(&python);
  {
    py::gil_scoped_release released;
    configured->Run(&observers);
  }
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
seed gives the same result. threads must be 1 for now: runs use one thread.
progress, when given, is called as progress(events done, events) after each
event; the run releases the interpreter lock meanwhile, and an interrupt
(Ctrl-C) or an exception of progress ends it.)doc");
}

} // namespace zqpy
