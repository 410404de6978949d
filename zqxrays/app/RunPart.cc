#include "zqxrays/app/RunPart.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/output/StateReader.hh"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

constexpr const char* kFormat = "zqxrays-merge";
constexpr int kVersion = 4;
constexpr const char* kEventTable = "events.csv";

// The configuration without the number of events, which differs between
// parts, and the seed, compared by itself.
nlohmann::json WithoutEvents(nlohmann::json configuration) {
  configuration.erase("events");
  configuration.erase("seed");
  return configuration;
}

} // namespace

ZqRunPart::ZqRunPart(ZqProvenance provenance, std::unique_ptr<ZqRunResults> results,
                     std::vector<ZqRecordTable> recordTables)
    : fProvenance(std::move(provenance)), fResults(std::move(results)),
      fRecordTables(std::move(recordTables)) {
  // The check reads the members, since the parameters have been moved from by now. The results
  // must not be null.
  if (fProvenance.events != fResults->GetSummary().GetNumberOfEvents()) {
    throw std::invalid_argument("ZqRunPart: a provenance of another number of events");
  }
}

long long ZqRunPart::GetEndEvent() const {
  // Widening before the addition keeps the sum from overflowing int: a range starting at
  // 2000000000 with 2000000000 events ends at 4000000000.
  return static_cast<long long>(fProvenance.firstEvent) + fProvenance.events;
}

nlohmann::json ZqRunPart::StateJson() const {
  const ZqDetectorSummary* detector = fResults->GetDetector();
  nlohmann::json tables = nlohmann::json::array();
  for (const ZqRecordTable& table : fRecordTables) {
    tables.push_back(table.ToJson());
  }
  return {{"format", kFormat},
          {"version", kVersion},
          {"provenance", fProvenance.ToJson()},
          {"summary", fResults->GetSummary().GetState()},
          {"layers", detector ? detector->GetState() : nlohmann::json()},
          {"optical_transport", fResults->GetOpticalTransport() != nullptr
                                    ? fResults->GetOpticalTransport()->ToJson()
                                    : nlohmann::json()},
          {"record_tables", tables}};
}

std::map<std::string, std::string> ZqRunPart::StateFiles() const {
  std::map<std::string, std::string> files = {{kStateFile, StateJson().dump(2) + "\n"}};
  if (const ZqDetectorSummary* detector = fResults->GetDetector()) {
    files[kEventTable] = detector->GetTable().Content();
  }
  return files;
}

std::map<std::string, std::string> ZqRunPart::OutputFiles() {
  ZqRunSummary& summary = fResults->GetSummary();
  // The entries must be in the summary before its OutputFiles is called below, or the written
  // files would lack them. This is why the method is not const.
  summary.AddEntry("provenance", fProvenance.ToJson());
  for (const ZqRecordTable& table : fRecordTables) {
    summary.AddEntry(table.entry, table.summary);
  }
  std::map<std::string, std::string> files = summary.OutputFiles();
  files[kStateFile] = StateJson().dump(2) + "\n";
  return files;
}

