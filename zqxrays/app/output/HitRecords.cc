#include "zqxrays/app/output/HitRecords.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/host/RecordedHit.hh"

namespace {

std::string FileName(const ZqHitRecordSettings& settings) {
  return settings.format == ZqRecordFormat::Hdf5 ? "hits.h5" : "hits.csv";
}

} // namespace

ZqHitRecords::ZqHitRecords(const ZqHitRecordSettings& settings,
                           const std::vector<std::string>& layers)
    : fSettings(settings) {
  using Type = ZqRecordType;
  fColumns = {{"event", Type::Integer, {}},  {"layer", Type::Label, layers},
              {"x_mm", Type::Real, {}},      {"y_mm", Type::Real, {}},
              {"z_mm", Type::Real, {}},      {"time_ns", Type::Real, {}},
              {"energy_eV", Type::Real, {}}, {"parent_id", Type::Integer, {}}};
}

bool ZqHitRecords::Open(const std::string& folder, const nlohmann::json& provenance,
                        std::string& error) {
  fWriter = Table().CreateWriter(folder, provenance, error);
  return fWriter != nullptr;
}

ZqRecordTable ZqHitRecords::Table() const {
  return {"hit_records",
          ToJson(),
          fColumns,
          "hits",
          {{"filetype", "zqxrays-hits"}, {"version", kVersion}}};
}

void ZqHitRecords::AppendRows(const std::vector<double>& rows) {
  if (fWriter) {
    fWriter->Append(rows);
  }
}

void ZqHitRecords::BeginEvent(int) {
  fEvent.clear();
}

void ZqHitRecords::RecordHit(const ZqRecordedHit& hit) {
  fEvent.insert(fEvent.end(),
                {static_cast<double>(hit.eventID), static_cast<double>(hit.photodetector),
                 hit.position.x(), hit.position.y(), hit.position.z(), hit.time,
                 hit.energy / ZqPhysicalConstants::kElectronVolt,
                 static_cast<double>(hit.parentID)});
}

void ZqHitRecords::EndEvent(int) {
  if (fWriter) {
    fWriter->Append(fEvent);
  }
  fEvent.clear();
}

bool ZqHitRecords::Close(std::string& error) {
  return !fWriter || fWriter->Close(error);
}

nlohmann::json ZqHitRecords::ToJson() const {
  const auto records = fWriter ? static_cast<long long>(fWriter->GetRows()) : 0LL;
  return {{"file", FileName(fSettings)},
          {"format", fSettings.format == ZqRecordFormat::Hdf5 ? "hdf5" : "csv"},
          {"records", records},
          {"photons", records}};
}
