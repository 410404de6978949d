// The optical photons that photodetector layers detected in a run, one row
// per photon (hits.h5 or hits.csv): event, layer (a label of the
// photodetector layers' names), x_mm, y_mm, z_mm (where it reached the
// layer), time_ns (global), energy_eV, parent_id (the track that made it).
// An event's rows are kept until it ends and then handed to the writer, so a
// file holds whole events in event order, on any number of threads.
#pragma once

#include "zqxrays/app/config/OutputSettings.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/app/output/RecordWriter.hh"
#include "zqxrays/host/RunObserver.hh"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

class ZqHitRecords : public ZqRunObserver {
public:
  // The version of the layout of the records, as the files' `version`.
  static constexpr int kVersion = 1;

  // Records of the photodetector layers of these names, in the run's order.
  ZqHitRecords(const ZqHitRecordSettings& settings, const std::vector<std::string>& layers);

  // Creates the file in a folder: HDF5 with the provenance, `filetype`
  // ("zqxrays-hits") and `version` as attributes of its root group and the
  // rows as the table "hits"; or CSV. False with the reason.
  bool Open(const std::string& folder, const nlohmann::json& provenance, std::string& error);

  void BeginEvent(int eventID) override;
  void RecordHit(const ZqRecordedHit& hit) override;
  void EndEvent(int eventID) override;

  // Closes the file; false with the reason of the first failure to write.
  bool Close(std::string& error);
  // For summary.json: file, format, records and photons (the same count).
  nlohmann::json ToJson() const;
  // The table of the records, for writing it once more.
  ZqRecordTable Table() const;
  // Appends rows of the same columns made elsewhere (of the events after these).
  void AppendRows(const std::vector<double>& rows);

private:
  ZqHitRecordSettings fSettings;
  std::vector<ZqRecordColumn> fColumns;
  std::unique_ptr<ZqRecordWriter> fWriter;
  std::vector<double> fEvent; // the current event's rows, row after row
};
