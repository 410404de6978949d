/*
 * Turns the generation records of optical photons into rows of doubles, either one full row per
 * record or only photon counts. The constructor fixes the columns and the labels of processes,
 * volumes and materials; Open then creates the writer. During an event RecordGenstep looks up the
 * labels and passes each record to AddCount or AddGenstep, which collect in fEvent or
 * fEventCounts, and EndEvent hands the rows to the writer. A row is bound to its columns by
 * position alone, so the column list and the code that fills rows must change together.
 */
#include "zqxrays/app/output/OpticalRecords.hh"

#include "zqxrays/app/output/RecordLabels.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedGenstep.hh"

#include <algorithm>
#include <stdexcept>

namespace {

using ZqPhysicalConstants::kElectronVolt;

bool Counts(const ZqOpticalPhotonSettings& settings) {
  return settings.mode == ZqOpticalPhotonMode::Counts;
}

} // namespace

std::string ZqOpticalRecords::FileName(const ZqOpticalPhotonSettings& settings) {
  return std::string(Counts(settings) ? "photon_counts" : "gensteps") +
         (settings.format == ZqRecordFormat::Hdf5 ? ".h5" : ".csv");
}

ZqOpticalRecords::ZqOpticalRecords(const ZqOpticalPhotonSettings& settings,
                                   const std::vector<std::string>& processes,
                                   const ZqVPhysicalVolume& world)
    : fSettings(settings) {
  if (settings.mode == ZqOpticalPhotonMode::Tracks) {
    throw std::invalid_argument("ZqOpticalRecords: photons as tracks make no records");
  }
  // The same call gives the label kept for lookup in RecordGenstep and works on the list that
  // becomes the names of the `process` column, so numbers and names stay in step.
  std::vector<std::string> processLabels;
  for (const std::string& process : processes) {
    fProcessLabels[process] = ZqRecordLabels::IndexOf(process, processLabels);
  }
  const std::vector<std::string> volumeLabels = ZqRecordLabels::OfVolumes(world, fVolumeLabels);
  using Type = ZqRecordType;
  fColumns = {{"event", Type::Integer, {}},
              {"process", Type::Label, processLabels},
              {"volume", Type::Label, volumeLabels}};
  // Counts per event have four columns, as EndEvent fills them; counts per step have six, as
  // AddCount fills them. Both end with `photons`.
  if (Counts(settings)) {
    if (settings.countsPerStep) {
      fColumns.push_back({"parent_id", Type::Integer, {}});
      fColumns.push_back({"step", Type::Integer, {}});
    }
    fColumns.push_back({"photons", Type::Integer, {}});
    return;
  }
  // One entry is pushed per material in table order, so that AddGenstep can use a record's
  // material index directly as the position in fMaterialLabels.
  std::vector<std::string> materialLabels;
  for (const ZqMaterial* material : *ZqMaterial::GetMaterialTable()) {
    fMaterialLabels.push_back(ZqRecordLabels::IndexOf(material->GetName(), materialLabels));
  }
  fColumns.push_back({"parent_id", Type::Integer, {}});
  fColumns.push_back({"step", Type::Integer, {}});
  fColumns.push_back({"material", Type::Label, materialLabels});
  fColumns.push_back({"component", Type::Integer, {}});
  for (const char* name : {"charge", "pre_x_mm", "pre_y_mm", "pre_z_mm", "post_x_mm", "post_y_mm",
                           "post_z_mm", "pre_time_ns", "post_time_ns", "pre_speed_mm_per_ns",
                           "post_speed_mm_per_ns", "step_length_mm", "mean_photons"}) {
    fColumns.push_back({name, Type::Real, {}});
  }
  fColumns.push_back({"photons", Type::Integer, {}});
  for (const char* name :
       {"min_energy_eV", "max_energy_eV", "min_index", "max_index", "pre_yield_per_mm",
        "post_yield_per_mm", "rise_time_ns", "decay_time_ns"}) {
    fColumns.push_back({name, Type::Real, {}});
  }
  // This is the 30th column of a generation record; AddGenstep appends 30 values in the same
  // order.
  fColumns.push_back({"seed", Type::Integer, {}});
}

bool ZqOpticalRecords::Open(const std::string& folder, const nlohmann::json& provenance,
                            std::string& error) {
  // Table() is evaluated before fWriter is set, so at the first opening its summary reports 0
  // records. On failure fWriter is null, and later rows are dropped.
  fWriter = Table().CreateWriter(folder, provenance, error);
  return fWriter != nullptr;
}

ZqRecordTable ZqOpticalRecords::Table() const {
  return {"optical_records",
          ToJson(),
          fColumns,
          Counts(fSettings) ? "photon_counts" : "gensteps",
          {{"filetype", Counts(fSettings) ? "zqxrays-photon-counts" : "zqxrays-gensteps"},
           {"version", kVersion}}};
}

// These rows go straight to the writer, past fEvent. Called in the middle of an event, they would
// land ahead of that event's own rows.
void ZqOpticalRecords::AppendRows(const std::vector<double>& rows) {
  if (fWriter) {
    fWriter->Append(rows);
  }
}

// Drops whatever an event that never reached EndEvent has left behind.
void ZqOpticalRecords::BeginEvent(int) {
  fEvent.clear();
  fEventCounts.clear();
}

