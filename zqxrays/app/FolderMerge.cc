#include "zqxrays/app/FolderMerge.hh"

#include "zqxrays/app/RunInfo.hh"
#include "zqxrays/app/RunPart.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/app/output/RegularFile.hh"
#include "zqxrays/app/output/ResultFolder.hh"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitRefused = 2;
constexpr std::size_t kBlockRows = 8192;

// A folder to merge: its part, and its own range and record tables (the
// first part becomes the merged one).
struct Input {
  std::string folder;
  std::unique_ptr<ZqRunPart> part;
  long long first;
  long long end;
  std::vector<ZqRecordTable> tables;
};

std::string Range(const Input& input) {
  return input.folder + " (events " + std::to_string(input.first) + " to " +
         std::to_string(input.end - 1) + ")";
}

// The files of a folder that rebuild its part: merge.json and, when there,
// events.csv; regular files only.
bool ReadStateFiles(const std::string& folder, std::map<std::string, std::string>& files,
                    std::string& error) {
  std::error_code code;
  if (!fs::is_directory(folder, code)) {
    error = "not a folder";
    return false;
  }
  for (const char* name : {ZqRunPart::kStateFile, "events.csv"}) {
    std::string content, why;
    const ZqFileRead read = ZqReadRegularFile((fs::path(folder) / name).string(), content, why);
    if (read == ZqFileRead::kRefused) {
      error = std::string(name) + " " + why;
      return false;
    }
    if (read == ZqFileRead::kRead) {
      files[name] = std::move(content);
    }
  }
  return true;
}

// What a part's records must be, checked as they are read: every event
// within the part's range and in order, every number finite, as many rows as
// its table says, and the photons of a "photons" column summing to its
// photons. Refusals name the part's file and the row.
class RowCheck {
public:
  RowCheck(const Input& input, const ZqRecordTable& table)
      : fInput(input), fTable(table), fFile(table.summary.at("file").get<std::string>()) {
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
      if (table.columns[i].name == "photons" && table.columns[i].type == ZqRecordType::Integer) {
        fPhotonsColumn = i;
      }
    }
  }

  // The rows of a block (one value per column, row after row); false with
  // the reason at the first that cannot be the part's.
  bool Rows(const std::vector<double>& rows, std::string& error) {
    const std::size_t columns = fTable.columns.size();
    for (std::size_t at = 0; at + columns <= rows.size(); at += columns, ++fRow) {
      const double event = rows[at];
      if (event < static_cast<double>(fInput.first) || event >= static_cast<double>(fInput.end)) {
        return Refuse("event " + Number(event) + " outside the part's " + Range(fInput), error);
      }
      if (event < fLastEvent) {
        return Refuse("event " + Number(event) + " after event " + Number(fLastEvent), error);
      }
      fLastEvent = event;
      for (std::size_t i = 0; i < columns; ++i) {
        if (!std::isfinite(rows[at + i])) {
          return Refuse(fTable.columns[i].name + " " + Number(rows[at + i]), error);
        }
      }
      if (fPhotonsColumn < columns) {
        fPhotons += rows[at + fPhotonsColumn];
      }
    }
    return true;
  }

  // After the last block: the counts of the part's table.
  bool Finish(std::string& error) const {
    const auto records = fTable.summary.at("records").get<long long>();
    const auto photons = fTable.summary.at("photons").get<long long>();
    if (static_cast<long long>(fRow) != records) {
      error = fInput.folder + ": " + fFile + ": " + std::to_string(fRow) +
              " records, but its merge.json says " + std::to_string(records);
      return false;
    }
    if (fPhotonsColumn < fTable.columns.size() && fPhotons != static_cast<double>(photons)) {
      error = fInput.folder + ": " + fFile + ": its records hold " + Number(fPhotons) +
              " photons, but its merge.json says " + std::to_string(photons);
      return false;
    }
    return true;
  }

private:
  static std::string Number(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
  }
  bool Refuse(const std::string& what, std::string& error) const {
    error = fInput.folder + ": " + fFile + " row " + std::to_string(fRow) + ": " + what;
    return false;
  }

  const Input& fInput;
  const ZqRecordTable& fTable;
  std::string fFile;
  std::size_t fPhotonsColumn = SIZE_MAX;
  std::size_t fRow = 0;
  double fLastEvent = -1.0;
  double fPhotons = 0.0; // whole numbers, exact below 2^53
};

