#include "zqxrays/app/FolderMerge.hh"

#include "zqxrays/app/RunInfo.hh"
#include "zqxrays/app/RunPart.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/app/output/ResultFolder.hh"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitRefused = 2;
constexpr std::size_t kBlockRows = 8192;

struct Input {
  std::string folder;
  std::unique_ptr<ZqRunPart> part;
};

std::string Range(const Input& input) {
  return input.folder + " (events " + std::to_string(input.part->GetFirstEvent()) + " to " +
         std::to_string(input.part->GetEndEvent() - 1) + ")";
}

// The files of a folder that rebuild its part: merge.json and, when there,
// events.csv.
bool ReadStateFiles(const std::string& folder, std::map<std::string, std::string>& files,
                    std::string& error) {
  std::error_code code;
  if (!fs::is_directory(folder, code)) {
    error = "not a folder";
    return false;
  }
  for (const char* name : {ZqRunPart::kStateFile, "events.csv"}) {
    const fs::path path = fs::path(folder) / name;
    if (!fs::is_regular_file(path, code)) {
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof()) {
      error = std::string("cannot read ") + name;
      return false;
    }
    files[name] = std::move(content);
  }
  return true;
}

// The parts' records of one table, in event order, as one file of the merged
// provenance in the output's temporary folder: 0, or the exit status with the
// reason (records of a folder that cannot be read, a file that cannot be
// written).
int WriteRecords(const std::vector<Input>& inputs, const ZqRecordTable& table,
                 const ZqRunPart& merged, ZqResultFolder& target, std::string& error) {
  if (!target.Open(error)) {
    return kExitWriteFailed;
  }
  const auto writer =
      table.CreateWriter(target.GetTemporary().string(), merged.GetProvenance().ToJson(), error);
  if (!writer) {
    return kExitWriteFailed;
  }
  for (const Input& input : inputs) {
    const auto append = [&writer](const std::vector<double>& rows) { writer->Append(rows); };
    if (!table.Read(input.folder, kBlockRows, append, error)) {
      error = input.folder + ": " + error;
      return kExitRefused;
    }
  }
  if (!writer->Close(error)) {
    return kExitWriteFailed;
  }
  if (writer->GetRows() != table.summary.at("records").get<std::size_t>()) {
    error = "the records of " + table.summary.at("file").get<std::string>() +
            " in the folders are not as many as their summaries say";
    return kExitRefused;
  }
  return 0;
}

// run.json of the merge: its own times and host, and the parts' run.json (null
// where a folder has none) in event order.
std::string RunJson(const ZqRunInfo& info, const std::vector<Input>& inputs,
                    const ZqRunPart& merged) {
  nlohmann::json json = info.ToJson(merged.GetProvenance());
  json["merged_from"] = nlohmann::json::array();
  for (const Input& input : inputs) {
    std::ifstream in(fs::path(input.folder) / "run.json");
    json["merged_from"].push_back(in ? nlohmann::json::parse(in, nullptr, false) : nullptr);
  }
  return json.dump(2) + "\n";
}

// log.txt of the merge: the parts' log.txt in event order, each under a line
// that names its folder and events.
std::string LogText(const std::vector<Input>& inputs) {
  std::string text;
  for (const Input& input : inputs) {
    std::ifstream in(fs::path(input.folder) / "log.txt", std::ios::binary);
    text += "==== " + Range(input) + (in ? "" : ": no log.txt") + " ====\n";
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return text;
}

// Why the parts, in event order, cannot be merged, or "".
std::string Refusal(const std::vector<Input>& inputs) {
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    const std::string difference = inputs[0].part->DifferenceFrom(*inputs[i].part);
    if (!difference.empty()) {
      return inputs[0].folder + " and " + inputs[i].folder + " are results of different " +
             difference;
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
  if (inputs.back().part->GetEndEvent() > INT_MAX) {
    return "the merged run would have more events than a run may have";
  }
  return "";
}

} // namespace

int ZqMergeResultFolders(const std::string& output, const std::vector<std::string>& folders,
                         std::ostream& out, std::ostream& err) {
  const ZqRunInfo info;
  ZqResultFolder target(output);
  std::string error;
  if (!target.CheckTarget(error)) {
    err << "zqxrays merge: the merged folder: " << error << '\n';
    return kExitRefused;
  }
  std::vector<Input> inputs;
  for (const std::string& folder : folders) {
    std::map<std::string, std::string> files;
    std::unique_ptr<ZqRunPart> part;
    if (ReadStateFiles(folder, files, error)) {
      part = ZqRunPart::FromFiles(files, error);
    }
    if (!part) {
      err << "zqxrays merge: " << folder << ": " << error << '\n';
      return kExitRefused;
    }
    inputs.push_back({folder, std::move(part)});
  }
  std::stable_sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) {
    return a.part->GetFirstEvent() < b.part->GetFirstEvent();
  });
  if (const std::string refusal = Refusal(inputs); !refusal.empty()) {
    err << "zqxrays merge: " << refusal << "; nothing was written\n";
    return kExitRefused;
  }
  // Before the first part takes in the others, which changes its range.
  const std::string log = LogText(inputs);
  ZqRunPart& merged = *inputs[0].part;
  for (std::size_t i = 1; i < inputs.size(); ++i) {
    merged.Append(*inputs[i].part);
  }
  for (const ZqRecordTable& table : merged.GetRecordTables()) {
    if (const int status = WriteRecords(inputs, table, merged, target, error); status != 0) {
      err << "zqxrays merge: " << error << "; nothing was written\n";
      return status;
    }
  }
  merged.GetResults().GetSummary().Print(out);
  std::map<std::string, std::string> files = merged.OutputFiles();
  files["run.json"] = RunJson(info, inputs, merged);
  files["log.txt"] = log;
  if (!target.Open(error) || !target.Commit(files, error)) {
    err << "zqxrays merge: " << error << '\n';
    return kExitWriteFailed;
  }
  out << "Output written to " << output << '\n';
  return 0;
}
