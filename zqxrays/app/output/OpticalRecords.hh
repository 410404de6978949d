// The records of the optical photons of a run in a record mode of the
// `optical_photons` block: the generation records themselves (mode
// "gensteps", gensteps.h5 or gensteps.csv: one row per record, from which
// ZqCerenkov::GeneratePhotons and ZqScintillation::GeneratePhotons remake the
// photons exactly), or only the photon counts (mode "counts",
// photon_counts.h5 or .csv: per event, process and volume, or per step). An
// event's rows are kept until the event ends and then handed to the writer at
// once, so a file holds whole events in event order, and memory holds one
// event's rows: a few per step, whatever the number of photons.
#pragma once

#include "zqxrays/app/config/OpticalPhotonSettings.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/app/output/RecordWriter.hh"
#include "zqxrays/host/RunObserver.hh"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ZqVPhysicalVolume;

class ZqOpticalRecords : public ZqRunObserver {
public:
  // The version of the layout of the records, as the files' `version`.
  static constexpr int kVersion = 1;
  // The file of the records in a result folder.
  static std::string FileName(const ZqOpticalPhotonSettings& settings);

  // Records of a record mode (not tracks) of these processes (their names
  // label `process`), made in the volumes of the world's tree (`volume`) and
  // the materials that exist now (`material`).
  ZqOpticalRecords(const ZqOpticalPhotonSettings& settings,
                   const std::vector<std::string>& processes, const ZqVPhysicalVolume& world);

  // gensteps: event, process, volume, parent_id, step, material, component,
  // charge, pre_x_mm ... post_z_mm, pre_time_ns, post_time_ns,
  // pre_speed_mm_per_ns, post_speed_mm_per_ns, step_length_mm, mean_photons,
  // photons, min_energy_eV, max_energy_eV, min_index, max_index,
  // pre_yield_per_mm, post_yield_per_mm, rise_time_ns, decay_time_ns, seed.
  // counts: event, process, volume (per step also parent_id and step), photons.
  const std::vector<ZqRecordColumn>& GetColumns() const { return fColumns; }

  // Creates the file in a folder: HDF5 with the provenance, `filetype`
  // ("zqxrays-gensteps" or "zqxrays-photon-counts") and `version` as
  // attributes of its root group and the rows as the table "gensteps" or
  // "photon_counts"; or CSV. False with the reason.
  bool Open(const std::string& folder, const nlohmann::json& provenance, std::string& error);

  void BeginEvent(int eventID) override;
  void RecordGenstep(const ZqRecordedGenstep& genstep) override;
  void EndEvent(int eventID) override;

  // Closes the file; false with the reason of the first failure to write.
  bool Close(std::string& error);
  // For summary.json: file, format, mode, records (rows) and photons.
  nlohmann::json ToJson() const;
  // The table of the records, for writing it once more.
  ZqRecordTable Table() const;
  // Appends rows of the same columns made elsewhere (by another process, of
  // the events after these).
  void AppendRows(const std::vector<double>& rows);

private:
  void AddCount(const ZqRecordedGenstep& genstep, int process, int volume);
  void AddGenstep(const ZqRecordedGenstep& genstep, int process, int volume);

  ZqOpticalPhotonSettings fSettings;
  std::vector<ZqRecordColumn> fColumns;
  std::map<std::string, int> fProcessLabels;
  std::map<const ZqVPhysicalVolume*, int> fVolumeLabels;
  std::vector<int> fMaterialLabels; // by material index
  std::unique_ptr<ZqRecordWriter> fWriter;
  std::vector<double> fEvent; // the current event's rows, row after row
  // Counts per event: photons by (process, volume) label.
  std::map<std::pair<int, int>, long long> fEventCounts;
  long long fPhotons = 0;
};
