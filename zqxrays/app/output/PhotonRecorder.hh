// Per-photon records of a run: of every photon the run reports, or of every
// k-th one (the photons are numbered from 0 over the whole run in the order
// they are made, and those numbered 0, k, 2k, ... are kept), its event, the
// process that made it, the track ID of its parent, its position, direction,
// polarization, energy and time, and the volume in which the creating step was
// made. An event's records are kept until the event ends and then handed to
// the writer at once, so a file holds whole events in event order and memory
// holds at most one event's records.
#pragma once

#include "zqxrays/app/config/OutputSettings.hh"
#include "zqxrays/app/output/RecordTable.hh"
#include "zqxrays/app/output/RecordWriter.hh"
#include "zqxrays/host/RunObserver.hh"

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

class ZqVPhysicalVolume;

class ZqPhotonRecorder : public ZqRunObserver {
public:
  // The version of the layout of the records, as the files' `version`.
  static constexpr int kVersion = 1;
  // The file of the records in a result folder: photons.h5 or photons.csv.
  static std::string FileName(ZqRecordFormat format);

  // Photons of these processes (their names label the `process` column)
  // made in the volumes of the world's tree (their names label `volume`).
  // The processes are the run manager's, in the order they were added, so
  // that a photon's creatorIndex gives its label.
  ZqPhotonRecorder(const std::vector<std::string>& processes, const ZqVPhysicalVolume& world,
                   long sample);

  // event, process, parent_id, x_mm, y_mm, z_mm, direction_x/y/z,
  // polarization_x/y/z, energy_eV, time_ns, volume.
  const std::vector<ZqRecordColumn>& GetColumns() const { return fColumns; }

  // Creates the file of the records in a folder: HDF5 with the provenance,
  // `filetype` ("zqxrays-photons"), `version` and `sample` as attributes of
  // its root group and the records as the table "photons"; or CSV. False with
  // the reason.
  bool Open(ZqRecordFormat format, const std::string& folder, const nlohmann::json& provenance,
            std::string& error);
  // Appends records of the same columns made elsewhere (by another process,
  // of the events after these), rows of one value per column.
  void AppendRows(const std::vector<double>& rows);
  // Writes the records through this writer instead (which has GetColumns()).
  void SetWriter(std::unique_ptr<ZqRecordWriter> writer);

  void BeginEvent(int eventID) override;
  void RecordSecondary(const ZqRecordedSecondary& secondary) override;
  void EndEvent(int eventID) override;

  // Closes the file; false with the reason of the first failure to write.
  bool Close(std::string& error);
  // For summary.json: file, format, sample, photons (all the run made) and
  // records (those kept).
  nlohmann::json ToJson() const;
  // The table of the records (after Open), for writing it once more.
  ZqRecordTable Table() const;

private:
  // The label of a photon's process: by its index, else by its name; -1
  // for a process the records do not know.
  int ProcessLabel(const ZqRecordedSecondary& photon) const;

  std::vector<ZqRecordColumn> fColumns;
  std::vector<int> fProcessByIndex; // the label of each process given
  std::map<std::string, int> fProcessLabels;
  std::map<const ZqVPhysicalVolume*, int> fVolumeLabels;
  long fSample;
  std::string fFile;
  std::string fFormat;
  std::unique_ptr<ZqRecordWriter> fWriter;
  std::vector<double> fEvent; // the current event's records, row after row
  long long fPhotons = 0;
};