// The parts' records of table `index`, in event order, as one file of the
// merged provenance in the output's temporary folder: 0, or the exit status
// with the reason (records of a part that cannot be read or are not its own,
// a file that cannot be written).
int WriteRecords(const std::vector<Input>& inputs, std::size_t index, const ZqRunPart& merged,
                 ZqResultFolder& target, std::string& error) {
  if (!target.Open(error)) {
    return kExitWriteFailed;
  }
  const ZqRecordTable& table = merged.GetRecordTables()[index];
  const auto writer =
      table.CreateWriter(target.GetTemporary().string(), merged.GetProvenance().ToJson(), error);
  if (!writer) {
    return kExitWriteFailed;
  }
  for (const Input& input : inputs) {
    const ZqRecordTable& own = input.tables[index];
    RowCheck check(input, own);
    bool fits = true;
    const auto append = [&](const std::vector<double>& rows) {
      if (fits && (fits = check.Rows(rows, error))) {
        writer->Append(rows);
      }
    };
    std::string why;
    if (!own.Read(input.folder, kBlockRows, append, why)) {
      error = input.folder + ": " + why;
      return kExitRefused;
    }
    if (!fits || !check.Finish(error)) {
      return kExitRefused;
    }
  }
  if (!writer->Close(error)) {
    return kExitWriteFailed;
  }
  return 0;
}

// run.json of the merge: its own times and host, and the parts' run.json (null
// where a folder has none, or one that is no JSON) in event order; false with
// the reason when one is no regular file.
bool RunJson(const ZqRunInfo& info, const std::vector<Input>& inputs, const ZqRunPart& merged,
             std::string& text, std::string& error) {
  nlohmann::json json = info.ToJson(merged.GetProvenance());
  json["merged_from"] = nlohmann::json::array();
  for (const Input& input : inputs) {
    std::string content, why;
    const ZqFileRead read =
        ZqReadRegularFile((fs::path(input.folder) / "run.json").string(), content, why);
    if (read == ZqFileRead::kRefused) {
      error = input.folder + ": run.json " + why;
      return false;
    }
    nlohmann::json part =
        read == ZqFileRead::kRead ? nlohmann::json::parse(content, nullptr, false) : nullptr;
    json["merged_from"].push_back(part.is_discarded() ? nullptr : part); // null: none, or no JSON
  }
  text = json.dump(2) + "\n";
  return true;
}

// Whether two parts hold the same statistics of photons made, as a copy of
// one part under another range would: their summaries agree in every count,
// and some photon energy was summed (two ranges of events that made photons
// never agree to 2^-40 eV).
bool SameEvents(const ZqRunPart& a, const ZqRunPart& b) {
  const nlohmann::json state = a.GetResults().GetSummary().GetState();
  if (state != b.GetResults().GetSummary().GetState()) {
    return false;
  }
  for (const nlohmann::json& process : state.at("processes")) {
    if (process.at("energy_sum_quanta") != "0") {
      return true;
    }
  }
  return false;
}

// log.txt of the merge: the parts' log.txt in event order, each under a line
// that names its folder and events; false with the reason when one is no
// regular file.
bool LogText(const std::vector<Input>& inputs, std::string& text, std::string& error) {
  for (const Input& input : inputs) {
    std::string content, why;
    const ZqFileRead read =
        ZqReadRegularFile((fs::path(input.folder) / "log.txt").string(), content, why);
    if (read == ZqFileRead::kRefused) {
      error = input.folder + ": log.txt " + why;
      return false;
    }
    text += "==== " + Range(input) + (read == ZqFileRead::kRead ? "" : ": no log.txt") + " ====\n";
    text += content;
  }
  return true;
}

