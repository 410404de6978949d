#include "zqxrays/app/output/RecordTable.hh"

#include "zqxrays/app/output/CsvRecordWriter.hh"
#include "zqxrays/app/output/Hdf5RecordWriter.hh"
#include "zqxrays/app/output/RecordReader.hh"

#include <filesystem>
#include <stdexcept>

namespace {

const char* TypeName(ZqRecordType type) {
  return type == ZqRecordType::Integer ? "integer" : type == ZqRecordType::Real ? "real" : "label";
}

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
    json.push_back(
        {{"name", column.name}, {"type", TypeName(column.type)}, {"labels", column.labels}});
  }
  return json;
}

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

ZqRecordTable ZqRecordTable::FromJson(const nlohmann::json& json) {
  ZqRecordTable table{json.at("entry").get<std::string>(),
                      json.at("summary"),
                      {},
                      json.at("dataset").get<std::string>(),
                      json.at("attributes")};
  for (const nlohmann::json& column : json.at("columns")) {
    table.columns.push_back({column.at("name").get<std::string>(),
                             TypeOf(column.at("type").get<std::string>()),
                             column.at("labels").get<std::vector<std::string>>()});
  }
  const auto file = table.summary.at("file").get<std::string>();
  const auto format = table.summary.at("format").get<std::string>();
  const std::string extension = format == "csv" ? ".csv" : format == "hdf5" ? ".h5" : "";
  // A plain name of a record file in the folder, never a path out of it.
  if (extension.empty() || file.find('/') != std::string::npos || file.size() <= extension.size() ||
      file.compare(file.size() - extension.size(), extension.size(), extension) != 0) {
    throw std::invalid_argument("a record file \"" + file + "\" of format \"" + format + "\"");
  }
  if (table.entry != "photon_records" && table.entry != "optical_records" &&
      table.entry != "hit_records") {
    throw std::invalid_argument("a record table \"" + table.entry + "\"");
  }
  if (!table.summary.at("records").is_number_integer() ||
      !table.summary.at("photons").is_number_integer()) {
    throw std::invalid_argument("record counts that are no integers");
  }
  return table;
}

bool ZqRecordTable::SameKind(const ZqRecordTable& other) const {
  return entry == other.entry && WithoutCounts(summary) == WithoutCounts(other.summary) &&
         ColumnsJson(columns) == ColumnsJson(other.columns) && dataset == other.dataset &&
         attributes == other.attributes;
}

void ZqRecordTable::AddCounts(const ZqRecordTable& next) {
  for (const char* count : {"records", "photons"}) {
    summary[count] = summary.at(count).get<long long>() + next.summary.at(count).get<long long>();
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
  all.update(attributes);
  return ZqHdf5RecordWriter::Create(path, dataset, columns, all, error);
}

bool ZqRecordTable::Read(const std::string& folder, std::size_t blockRows,
                         const std::function<void(const std::vector<double>&)>& sink,
                         std::string& error) const {
  const std::string path =
      (std::filesystem::path(folder) / summary.at("file").get<std::string>()).string();
  return summary.at("format") == "csv"
             ? ZqRecordReader::ReadCsv(path, columns, blockRows, sink, error)
             : ZqRecordReader::ReadHdf5(path, dataset, columns, blockRows, sink, error);
}