void ZqOpticalRecords::RecordGenstep(const ZqRecordedGenstep& genstep) {
  const auto process = fProcessLabels.find(genstep.creatorProcess);
  const auto volume = fVolumeLabels.find(genstep.volume);
  // Processes are matched by name, volumes by address, so a volume must be the very object found
  // in the world's tree at construction. An unknown one throws before the photon total changes.
  if (process == fProcessLabels.end() || volume == fVolumeLabels.end()) {
    throw std::logic_error("ZqOpticalRecords: a record of process \"" + genstep.creatorProcess +
                           "\" or of a volume that the records do not know");
  }
  fPhotons += genstep.genstep.numberOfPhotons;
  if (Counts(fSettings)) {
    AddCount(genstep, process->second, volume->second);
  } else {
    AddGenstep(genstep, process->second, volume->second);
  }
}

void ZqOpticalRecords::AddCount(const ZqRecordedGenstep& genstep, int process, int volume) {
  const double photons = genstep.genstep.numberOfPhotons;
  // Per event, only the sum for each pair of labels is kept; the rows are made in EndEvent.
  if (!fSettings.countsPerStep) {
    fEventCounts[{process, volume}] += genstep.genstep.numberOfPhotons;
    return;
  }
  // The components of one step (scintillation) make one row.
  const double row[] = {static_cast<double>(genstep.eventID), static_cast<double>(process),
                        static_cast<double>(volume), static_cast<double>(genstep.genstep.parentID),
                        static_cast<double>(genstep.stepNumber)};
  constexpr std::size_t kKey = 5;
  constexpr std::size_t kRow = kKey + 1;
  // Only the last row is compared, so the records of one step must arrive one after another to be
  // joined. Two components of 120 and 30 photons with the same five key values give one row with
  // 150. The size check comes first because an empty fEvent has no row to step back to. Exact
  // comparison works since the keys are whole numbers converted the same way.
  if (fEvent.size() >= kRow && std::equal(row, row + kKey, fEvent.end() - kRow)) {
    fEvent.back() += photons;
    return;
  }
  fEvent.insert(fEvent.end(), row, row + kKey);
  fEvent.push_back(photons);
}

void ZqOpticalRecords::AddGenstep(const ZqRecordedGenstep& record, int process, int volume) {
  const ZqOpticalGenstep& g = record.genstep;
  // An index past the end of the list belongs to a material added to the table after construction;
  // it becomes -1 and is refused below, as the column has no name for it.
  const int material =
      g.materialIndex < fMaterialLabels.size() ? fMaterialLabels[g.materialIndex] : -1;
  if (material < 0) {
    throw std::logic_error("ZqOpticalRecords: a record of a material made after the records");
  }
  // The order is that of the columns set in the constructor. Energies are divided into eV to match
  // their column names; the other quantities are stored as they come.
  fEvent.insert(fEvent.end(), {static_cast<double>(record.eventID),
                               static_cast<double>(process),
                               static_cast<double>(volume),
                               static_cast<double>(g.parentID),
                               static_cast<double>(record.stepNumber),
                               static_cast<double>(material),
                               static_cast<double>(g.component),
                               g.charge,
                               g.preStepPosition.x(),
                               g.preStepPosition.y(),
                               g.preStepPosition.z(),
                               g.postStepPosition.x(),
                               g.postStepPosition.y(),
                               g.postStepPosition.z(),
                               g.preStepTime,
                               g.postStepTime,
                               g.preStepSpeed,
                               g.postStepSpeed,
                               g.stepLength,
                               g.meanNumberOfPhotons,
                               static_cast<double>(g.numberOfPhotons),
                               g.minEnergy / kElectronVolt,
                               g.maxEnergy / kElectronVolt,
                               g.minIndex,
                               g.maxIndex,
                               g.preStepYield,
                               g.postStepYield,
                               g.riseTime,
                               g.decayTime,
                               static_cast<double>(g.seed)});
}

void ZqOpticalRecords::EndEvent(int eventID) {
  // The map is ordered by process label, then volume label, so the row order does not depend on
  // the order of the records. For event 3, 5 photons under (0, 2) and 7 under (1, 0) give the rows
  // 3,0,2,5 and 3,1,0,7. In the other modes the map is empty and fEvent already holds the rows.
  for (const auto& [key, photons] : fEventCounts) {
    fEvent.insert(fEvent.end(), {static_cast<double>(eventID), static_cast<double>(key.first),
                                 static_cast<double>(key.second), static_cast<double>(photons)});
  }
  if (fWriter) {
    fWriter->Append(fEvent);
  }
  fEvent.clear();
  fEventCounts.clear();
}

// Without a writer there is nothing to close: the result is true and `error` is left alone.
bool ZqOpticalRecords::Close(std::string& error) {
  return !fWriter || fWriter->Close(error);
}

// `counts_per` is null for generation records. `photons` sums what RecordGenstep accepted, with or
// without a writer.
nlohmann::json ZqOpticalRecords::ToJson() const {
  return {{"file", FileName(fSettings)},
          {"format", fSettings.format == ZqRecordFormat::Hdf5 ? "hdf5" : "csv"},
          {"mode", Counts(fSettings) ? "counts" : "gensteps"},
          {"counts_per", Counts(fSettings)
                             ? nlohmann::json(fSettings.countsPerStep ? "step" : "event")
                             : nlohmann::json(nullptr)},
          {"records", fWriter ? fWriter->GetRows() : 0},
          {"photons", fPhotons}};
}
