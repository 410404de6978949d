#include "zqxrays/app/RunPart.hh"

#include <algorithm>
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
  if (fProvenance.events != fResults->GetSummary().GetNumberOfEvents()) {
    throw std::invalid_argument("ZqRunPart: a provenance of another number of events");
  }
}

long long ZqRunPart::GetEndEvent() const {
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
  summary.AddEntry("provenance", fProvenance.ToJson());
  for (const ZqRecordTable& table : fRecordTables) {
    summary.AddEntry(table.entry, table.summary);
  }
  std::map<std::string, std::string> files = summary.OutputFiles();
  files[kStateFile] = StateJson().dump(2) + "\n";
  return files;
}

std::unique_ptr<ZqRunPart> ZqRunPart::FromFiles(const std::map<std::string, std::string>& files,
                                                std::string& error) {
  const auto state = files.find(kStateFile);
  if (state == files.end()) {
    error = std::string("no ") + kStateFile;
    return nullptr;
  }
  try {
    const nlohmann::json json = nlohmann::json::parse(state->second);
    if (json.at("format") != kFormat || json.at("version") != kVersion) {
      error = std::string(kStateFile) + ": not of the format \"" + kFormat + "\" version " +
              std::to_string(kVersion);
      return nullptr;
    }
    ZqProvenance provenance = ZqProvenance::FromJson(json.at("provenance"));
    const ZqRunSummary summary = ZqRunSummary::FromState(json.at("summary"));
    if (provenance.firstEvent < 0 || provenance.events != summary.GetNumberOfEvents()) {
      error = std::string(kStateFile) + ": the range does not agree with the summary's events";
      return nullptr;
    }
    std::optional<ZqDetectorSummary> detector;
    if (!json.at("layers").is_null()) {
      const auto table = files.find(kEventTable);
      if (table == files.end()) {
        error = std::string("no ") + kEventTable + " beside the read-out layers of " + kStateFile;
        return nullptr;
      }
      const auto rows = ZqEventTableCsv::Parse(table->second, error);
      if (!rows) {
        error = std::string(kEventTable) + ": " + error;
        return nullptr;
      }
      detector = ZqDetectorSummary::FromState(json.at("layers"), *rows);
    }
    std::optional<ZqOpticalTransportSummary> optical;
    if (!json.at("optical_transport").is_null()) {
      optical = ZqOpticalTransportSummary::FromState(json.at("optical_transport"));
    }
    std::vector<ZqRecordTable> tables;
    for (const nlohmann::json& table : json.at("record_tables")) {
      tables.push_back(ZqRecordTable::FromJson(table));
    }
    return std::make_unique<ZqRunPart>(std::move(provenance),
                                       std::make_unique<ZqRunResults>(summary, detector, optical),
                                       std::move(tables));
  } catch (const std::exception& e) {
    error = std::string(kStateFile) + ": not as this program writes it (" + e.what() + ")";
    return nullptr;
  }
}

std::string ZqRunPart::DifferenceFrom(const ZqRunPart& other) const {
  const ZqProvenance& a = fProvenance;
  const ZqProvenance& b = other.fProvenance;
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
  if (p.size() != q.size() ||
      !std::equal(p.begin(), p.end(), q.begin(),
                  [](const ZqRecordTable& a, const ZqRecordTable& b) { return a.SameKind(b); })) {
    return "record tables";
  }
  return "";
}

void ZqRunPart::Append(const ZqRunPart& next) {
  if (!DifferenceFrom(next).empty() || next.GetFirstEvent() != GetEndEvent()) {
    throw std::invalid_argument("ZqRunPart::Append: not the next part of the same run");
  }
  fResults->Merge(*next.fResults);
  fProvenance.events += next.fProvenance.events;
  fProvenance.configuration["events"] = fProvenance.events;
  for (std::size_t i = 0; i < fRecordTables.size(); ++i) {
    fRecordTables[i].AddCounts(next.fRecordTables[i]);
  }
}