// Why the parts, in event order, cannot be merged, or "".
std::string Refusal(const std::vector<Input>& inputs) {
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const std::string difference = inputs[0].part->DifferenceFrom(*inputs[i].part);
    if (!difference.empty()) {
      return inputs[0].folder + " and " + inputs[i].folder + " are results of different " +
             difference;
    }
    const std::string axis = inputs[i].part->GetResults().GetSummary().FindOtherAxis(
        inputs[0].part->GetResults().GetSummary());
    if (!axis.empty()) {
      return inputs[i].folder + ": " + ZqRunPart::kStateFile + ": summary." + axis +
             ": another histogram axis than that of " + inputs[0].folder;
    }
  }
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const ZqRunPart& previous = *inputs[i - 1].part;
    const ZqRunPart& next = *inputs[i].part;
    if (next.GetFirstEvent() < previous.GetEndEvent()) {
      return Range(inputs[i - 1]) + " and " + Range(inputs[i]) + " overlap";
    }
    if (next.GetFirstEvent() > previous.GetEndEvent()) {
      return "events " + std::to_string(previous.GetEndEvent()) + " to " +
             std::to_string(next.GetFirstEvent() - 1) + " are missing between " +
             inputs[i - 1].folder + " and " + inputs[i].folder;
    }
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    for (std::size_t j = i + 1; j < inputs.size(); ++j) {
      if (SameEvents(*inputs[i].part, *inputs[j].part)) {
        return Range(inputs[i]) + " and " + Range(inputs[j]) +
               " hold the same photons, photon for photon: one is a copy of the other under "
               "another range";
      }
    }
  }
  if (inputs.back().part->GetEndEvent() > INT_MAX) {
    return "the merged run would have more events than a run may have";
  }
  return "";
}

} // namespace

int ZqMergeResultFolders(const std::string& output, const std::vector<std::string>& folders,
                         std::ostream& out, std::ostream& err) {
  const ZqRunInfo info;
  const ZqProcessFactory factory;
  ZqResultFolder target(output);
  std::string error;
  if (!target.CheckTarget(error)) {
    err << "zqxrays merge: the merged folder: " << error << '\n';
    return kExitRefused;
  }
  const auto refuse = [&err](const std::string& why) {
    err << "zqxrays merge: " << why << "; nothing was written\n";
    return kExitRefused;
  };
  std::vector<Input> inputs;
  for (const std::string& folder : folders) {
    std::map<std::string, std::string> files;
    std::unique_ptr<ZqRunPart> part;
    if (ReadStateFiles(folder, files, error)) {
      part = ZqRunPart::FromFiles(files, factory, error);
    }
    if (!part) {
      return refuse(folder + ": " + error);
    }
    const long long first = part->GetFirstEvent();
    const long long end = part->GetEndEvent();
    std::vector<ZqRecordTable> tables = part->GetRecordTables();
    inputs.push_back({folder, std::move(part), first, end, std::move(tables)});
  }
  std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return a.part->GetFirstEvent() < b.part->GetFirstEvent();
  });
  if (const std::string refusal = Refusal(inputs); !refusal.empty()) {
    return refuse(refusal);
  }
  // Before the first part takes in the others, which changes its range.
  std::string log;
  if (!LogText(inputs, log, error)) {
    return refuse(error);
  }
  ZqRunPart& merged = *inputs[0].part;
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    try {
      merged.Append(*inputs[i].part);
    } catch (const std::overflow_error& e) {
      return refuse("with " + inputs[i].folder + " the merged " + e.what());
    }
  }
  for (std::size_t table = 0; table < merged.GetRecordTables().size(); ++table) {
    if (const int status = WriteRecords(inputs, table, merged, target, error); status != 0) {
      err << "zqxrays merge: " << error << "; nothing was written\n";
      return status;
    }
  }
  std::string runJson;
  if (!RunJson(info, inputs, merged, runJson, error)) {
    return refuse(error);
  }
  merged.GetResults().GetSummary().Print(out);
  std::map<std::string, std::string> files = merged.OutputFiles();
  files["run.json"] = runJson;
  files["log.txt"] = log;
  if (!target.Open(error) || !target.Commit(files, error)) {
    err << "zqxrays merge: " << error << '\n';
    return kExitWriteFailed;
  }
  out << "Output written to " << output << '\n';
  return 0;
}