namespace {

std::string Quoted(const std::vector<std::string>& names) {
  return names.empty() ? "none" : ZqQuotedNames(names);
}

// The entries of summary.json that the configuration's record files have, in
// order, with their formats.
std::vector<std::pair<std::string, std::string>> RecordEntries(const ZqRunConfig& config) {
  const auto format = [](ZqRecordFormat f) { return f == ZqRecordFormat::Hdf5 ? "hdf5" : "csv"; };
  std::vector<std::pair<std::string, std::string>> entries;
  if (config.output.photons) {
    entries.emplace_back("photon_records", format(config.output.photons->format));
  }
  if (config.opticalPhotons.mode != ZqOpticalPhotonMode::Tracks) {
    entries.emplace_back("optical_records", format(config.opticalPhotons.format));
  }
  if (config.output.hits) {
    entries.emplace_back("hit_records", format(config.output.hits->format));
  }
  return entries;
}

// What the configuration of a part's provenance asks for, as the reader reads
// it (the part's events aside, which may be none for a share of an MPI run).
ZqRunConfig PartConfiguration(const ZqProvenance& provenance, const ZqProcessFactory& factory) {
  nlohmann::json configuration = WithoutEvents(provenance.configuration);
  ZqRunConfig config;
  if (const auto error = ZqParseRunConfig(configuration, factory, config)) {
    throw ZqStateError(error->field.empty() ? "provenance.configuration"
                                            : "provenance.configuration." + error->field,
                       error->message);
  }
  const auto seed = provenance.configuration.find("seed");
  if (seed != provenance.configuration.end() && *seed != provenance.seed) {
    throw ZqStateError("provenance.configuration.seed",
                       "is not the provenance's seed " + std::to_string(provenance.seed));
  }
  return config;
}

// The events of the part's event table are its range, in order.
void CheckEventTable(const ZqEventTableCsv& table, const ZqProvenance& provenance) {
  if (table.GetNumberOfRows() != static_cast<std::size_t>(provenance.events)) {
    throw ZqStateError("", std::to_string(table.GetNumberOfRows()) + " rows for the " +
                               std::to_string(provenance.events) + " events of the part");
  }
  for (std::size_t i = 0; i < table.GetNumberOfRows(); ++i) {
    const double event = table.GetRow(i)[0];
    if (event != static_cast<double>(provenance.firstEvent) + static_cast<double>(i)) {
      throw ZqStateError("line " + std::to_string(i + 2),
                         "the row of event " + std::to_string(provenance.firstEvent + i) +
                             " holds event " + std::to_string(event));
    }
  }
}

// Photons made as tracks are those of the photon records, the others those
// of the optical records (generation records or counts); hits are photons
// detected after their transport.
void CheckRecordCounts(const ZqRunSummary& summary, const std::vector<ZqRecordTable>& tables) {
  long long tracked = 0;
  long long recorded = 0;
  for (std::size_t i = 0; i < summary.GetProcessNames().size(); ++i) {
    const long long tracks = summary.GetTrackedPhotons(i);
    if (__builtin_add_overflow(tracked, tracks, &tracked) ||
        __builtin_add_overflow(recorded, summary.GetTotalPhotons(i) - tracks, &recorded)) {
      throw ZqStateError("summary.processes", "photons beyond the range of their sum");
    }
  }
  long long optical = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    if (tables[i].entry == "hit_records") {
      continue; // photons detected after transport, not counted by the processes
    }
    const long long photons = tables[i].summary.at("photons").get<long long>();
    const bool tracks = tables[i].entry == "photon_records";
    if (photons != (tracks ? tracked : recorded)) {
      throw ZqStateError("record_tables[" + std::to_string(i) + "].summary.photons",
                         std::to_string(photons) + " photons, but the summary's processes made " +
                             std::to_string(tracks ? tracked : recorded) +
                             (tracks ? " photon tracks" : " photons without a track"));
    }
    optical += tracks ? 0 : photons;
  }
  if (recorded != optical) {
    throw ZqStateError("summary.processes",
                       std::to_string(recorded) + " photons without a track and no record of them");
  }
}

} // namespace

std::unique_ptr<ZqRunPart> ZqRunPart::FromFiles(const std::map<std::string, std::string>& files,
                                                const ZqProcessFactory& factory,
                                                std::string& error) {
  const auto state = files.find(kStateFile);
  if (state == files.end()) {
    error = std::string("no ") + kStateFile;
    return nullptr;
  }
  const nlohmann::json json = nlohmann::json::parse(state->second, nullptr, false);
  if (json.is_discarded() || !json.is_object() || !json.contains("format") ||
      json["format"] != kFormat || !json.contains("version") || json["version"] != kVersion) {
    error = std::string(kStateFile) + ": not as this program writes it (not JSON of the format \"" +
            kFormat + "\" version " + std::to_string(kVersion) + ")";
    return nullptr;
  }
  const char* file = kStateFile;
  try {
    const ZqStateReader reader(json);
    ZqProvenance provenance = ZqProvenance::FromJson(json.at("provenance"), "provenance");
    const ZqRunConfig config = PartConfiguration(provenance, factory);
    const ZqRunSummary summary = ZqRunSummary::FromState(reader["summary"].Value(), "summary");
    if (provenance.events != summary.GetNumberOfEvents()) {
      reader["summary"]["events"].Fail("the range holds " + std::to_string(provenance.events) +
                                       " events");
    }
    summary.CheckConsistency("summary");
    std::vector<std::string> names;
    for (const ZqProcessConfig& process : config.processes) {
      names.push_back(process.name);
    }
    if (summary.GetProcessNames() != names) {
      reader["summary"]["processes"].Fail("the processes " + Quoted(summary.GetProcessNames()) +
                                          " are not those of the configuration, " + Quoted(names));
    }
    std::optional<ZqDetectorSummary> detector;
    const auto sensitive =
        ZqLayerNamesWhere(config, [](const ZqLayerConfig& l) { return l.sensitive; });
    const auto photodetectors =
        ZqLayerNamesWhere(config, [](const ZqLayerConfig& l) { return l.photodetector; });
    const auto readout =
        ZqLayerNamesWhere(config, [](const ZqLayerConfig& l) { return l.sensitive && l.readout; });
    const ZqStateReader layers = reader["layers"];
    if (layers.IsNull() != (sensitive.empty() && photodetectors.empty())) {
      layers.Fail(layers.IsNull() ? "missing beside the configuration's read-out layers"
                                  : "given, but the configuration has no read-out layer");
    }
    if (!layers.IsNull()) {
      const nlohmann::json expected = {{"sensitive", sensitive},
                                       {"photodetectors", photodetectors},
                                       {"readout", readout},
                                       {"deposit_max_MeV", config.gun.kineticEnergy}};
      if (layers.Value() != expected) {
        layers.Fail("not the read-out layers of the configuration, " + expected.dump());
      }
      const auto table = files.find(kEventTable);
      if (table == files.end()) {
        error = std::string("no ") + kEventTable + " beside the read-out layers of " + kStateFile;
        return nullptr;
      }
      file = kEventTable;
      const auto rows = ZqEventTableCsv::Parse(table->second, error);
      if (!rows) {
        error = std::string(kEventTable) + ": " + error;
        return nullptr;
      }
      CheckEventTable(*rows, provenance);
      file = kStateFile;
      detector = ZqDetectorSummary::FromState(layers.Value(), *rows, "layers");
    }
    std::optional<ZqOpticalTransportSummary> optical;
    const ZqStateReader transport = reader["optical_transport"];
    if (transport.IsNull() == config.transport.optical) {
      transport.Fail(config.transport.optical ? "missing beside the optical transport"
                                              : "given, but the configuration transports no "
                                                "optical photon");
    }
    if (!transport.IsNull()) {
      optical = ZqOpticalTransportSummary::FromState(transport.Value(), transport.GetPath());
      if (optical->GetMaxBounces() != config.transport.maxOpticalBounces) {
        transport["max_bounces"].Fail("not the configuration's " +
                                      std::to_string(config.transport.maxOpticalBounces));
      }
    }
    std::vector<ZqRecordTable> tables;
    const ZqStateReader recordTables = reader["record_tables"];
    for (std::size_t i = 0; i < recordTables.Size(); ++i) {
      tables.push_back(ZqRecordTable::FromJson(recordTables[i].Value(), recordTables[i].GetPath()));
    }
    const auto entries = RecordEntries(config);
    for (std::size_t i = 0; i < std::max(tables.size(), entries.size()); ++i) {
      if (i >= tables.size() || i >= entries.size() || tables[i].entry != entries[i].first ||
          tables[i].summary.at("format") != entries[i].second) {
        std::string asked;
        for (const auto& [entry, format] : entries) {
          asked += (asked.empty() ? "" : ", ") + entry + " (" + format + ")";
        }
        recordTables.Fail("not the record files the configuration asks for: " +
                          (asked.empty() ? std::string("none") : asked));
      }
    }
    CheckRecordCounts(summary, tables);
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const long long detected = optical ? optical->GetCounts().detected : 0;
      if (tables[i].entry == "hit_records" &&
          tables[i].summary.at("photons").get<long long>() != detected) {
        recordTables[i]["summary"]["photons"].Fail("not the " + std::to_string(detected) +
                                                   " photons the optical transport detected");
      }
    }
    return std::make_unique<ZqRunPart>(std::move(provenance),
                                       std::make_unique<ZqRunResults>(summary, detector, optical),
                                       std::move(tables));
  } catch (const ZqStateError& e) {
    error = std::string(file) + ": " + e.what();
    return nullptr;
  }
}

