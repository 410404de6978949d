#include "zqxrays/app/RunPart.hh"

#include <stdexcept>

namespace {

constexpr const char* kFormat = "zqxrays-merge";
constexpr int kVersion = 2;
constexpr const char* kEventTable = "events.csv";

const char* TypeName(ZqRecordType type) {
  return type == ZqRecordType::Integer ? "integer" : type == ZqRecordType::Real ? "real" : "label";
}

nlohmann::json ColumnsJson(const std::vector<ZqRecordColumn>& columns) {
  nlohmann::json json = nlohmann::json::array();
  for (const ZqRecordColumn& column : columns) {
    json.push_back(
        {{"name", column.name}, {"type", TypeName(column.type)}, {"labels", column.labels}});
  }
  return json;
}

std::vector<ZqRecordColumn> ColumnsFromJson(const nlohmann::json& json) {
  std::vector<ZqRecordColumn> columns;
  for (const nlohmann::json& column : json) {
    const auto type = column.at("type").get<std::string>();
    if (type != "integer" && type != "real" && type != "label") {
      throw std::invalid_argument("a column of type \"" + type + "\"");
    }
    columns.push_back({column.at("name").get<std::string>(),
                       type == "integer" ? ZqRecordType::Integer
                       : type == "real"  ? ZqRecordType::Real
                                         : ZqRecordType::Label,
                       column.at("labels").get<std::vector<std::string>>()});
  }
  return columns;
}

bool SameColumns(const std::vector<ZqRecordColumn>& a, const std::vector<ZqRecordColumn>& b) {
  return ColumnsJson(a) == ColumnsJson(b);
}

// The configuration without the number of events, which differs between
// parts, and the seed, compared by itself.
nlohmann::json WithoutEvents(nlohmann::json configuration) {
  configuration.erase("events");
  configuration.erase("seed");
  return configuration;
}

} // namespace

ZqRunPart::ZqRunPart(ZqProvenance provenance, std::unique_ptr<ZqRunResults> results,
                     nlohmann::json photonRecords, const std::vector<ZqRecordColumn>& recordColumns)
    : fProvenance(std::move(provenance)), fResults(std::move(results)),
      fPhotonRecords(std::move(photonRecords)), fRecordColumns(recordColumns) {
  if (fProvenance.events != fResults->GetSummary().GetNumberOfEvents()) {
    throw std::invalid_argument("ZqRunPart: a provenance of another number of events");
  }
}

long long ZqRunPart::GetEndEvent() const {
  return static_cast<long long>(fProvenance.firstEvent) + fProvenance.events;
}

nlohmann::json ZqRunPart::StateJson() const {
  const ZqDetectorSummary* detector = fResults->GetDetector();
  nlohmann::json records = fPhotonRecords;
  if (!records.is_null()) {
    records["columns"] = ColumnsJson(fRecordColumns);
  }
  return {{"format", kFormat},
          {"version", kVersion},
          {"provenance", fProvenance.ToJson()},
          {"summary", fResults->GetSummary().GetState()},
          {"layers", detector ? detector->GetState() : nlohmann::json()},
          {"photon_records", records}};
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
  if (!fPhotonRecords.is_null()) {
    summary.AddEntry("photon_records", fPhotonRecords);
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
    nlohmann::json records = json.at("photon_records");
    std::vector<ZqRecordColumn> columns;
    if (!records.is_null()) {
      columns = ColumnsFromJson(records.at("columns"));
      records.erase("columns");
    }
    return std::make_unique<ZqRunPart>(std::move(provenance),
                                       std::make_unique<ZqRunResults>(summary, detector),
                                       std::move(records), columns);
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
  const nlohmann::json& p = fPhotonRecords;
  const nlohmann::json& q = other.fPhotonRecords;
  if (p.is_null() != q.is_null() ||
      (!p.is_null() && (p.at("format") != q.at("format") || p.at("sample") != q.at("sample") ||
                        !SameColumns(fRecordColumns, other.fRecordColumns)))) {
    return "photon records";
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
  if (!fPhotonRecords.is_null()) {
    for (const char* count : {"photons", "records"}) {
      fPhotonRecords[count] = fPhotonRecords.at(count).get<long long>() +
                              next.fPhotonRecords.at(count).get<long long>();
    }
  }
}
