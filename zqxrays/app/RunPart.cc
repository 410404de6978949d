#include "zqxrays/app/RunPart.hh"

#include <stdexcept>

namespace {

constexpr const char* kFormat = "zqxrays-merge";
constexpr int kVersion = 1;
constexpr const char* kEventTable = "events.csv";

} // namespace

ZqRunPart::Identity ZqRunPart::IdentityOf(nlohmann::json configuration, long seed) {
  configuration.erase("events");
  configuration.erase("seed");
  return {ZQXRAYS_VERSION, std::move(configuration), seed};
}

ZqRunPart::ZqRunPart(Identity identity, int firstEvent, std::unique_ptr<ZqRunResults> results)
    : fIdentity(std::move(identity)), fFirstEvent(firstEvent), fResults(std::move(results)) {}

long long ZqRunPart::GetEndEvent() const {
  return static_cast<long long>(fFirstEvent) + fResults->GetSummary().GetNumberOfEvents();
}

nlohmann::json ZqRunPart::StateJson() const {
  const ZqDetectorSummary* detector = fResults->GetDetector();
  return {{"format", kFormat},
          {"version", kVersion},
          {"program_version", fIdentity.programVersion},
          {"seed", fIdentity.seed},
          {"configuration", fIdentity.configuration},
          {"first_event", fFirstEvent},
          {"events", fResults->GetSummary().GetNumberOfEvents()},
          {"summary", fResults->GetSummary().GetState()},
          {"layers", detector ? detector->GetState() : nlohmann::json()}};
}

std::map<std::string, std::string> ZqRunPart::StateFiles() const {
  std::map<std::string, std::string> files = {{kStateFile, StateJson().dump(2) + "\n"}};
  if (const ZqDetectorSummary* detector = fResults->GetDetector()) {
    files[kEventTable] = detector->GetTable().Content();
  }
  return files;
}

std::map<std::string, std::string> ZqRunPart::OutputFiles() const {
  std::map<std::string, std::string> files = fResults->GetSummary().OutputFiles();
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
    const ZqRunSummary summary = ZqRunSummary::FromState(json.at("summary"));
    const int first = json.at("first_event").get<int>();
    if (first < 0 || summary.GetNumberOfEvents() < 0 ||
        json.at("events").get<int>() != summary.GetNumberOfEvents()) {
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
    Identity identity{json.at("program_version").get<std::string>(), json.at("configuration"),
                      json.at("seed").get<long>()};
    return std::make_unique<ZqRunPart>(std::move(identity), first,
                                       std::make_unique<ZqRunResults>(summary, detector));
  } catch (const std::exception& e) {
    error = std::string(kStateFile) + ": not as this program writes it (" + e.what() + ")";
    return nullptr;
  }
}

std::string ZqRunPart::DifferenceFrom(const ZqRunPart& other) const {
  if (fIdentity.programVersion != other.fIdentity.programVersion) {
    return "program versions (" + fIdentity.programVersion + " and " +
           other.fIdentity.programVersion + ")";
  }
  if (fIdentity.configuration != other.fIdentity.configuration) {
    return "configurations";
  }
  if (fIdentity.seed != other.fIdentity.seed) {
    return "seeds (" + std::to_string(fIdentity.seed) + " and " +
           std::to_string(other.fIdentity.seed) + ")";
  }
  return "";
}

void ZqRunPart::Append(const ZqRunPart& next) {
  if (!DifferenceFrom(next).empty() || next.fFirstEvent != GetEndEvent()) {
    throw std::invalid_argument("ZqRunPart::Append: not the next part of the same run");
  }
  fResults->Merge(*next.fResults);
}