std::string ZqRunPart::DifferenceFrom(const ZqRunPart& other) const {
  const ZqProvenance& a = fProvenance;
  const ZqProvenance& b = other.fProvenance;
  // The first difference found is the one reported, so parts from two program versions are told
  // apart by version even if their configurations differ too.
  if (a.programVersion != b.programVersion) {
    return "program versions (" + a.programVersion + " and " + b.programVersion + ")";
  }
  if (a.command != b.command || WithoutEvents(a.configuration) != WithoutEvents(b.configuration)) {
    return "configurations";
  }
  if (a.seed != b.seed) {
    return "seeds (" + std::to_string(a.seed) + " and " + std::to_string(b.seed) + ")";
  }
  const std::vector<ZqRecordTable>& p = fRecordTables;
  const std::vector<ZqRecordTable>& q = other.fRecordTables;
  // The sizes are compared first because std::equal takes its length from p alone and would read
  // past the end of a shorter q.
  if (p.size() != q.size() ||
      !std::equal(p.begin(), p.end(), q.begin(),
                  [](const ZqRecordTable& a, const ZqRecordTable& b) { return a.SameKind(b); })) {
    return "record tables";
  }
  return "";
}

void ZqRunPart::Append(const ZqRunPart& next) {
  // Both conditions are tested before any member changes, so a refused part leaves this one as it
  // was. A part of events 0 to 99 ends at 100 and accepts a part whose first event is 100, neither
  // 99 nor 101.
  if (!DifferenceFrom(next).empty() || next.GetFirstEvent() != GetEndEvent()) {
    throw std::invalid_argument("ZqRunPart::Append: not the next part of the same run");
  }
  fResults->Merge(*next.fResults);
  fProvenance.events += next.fProvenance.events;
  // The configuration repeats the event count, so it follows the sum: 100 events joined with 50
  // give 150 in both places.
  fProvenance.configuration["events"] = fProvenance.events;
  for (std::size_t i = 0; i < fRecordTables.size(); ++i) {
    // DifferenceFrom has established that both lists have the same length and kinds in the same
    // order, so the index pairs matching tables.
    fRecordTables[i].AddCounts(next.fRecordTables[i]);
  }
}
