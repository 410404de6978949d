// What a run's table of records is, for writing it once more elsewhere: the
// photon records, the optical records (generation records, photon counts) or
// the hit records of a result folder, whose parts a merge of runs writes as one file in event
// order. `entry` is the table's key in summary.json and `summary` its content
// there ("file", "format", "records" and "photons" among it); the columns,
// the HDF5 table's name and its attributes besides the provenance
// ("filetype", "version", ...) make the same file again.
#pragma once

#include "zqxrays/app/output/RecordColumn.hh"
#include "zqxrays/app/output/RecordWriter.hh"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ZqRecordTable {
  std::string entry;
  nlohmann::json summary;
  std::vector<ZqRecordColumn> columns;
  std::string dataset;
  nlohmann::json attributes;

  // All of it as JSON ("entry", "summary", "columns" each as "name", "type"
  // integer, real or label, and "labels", "dataset", "attributes"), and back,
  // read whole: a ZqStateError names the member (below `path`) of another
  // form (an entry other than "photon_records", "optical_records" or
  // "hit_records", a file that is no plain .csv or .h5 name of its format,
  // counts that are no integers from 0, photon records other than every
  // `sample`-th photon, hit records other than one a photon, a first column
  // other than the integer "event").
  nlohmann::json ToJson() const;
  static ZqRecordTable FromJson(const nlohmann::json& json, const std::string& path = "");

  // Whether two parts of a run have tables of one kind (all but the counts).
  bool SameKind(const ZqRecordTable& other) const;
  // Adds the counts ("records", "photons") of the table of the next part
  // (std::overflow_error beyond 2^63 - 1).
  void AddCounts(const ZqRecordTable& next);

  // A writer of the file in `folder`, as the run makes it; null with the
  // reason.
  std::unique_ptr<ZqRecordWriter> CreateWriter(const std::string& folder,
                                               const nlohmann::json& provenance,
                                               std::string& error) const;
  // Reads back the rows of the file in `folder`, at most `blockRows` rows at
  // a time; false with the reason.
  bool Read(const std::string& folder, std::size_t blockRows,
            const std::function<void(const std::vector<double>&)>& sink, std::string& error) const;
};
