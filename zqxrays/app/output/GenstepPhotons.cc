#include "zqxrays/app/output/GenstepPhotons.hh"

#include "zqxrays/app/config/SetUpView.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/optical/Cerenkov.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <cmath>
#include <stdexcept>

namespace {
using ZqPhysicalConstants::kElectronVolt;
} // namespace

ZqGenstepPhotons::ZqGenstepPhotons(const ZqSetUpView& setup, const ZqRecordTable& table)
    : fColumns(table.columns) {
  if (table.dataset != "gensteps") {
    throw std::invalid_argument("ZqGenstepPhotons: records of \"" + table.dataset +
                                "\", not generation records");
  }
  for (std::size_t i = 0; i < fColumns.size(); ++i) {
    fColumnOf[fColumns[i].name] = i;
  }
  for (const std::string& name : fColumns[Column("process")].labels) {
    const ZqVProcess* process = nullptr;
    for (const auto& candidate : setup.GetProcesses()) {
      if (candidate->GetProcessName() == name) {
        process = candidate.get();
      }
    }
    if (process == nullptr) {
      throw std::invalid_argument("ZqGenstepPhotons: no process \"" + name + "\" in the set-up");
    }
    fProcessOf.push_back(process);
  }
  for (const std::string& name : fColumns[Column("material")].labels) {
    const ZqMaterial* material = ZqMaterial::GetMaterial(name, false);
    if (material == nullptr) {
      throw std::invalid_argument("ZqGenstepPhotons: no material \"" + name + "\"");
    }
    fMaterialIndexOf.push_back(material->GetIndex());
  }
}

std::size_t ZqGenstepPhotons::Column(const std::string& name) const {
  const auto it = fColumnOf.find(name);
  if (it == fColumnOf.end()) {
    throw std::invalid_argument("ZqGenstepPhotons: generation records without \"" + name + "\"");
  }
  return it->second;
}

double ZqGenstepPhotons::Value(const double* row, const std::string& column) const {
  return row[Column(column)];
}

const std::string& ZqGenstepPhotons::Label(const double* row, const std::string& column) const {
  const std::size_t i = Column(column);
  return fColumns[i].labels.at(static_cast<std::size_t>(row[i]));
}

ZqOpticalGenstep ZqGenstepPhotons::Genstep(const double* row) const {
  const auto at = [this, row](const char* name) { return row[Column(name)]; };
  const auto point = [&at](const char* x, const char* y, const char* z) {
    return CLHEP::Hep3Vector(at(x), at(y), at(z));
  };
  ZqOpticalGenstep g;
  const std::size_t process = static_cast<std::size_t>(at("process"));
  g.process = dynamic_cast<const ZqCerenkov*>(fProcessOf.at(process)) != nullptr
                  ? ZqOpticalGenstepProcess::Cerenkov
                  : ZqOpticalGenstepProcess::Scintillation;
  g.materialIndex = fMaterialIndexOf.at(static_cast<std::size_t>(at("material")));
  g.parentID = static_cast<int>(at("parent_id"));
  g.charge = at("charge");
  g.preStepPosition = point("pre_x_mm", "pre_y_mm", "pre_z_mm");
  g.postStepPosition = point("post_x_mm", "post_y_mm", "post_z_mm");
  g.preStepTime = at("pre_time_ns");
  g.postStepTime = at("post_time_ns");
  g.preStepSpeed = at("pre_speed_mm_per_ns");
  g.postStepSpeed = at("post_speed_mm_per_ns");
  g.stepLength = at("step_length_mm");
  g.meanNumberOfPhotons = at("mean_photons");
  g.numberOfPhotons = static_cast<int>(at("photons"));
  // Written in eV as energy / eV: the same double back, times eV.
  g.minEnergy = at("min_energy_eV") * kElectronVolt;
  g.maxEnergy = at("max_energy_eV") * kElectronVolt;
  g.minIndex = at("min_index");
  g.maxIndex = at("max_index");
  g.preStepYield = at("pre_yield_per_mm");
  g.postStepYield = at("post_yield_per_mm");
  g.component = static_cast<int>(at("component"));
  g.riseTime = at("rise_time_ns");
  g.decayTime = at("decay_time_ns");
  g.seed = static_cast<std::uint64_t>(at("seed"));
  return g;
}

std::vector<ZqGeneratedPhoton> ZqGenstepPhotons::Photons(const double* row) const {
  const ZqOpticalGenstep genstep = Genstep(row);
  const ZqVProcess* process = fProcessOf.at(static_cast<std::size_t>(row[Column("process")]));
  if (const auto* cerenkov = dynamic_cast<const ZqCerenkov*>(process)) {
    return cerenkov->GeneratePhotons(genstep);
  }
  if (const auto* scintillation = dynamic_cast<const ZqScintillation*>(process)) {
    return scintillation->GeneratePhotons(genstep);
  }
  throw std::invalid_argument("ZqGenstepPhotons: \"" + process->GetProcessName() +
                              "\" makes no generation records");
}
