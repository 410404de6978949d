#include "zqxrays/app/output/RecordTable.hh"

#include "zqxrays/app/output/CsvRecordWriter.hh"
#include "zqxrays/app/output/Hdf5RecordWriter.hh"
#include "zqxrays/app/output/RecordReader.hh"
#include "zqxrays/app/output/StateReader.hh"

#include <filesystem>
#include <limits>
#include <stdexcept>

namespace {

const char* TypeName(ZqRecordType type) {
  return type == ZqRecordType::Integer ? "integer" : type == ZqRecordType::Real ? "real" : "label";
}

// The inverse of TypeName: a type added to the enumeration needs its name in both.
ZqRecordType TypeOf(const std::string& name) {
  if (name == "integer") {
    return ZqRecordType::Integer;
  }
  if (name == "real") {
    return ZqRecordType::Real;
  }
  if (name == "label") {
    return ZqRecordType::Label;
  }
  throw std::invalid_argument("a column of type \"" + name + "\"");
}

nlohmann::json ColumnsJson(const std::vector<ZqRecordColumn>& columns) {
  nlohmann::json json = nlohmann::json::array();
  for (const ZqRecordColumn& column : columns) {
    // Columns without labels get an empty array, so the key "labels" is there for FromJson, which
    // demands it.
    json.push_back(
        {{"name", column.name}, {"type", TypeName(column.type)}, {"labels", column.labels}});
  }
  return json;
}

// Takes the summary by value, so the counts are erased from a copy; erasing a key that is absent
// does nothing.
nlohmann::json WithoutCounts(nlohmann::json summary) {
  summary.erase("records");
  summary.erase("photons");
  return summary;
}

} // namespace

nlohmann::json ZqRecordTable::ToJson() const {
  return {{"entry", entry},
          {"summary", summary},
          {"columns", ColumnsJson(columns)},
          {"dataset", dataset},
          {"attributes", attributes}};
}

ZqRecordTable ZqRecordTable::FromJson(const nlohmann::json& json, const std::string& path) {
  const ZqStateReader state(json, path);
  const ZqStateReader summary = state["summary"];
  ZqRecordTable table{state["entry"].String(),
                      summary.Value(),
                      {},
                      state["dataset"].String(),
                      state["attributes"].Value()};
  if (table.entry != "photon_records" && table.entry != "optical_records" &&
      table.entry != "hit_records") {
    state["entry"].Fail("a record table \"" + table.entry +
                        "\"; allowed: photon_records, optical_records, hit_records");
  }
  if (!table.attributes.is_object()) {
    state["attributes"].Fail("must be an object");
  }
  const auto file = summary["file"].String();
  const auto format = summary["format"].String();
  const std::string extension = format == "csv" ? ".csv" : format == "hdf5" ? ".h5" : "";
  // A plain name of a record file in the folder, never a path out of it.
  if (extension.empty() || file.find('/') != std::string::npos || file.size() <= extension.size() ||
      file.compare(file.size() - extension.size(), extension.size(), extension) != 0) {
    summary["file"].Fail("a record file \"" + file + "\" of format \"" + format + "\"");
  }
  const ZqStateReader columns = state["columns"];
  for (std::size_t i = 0; i < columns.Size(); ++i) {
    const ZqStateReader labels = columns[i]["labels"];
    std::vector<std::string> names;
    for (std::size_t j = 0; j < labels.Size(); ++j) {
      names.push_back(labels[j].String());
    }
    ZqRecordType type = ZqRecordType::Integer;
    try {
      type = TypeOf(columns[i]["type"].String());
    } catch (const std::invalid_argument& e) {
      columns[i]["type"].Fail(e.what());
    }
    table.columns.push_back({columns[i]["name"].String(), type, names});
  }
  // Every table starts with the events of its rows, whose range a merge checks.
  if (table.columns.empty() || table.columns[0].name != "event" ||
      table.columns[0].type != ZqRecordType::Integer) {
    columns.Fail("the first column must be the integer \"event\"");
  }
  constexpr long long kMaxCount = std::numeric_limits<long long>::max();
  const long long records = summary["records"].Integer(0, kMaxCount);
  const long long photons = summary["photons"].Integer(0, kMaxCount);
  if (table.entry == "hit_records" && records != photons) {
    summary["records"].Fail(std::to_string(records) + " records of " + std::to_string(photons) +
                            " detected photons, one a photon");
  }
  if (table.entry == "photon_records") {
    // Every k-th photon is kept, from the first on.
    const long long sample = summary["sample"].Integer(1, std::numeric_limits<int>::max());
    if (records != photons / sample + (photons % sample != 0 ? 1 : 0)) {
      summary["records"].Fail(std::to_string(records) + " records of " + std::to_string(photons) +
                              " photons, every " + std::to_string(sample) + "th kept");
    }
  }
  return table;
}

bool ZqRecordTable::SameKind(const ZqRecordTable& other) const {
  // The summaries must still agree on the file's name and format, since only the two counts are
  // left out.
  return entry == other.entry && WithoutCounts(summary) == WithoutCounts(other.summary) &&
         ColumnsJson(columns) == ColumnsJson(other.columns) && dataset == other.dataset &&
         attributes == other.attributes;
}

void ZqRecordTable::AddCounts(const ZqRecordTable& next) {
  for (const char* count : {"records", "photons"}) {
    long long sum = 0;
    if (__builtin_add_overflow(summary.at(count).get<long long>(),
                               next.summary.at(count).get<long long>(), &sum)) {
      throw std::overflow_error(entry + " " + count + " beyond the range of its sum");
    }
    summary[count] = sum;
  }
}

std::unique_ptr<ZqRecordWriter> ZqRecordTable::CreateWriter(const std::string& folder,
                                                            const nlohmann::json& provenance,
                                                            std::string& error) const {
  const std::string path =
      (std::filesystem::path(folder) / summary.at("file").get<std::string>()).string();
  if (summary.at("format") == "csv") {
    return ZqCsvRecordWriter::Create(path, columns, error);
  }
  nlohmann::json all = provenance;
  // update() overwrites, so an attribute with the same key as a provenance entry wins. Only the
  // HDF5 writer is given the two; the CSV branch has returned before.
  all.update(attributes);
  return ZqHdf5RecordWriter::Create(path, dataset, columns, all, error);
}

bool ZqRecordTable::Read(const std::string& folder, std::size_t blockRows,
                         const std::function<void(const std::vector<double>&)>& sink,
                         std::string& error) const {
  const std::string path =
      (std::filesystem::path(folder) / summary.at("file").get<std::string>()).string();
  // As in CreateWriter, a format other than "csv" is taken as HDF5; FromJson lets no third one in.
  return summary.at("format") == "csv"
             ? ZqRecordReader::ReadCsv(path, columns, blockRows, sink, error)
             : ZqRecordReader::ReadHdf5(path, dataset, columns, blockRows, sink, error);
}
