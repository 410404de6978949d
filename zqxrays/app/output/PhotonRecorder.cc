/*
 * Writes a run's photons, or a regular sample of them, as rows of 15 doubles. The constructor
 * fixes the columns and labels, and Open or SetWriter supplies the writer. RecordSecondary numbers
 * each photon, skips those outside the sample and appends the others to fEvent, which EndEvent
 * passes on and clears. Values are matched to columns by position alone, so the two lists must
 * change together.
 */
#include "zqxrays/app/output/PhotonRecorder.hh"

#include "zqxrays/app/output/RecordLabels.hh"
#include "zqxrays/binding/geometry/VPhysicalVolume.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <stdexcept>

namespace {

using ZqPhysicalConstants::kElectronVolt;

} // namespace

std::string ZqPhotonRecorder::FileName(ZqRecordFormat format) {
  return format == ZqRecordFormat::Hdf5 ? "photons.h5" : "photons.csv";
}

ZqPhotonRecorder::ZqPhotonRecorder(const std::vector<std::string>& processes,
                                   const ZqVPhysicalVolume& world, long sample)
    : fSample(sample) {
  // RecordSecondary takes a remainder by this number, so zero must not get through.
  if (sample < 1) {
    throw std::invalid_argument("ZqPhotonRecorder: sample must be 1 or more");
  }
  std::vector<std::string> processLabels;
  // Labels are kept both by position and by name, for the two lookups in ProcessLabel.
  for (const std::string& process : processes) {
    fProcessByIndex.push_back(ZqRecordLabels::IndexOf(process, processLabels));
    fProcessLabels[process] = fProcessByIndex.back();
  }
  const std::vector<std::string> volumeLabels = ZqRecordLabels::OfVolumes(world, fVolumeLabels);
  using Type = ZqRecordType;
  fColumns = {{"event", Type::Integer, {}},
              {"process", Type::Label, processLabels},
              {"parent_id", Type::Integer, {}},
              {"x_mm", Type::Real, {}},
              {"y_mm", Type::Real, {}},
              {"z_mm", Type::Real, {}},
              {"direction_x", Type::Real, {}},
              {"direction_y", Type::Real, {}},
              {"direction_z", Type::Real, {}},
              {"polarization_x", Type::Real, {}},
              {"polarization_y", Type::Real, {}},
              {"polarization_z", Type::Real, {}},
              {"energy_eV", Type::Real, {}},
              {"time_ns", Type::Real, {}},
              {"volume", Type::Label, volumeLabels}};
}

bool ZqPhotonRecorder::Open(ZqRecordFormat format, const std::string& folder,
                            const nlohmann::json& provenance, std::string& error) {
  // The name and format must be set before Table() is called, since its ToJson() reads them.
  fFile = FileName(format);
  fFormat = format == ZqRecordFormat::Hdf5 ? "hdf5" : "csv";
  fWriter = Table().CreateWriter(folder, provenance, error);
  return fWriter != nullptr;
}

ZqRecordTable ZqPhotonRecorder::Table() const {
  return {"photon_records",
          ToJson(),
          fColumns,
          "photons",
          {{"filetype", "zqxrays-photons"}, {"version", kVersion}, {"sample", fSample}}};
}

void ZqPhotonRecorder::AppendRows(const std::vector<double>& rows) {
  if (fWriter) {
    fWriter->Append(rows);
  }
}

// The writer held before is destroyed; fFile and fFormat keep their values, so ToJson() still
// reports those.
void ZqPhotonRecorder::SetWriter(std::unique_ptr<ZqRecordWriter> writer) {
  fWriter = std::move(writer);
}

void ZqPhotonRecorder::BeginEvent(int) {
  fEvent.clear();
}

void ZqPhotonRecorder::RecordSecondary(const ZqRecordedSecondary& photon) {
  // The number is tested before it is raised, so the first photon is always kept: with a sample of
  // 3, photons 0, 3 and 6 are. The count runs on across events. Skipped photons are not checked
  // for a known process or volume.
  if (fPhotons++ % fSample != 0) {
    return;
  }
  const int process = ProcessLabel(photon);
  const auto volume = fVolumeLabels.find(photon.creatorVolume);
  if (process < 0 || volume == fVolumeLabels.end()) {
    throw std::logic_error("ZqPhotonRecorder: a photon of process \"" + photon.CreatorName() +
                           "\" or of a volume that the records do not know");
  }
  fEvent.insert(fEvent.end(),
                {static_cast<double>(photon.eventID), static_cast<double>(process),
                 static_cast<double>(photon.parentID), photon.position.x(), photon.position.y(),
                 photon.position.z(), photon.direction.x(), photon.direction.y(),
                 photon.direction.z(), photon.polarization.x(), photon.polarization.y(),
                 photon.polarization.z(), photon.kineticEnergy / kElectronVolt, photon.time,
                 static_cast<double>(volume->second)});
}

int ZqPhotonRecorder::ProcessLabel(const ZqRecordedSecondary& photon) const {
  const int index = photon.creatorIndex;
  // An index outside the list falls back to the name; if that is unknown too, the -1 makes
  // RecordSecondary throw.
  if (index >= 0 && index < static_cast<int>(fProcessByIndex.size())) {
    return fProcessByIndex[static_cast<std::size_t>(index)];
  }
  const auto process = fProcessLabels.find(photon.CreatorName());
  return process != fProcessLabels.end() ? process->second : -1;
}

// Without a writer the rows are discarded, while the photon count stands.
void ZqPhotonRecorder::EndEvent(int) {
  if (fWriter) {
    fWriter->Append(fEvent);
  }
  fEvent.clear();
}

bool ZqPhotonRecorder::Close(std::string& error) {
  return !fWriter || fWriter->Close(error);
}

// `photons` counts the skipped ones too: 10 photons with a sample of 3 leave 4 records, numbers 0,
// 3, 6 and 9.
nlohmann::json ZqPhotonRecorder::ToJson() const {
  return {{"file", fFile},
          {"format", fFormat},
          {"sample", fSample},
          {"photons", fPhotons},
          {"records", fWriter ? fWriter->GetRows() : 0}};
}
