// The photons of a run's generation records: the rows of its gensteps file
// read back and each record's photons made again by the processes of the
// run's own configuration, bit for bit those of the tracks mode.
#include "Module.hh"

#include "zqxrays/app/RunPart.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/output/GenstepPhotons.hh"
#include "zqxrays/app/output/RegularFile.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <pybind11/stl.h>

#include <filesystem>
#include <map>
#include <set>

namespace zqpy {
namespace {

namespace fs = std::filesystem;
using ZqPhysicalConstants::kElectronVolt;

// The part a result folder holds (its merge.json and events.csv).
std::unique_ptr<ZqRunPart> Part(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const char* name : {ZqRunPart::kStateFile, "events.csv"}) {
    std::string content, why;
    const ZqFileRead read = ZqReadRegularFile((folder / name).string(), content, why);
    if (read == ZqFileRead::kRefused ||
        (read == ZqFileRead::kMissing && name == ZqRunPart::kStateFile)) {
      Refuse("results",
             (folder / name).string() + (read == ZqFileRead::kMissing ? " is missing" : " " + why));
    }
    if (read == ZqFileRead::kRead) {
      files[name] = std::move(content);
    }
  }
  std::string why;
  std::unique_ptr<ZqRunPart> part = ZqRunPart::FromFiles(files, Factory(), why);
  if (!part) {
    Refuse("results", folder.string() + ": " + why);
  }
  return part;
}

py::dict PhotonsFromGensteps(const py::object& results,
                             const std::optional<std::vector<long long>>& records) {
  fs::path folder = py::module_::import("os").attr("fspath")(results).cast<std::string>();
  std::error_code code;
  if (fs::is_regular_file(folder, code)) {
    folder = folder.parent_path().empty() ? fs::path(".") : folder.parent_path();
  }
  const std::unique_ptr<ZqRunPart> part = Part(folder);
  const ZqRecordTable* table = nullptr;
  for (const ZqRecordTable& candidate : part->GetRecordTables()) {
    table = candidate.dataset == "gensteps" ? &candidate : table;
  }
  if (table == nullptr) {
    Refuse("results", folder.string() +
                          " holds no generation records (a run of "
                          "\"optical_photons\": {\"mode\": \"gensteps\"} writes them)");
  }
  ZqRunConfig config;
  if (const auto error = ZqParseRunConfig(part->GetProvenance().configuration, Factory(), config)) {
    throw py::value_error(error->What());
  }
  ZqConfigError error;
  const std::unique_ptr<ZqRunSetup> setup = ZqRunSetup::Build(config, Factory(), error);
  if (!setup) {
    throw py::value_error(error.What());
  }
  const ZqGenstepPhotons regenerate(*setup, *table);
  const std::size_t columns = regenerate.GetNumberOfColumns();
  std::set<long long> wanted;
  if (records) {
    wanted.insert(records->begin(), records->end());
  }
  std::vector<long long> record, event, parent, step;
  std::vector<std::string> process, volume;
  std::vector<double> energy, time, position, direction, polarization;
  long long row = 0;
  std::string why;
  const auto sink = [&](const std::vector<double>& rows) {
    for (std::size_t at = 0; at + columns <= rows.size(); at += columns, ++row) {
      if (records && wanted.count(row) == 0) {
        continue;
      }
      const double* values = rows.data() + at;
      for (const ZqGeneratedPhoton& photon : regenerate.Photons(values)) {
        record.push_back(row);
        event.push_back(static_cast<long long>(regenerate.Value(values, "event")));
        parent.push_back(static_cast<long long>(regenerate.Value(values, "parent_id")));
        step.push_back(static_cast<long long>(regenerate.Value(values, "step")));
        process.push_back(regenerate.Label(values, "process"));
        volume.push_back(regenerate.Label(values, "volume"));
        energy.push_back(photon.energy / kElectronVolt);
        time.push_back(photon.time);
        for (int k = 0; k < 3; ++k) {
          position.push_back(photon.position[k]);
          direction.push_back(photon.direction[k]);
          polarization.push_back(photon.polarization[k]);
        }
      }
    }
  };
  bool read = false;
  {
    py::gil_scoped_release released;
    read = table->Read(folder.string(), 8192, sink, why);
  }
  if (!read) {
    Refuse("results", why);
  }
  const auto n = static_cast<py::ssize_t>(record.size());
  const auto integers = [](const std::vector<long long>& values) {
    return py::array_t<long long>(static_cast<py::ssize_t>(values.size()), values.data());
  };
  const auto vectors = [n](const std::vector<double>& values) {
    return py::array_t<double>({n, py::ssize_t(3)}, values.data());
  };
  const py::object array = py::module_::import("numpy").attr("array");
  py::dict photons;
  photons["record"] = integers(record);
  photons["event"] = integers(event);
  photons["process"] = array(process, py::arg("dtype") = "str");
  photons["volume"] = array(volume, py::arg("dtype") = "str");
  photons["parent_id"] = integers(parent);
  photons["step"] = integers(step);
  photons["position_mm"] = vectors(position);
  photons["direction"] = vectors(direction);
  photons["polarization"] = vectors(polarization);
  photons["energy_eV"] = py::array_t<double>(n, energy.data());
  photons["time_ns"] = py::array_t<double>(n, time.data());
  return photons;
}

} // namespace

void BindRecords(py::module_& m) {
  m.def("photons_from_gensteps", &PhotonsFromGensteps, py::call_guard<LibraryLock>(),
        py::arg("results"), py::arg("records") = py::none(),
        R"doc(The photons of the generation records of a run ("optical_photons": {"mode":
"gensteps"}): results is its result folder (or the gensteps.h5 or gensteps.csv
in it, with its merge.json beside it). Each record is read back and its
photons are made again from its own random stream by the processes of the
run's configuration, bit for bit the photons the run makes as tracks with
{"mode": "tracks", "step_streams": true} (and writes as photon records).
records, when given, are the row numbers (from 0) of the records to make.
Returns a dict of arrays, one row per photon in the order of the records:
"record" (its row), "event", "process", "volume", "parent_id", "step",
"position_mm" (n, 3), "direction" (n, 3), "polarization" (n, 3),
"energy_eV" (n), "time_ns" (n).)doc");
}

} // namespace zqpy
