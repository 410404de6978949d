#include "zqxrays/app/RunSetup.hh"

#include "zqxrays/app/PhysicsWarnings.hh"
#include "zqxrays/app/config/ConfigFields.hh"
#include "zqxrays/app/config/ConfiguredMaterial.hh"
#include "zqxrays/app/config/StackMixture.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/TransportationManager.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/VProcess.hh"
#include "zqxrays/binding/support/VExceptionHandler.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/optical/Cerenkov.hh"
#include "zqxrays/optical/Scintillation.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Keeps the last report raised while the set-up is built, so that a material
// the host refuses becomes a configuration error with the host's reason, and
// nothing is printed or ends the program meanwhile.
class ReportCatcher : public ZqVExceptionHandler {
public:
  // The handler in place before is kept and put back by the destructor, so catchers must end in
  // the reverse order of their creation. Being local variables, they do.
  ReportCatcher() : fPrevious(ZqVExceptionHandler::SetHandler(this)) {}
  ~ReportCatcher() override { ZqVExceptionHandler::SetHandler(fPrevious); }
  ReportCatcher(const ReportCatcher&) = delete;
  ReportCatcher& operator=(const ReportCatcher&) = delete;

  bool Notify(const char*, const char*, ZqExceptionSeverity, const char* description) override {
    // A later report replaces an earlier one.
    fLast = description;
    return false;
  }
  // The last report, or the fallback when there was none; forgets it.
  std::string Take(const std::string& fallback) {
    std::string text = fLast.empty() ? fallback : fLast;
    fLast.clear();
    return text;
  }

private:
  ZqVExceptionHandler* fPrevious;
  std::string fLast;
};

// A setting's error from a builder, "key: why", as the field processes[i].key.
ZqConfigError SettingError(const ZqProcessConfig& entry, const std::string& why) {
  const std::size_t colon = why.find(": ");
  // The text before the colon counts as a key just when the entry has such a setting. For an entry
  // processes[2] with a setting gap, "gap: too small" becomes the field processes[2].gap with the
  // reason "too small". Any other text is reported whole against the process.
  if (colon != std::string::npos && entry.settings.contains(why.substr(0, colon))) {
    return {entry.field + "." + why.substr(0, colon), why.substr(colon + 2)};
  }
  return {entry.field, why};
}

const char* SourceKey(ZqMaterialSource source) {
  switch (source) {
  case ZqMaterialSource::Nist:
    return "nist";
  case ZqMaterialSource::Formula:
    return "formula";
  case ZqMaterialSource::Element:
    return "element";
  }
  return "";
}

// The optical processes make generation records instead of photons in the
// record modes, and streams of their own per step when asked.
void SetPhotonMode(ZqVProcess& process, const ZqOpticalPhotonSettings& settings) {
  // Both flags are set in every mode, so a process is also switched back explicitly when photons
  // are to be tracked. Processes of other types pass through unchanged.
  const bool records = settings.mode != ZqOpticalPhotonMode::Tracks;
  if (auto* cerenkov = dynamic_cast<ZqCerenkov*>(&process)) {
    cerenkov->SetRecordGensteps(records);
    cerenkov->SetStepPhotonStreams(settings.stepStreams);
  } else if (auto* scintillation = dynamic_cast<ZqScintillation*>(&process)) {
    scintillation->SetRecordGensteps(records);
    scintillation->SetStepPhotonStreams(settings.stepStreams);
  }
}

} // namespace

std::unique_ptr<ZqRunSetup> ZqRunSetup::Build(const ZqRunConfig& config,
                                              const ZqProcessFactory& factory,
                                              ZqConfigError& error) {
  std::unique_ptr<ZqRunSetup> setup(new ZqRunSetup());
  std::optional<ZqConfigError> failure = setup->BuildMaterials(config);
  if (!failure) {
    failure = setup->BuildGeometry(config);
  }
  if (!failure) {
    failure = setup->BuildProcesses(config, factory);
  }
  if (!failure) {
    failure = setup->SetUpGun(config);
  }
  if (!failure) {
    setup->WarnOfEmptyResults(config, factory);
    std::map<std::string, const ZqMaterial*> layers;
    for (const auto& [name, volume] : setup->fLayers) {
      layers[name] = volume->GetMaterial();
    }
    const std::vector<ZqConfigError> physics = ZqPhysicsWarnings(
        config, factory, layers, setup->fDetector->GetWorldLogical()->GetMaterial());
    setup->fWarnings.insert(setup->fWarnings.end(), physics.begin(), physics.end());
  }
  if (failure) {
    error = *failure;
    return nullptr;
  }
  return setup;
}

ZqRunSetup::~ZqRunSetup() {
  // The thread's field, when it is still this set-up's (a later set-up may
  // have given it its own).
  ZqTransportationManager* transport = ZqTransportationManager::GetTransportationManager();
  if (fField && transport->GetFieldManager()->GetDetectorField() == fField.get()) {
    transport->SetWorldField(nullptr);
  }
}

std::optional<ZqConfigError> ZqRunSetup::BuildMaterials(const ZqRunConfig& config) {
  ReportCatcher reports;
  std::map<const ZqMaterial*, std::string> builtBy;
  for (const ZqMaterialConfig& entry : config.materials) {
    const std::string sourceField = entry.field + "." + SourceKey(entry.source);
    std::string why;
    ZqMaterial* material = ZqBuildConfiguredMaterial(entry, why);
    if (material == nullptr) {
      return ZqConfigError{sourceField, reports.Take(why)};
    }
    // A NIST synonym and its full name give one and the same material.
    const auto [it, fresh] = builtBy.emplace(material, entry.field);
    if (!fresh) {
      return ZqConfigError{sourceField, "the same material as " + it->second};
    }
    fMaterials[entry.name] = material;
    if (entry.birksConstant) {
      fSaturation.SetBirksConstant(material, *entry.birksConstant);
    }
    // The entry describes the material's properties whole, also for a
    // material met again from an earlier set-up of this process.
    if (entry.vectors.empty() && entry.constants.empty()) {
      material->SetMaterialPropertiesTable(nullptr);
      continue;
    }
    auto* properties = new ZqMaterialPropertiesTable();
    material->SetMaterialPropertiesTable(properties);
    for (const auto& [key, vector] : entry.vectors) {
      if (properties->AddProperty(key, vector.energies, vector.values) == nullptr) {
        return ZqConfigError{entry.field + ".properties." + key,
                             reports.Take("the host refuses this property vector")};
      }
    }
    for (const auto& [key, value] : entry.constants) {
      properties->AddConstProperty(key, value);
    }
  }
  for (const ZqLayerConfig& layer : config.layers) {
    if (const auto& mixture = layer.stackMixture) {
      std::string why;
      const ZqMaterial& plate = *fMaterials.at(mixture->plate);
      const ZqMaterial& gas = *fMaterials.at(mixture->gas);
      const ZqMaterial* material = ZqBuildStackMixture(*mixture, plate, gas, why);
      if (material == nullptr) {
        return ZqConfigError{layer.field + ".material", reports.Take(why)};
      }
      fStackMixtures.push_back(
          {layer.name, material, ZqStackMixturePlateShare(*mixture, plate, gas)});
    }
  }
  return std::nullopt;
}

std::optional<ZqConfigError> ZqRunSetup::BuildGeometry(const ZqRunConfig& config) {
  const CLHEP::Hep3Vector half = 0.5 * config.world.size;
  double total = 0.0;
  for (const ZqLayerConfig& layer : config.layers) {
    total += layer.thickness;
  }
  const double firstZ = config.world.firstLayerZ.value_or(-0.5 * total);
  if (firstZ < -half.z() || firstZ + total > half.z()) {
    return ZqConfigError{"layers",
                         "the layers span z = " + ZqConfigFields::Text(firstZ) + " to " +
                             ZqConfigFields::Text(firstZ + total) +
                             " mm, outside the world (z = " + ZqConfigFields::Text(-half.z()) +
                             " to " + ZqConfigFields::Text(half.z()) + " mm)"};
  }
  fDetector = std::make_unique<ZqLayeredDetector>(fMaterials.at(config.world.material), half.x(),
                                                  half.y(), half.z(), firstZ);
  for (const ZqLayerConfig& layer : config.layers) {
    const ZqRegion* region = nullptr;
    if (!layer.region.empty()) {
      auto [it, fresh] = fRegions.emplace(layer.region, nullptr);
      if (fresh) {
        it->second = fDetector->CreateRegion(layer.region);
      }
      region = it->second;
    }
    const auto mixture = std::find_if(fStackMixtures.begin(), fStackMixtures.end(),
                                      [&](const StackMixture& m) { return m.layer == layer.name; });
    const ZqMaterial* material =
        mixture != fStackMixtures.end() ? mixture->material : fMaterials.at(layer.material);
    fLayers[layer.name] =
        fDetector->AddLayer(layer.name, material, layer.thickness, half.x(), half.y(), region);
    if (layer.sensitive) {
      std::optional<ZqConfigError> failure = AddSensitiveLayer(layer);
      if (failure) {
        return failure;
      }
    }
    if (layer.photodetector) {
      fRunManager.AddPhotodetectorLayer(layer.name, fLayers[layer.name]);
    }
    AddSurface(layer.front, fLayers[layer.name], ZqOpticalSurfaces::Face::kFront);
    AddSurface(layer.back, fLayers[layer.name], ZqOpticalSurfaces::Face::kBack);
  }
  fRunManager.SetTransport(config.transport);
  fRunManager.GetSteppingManager().SetRangeStepLimit(config.stepping.rangeFraction,
                                                     config.stepping.finalRange);
  if (config.magneticField.mag2() > 0.0) {
    fField = std::make_unique<ZqUniformMagField>(config.magneticField);
    ZqTransportationManager::GetTransportationManager()->SetWorldField(fField.get());
  }
  const CLHEP::Hep3Vector& position = config.gun.position;
  for (int axis = 0; axis < 3; ++axis) {
    if (std::abs(position[axis]) >= half[axis]) {
      return ZqConfigError{"gun.position_mm", "must lie inside the world (half-lengths " +
                                                  ZqConfigFields::Text(half.x()) + ", " +
                                                  ZqConfigFields::Text(half.y()) + ", " +
                                                  ZqConfigFields::Text(half.z()) + " mm)"};
    }
  }
  return std::nullopt;
}

void ZqRunSetup::AddSurface(const std::optional<ZqSurfaceConfig>& config,
                            const ZqLogicalVolume* layer, ZqOpticalSurfaces::Face face) {
  if (!config) {
    return;
  }
  ZqOpticalSurface surface;
  if (config->mirror) {
    surface.kind = ZqOpticalSurface::Kind::kMirror;
    auto reflectivity = std::make_shared<ZqPhysicsOrderedFreeVector>();
    for (std::size_t i = 0; i < config->reflectivity.energies.size(); ++i) {
      reflectivity->InsertValues(config->reflectivity.energies[i], config->reflectivity.values[i]);
    }
    surface.reflectivity = std::move(reflectivity);
  } else {
    surface.kind = ZqOpticalSurface::Kind::kGround;
    surface.sigmaAlpha = config->sigmaAlpha;
  }
  fRunManager.AddOpticalSurface(layer, face, surface);
}

std::optional<ZqConfigError> ZqRunSetup::BuildProcesses(const ZqRunConfig& config,
                                                        const ZqProcessFactory& factory) {
  ReportCatcher reports;
  const ZqProcessContext context{config, *fDetector, fLayers, fRegions, fSaturation};
  for (const ZqProcessConfig& entry : config.processes) {
    std::unique_ptr<ZqVProcess> process;
    try {
      process = factory.Find(entry.type)->build(entry.name, entry.settings, context);
    } catch (const ZqConfigError& error) {
      return SettingError(entry, reports.Take(error.What()));
    }
    if (!process) {
      return SettingError(entry, reports.Take("cannot be built"));
    }
    process->SetVerboseLevel(entry.verbose);
    SetPhotonMode(*process, config.opticalPhotons);
    fRunManager.AddProcess(process.get());
    if (dynamic_cast<const ZqVXTRenergyLoss*>(process.get()) != nullptr) {
      fRunManager.MarkXTRProcess(process.get());
    }
    fProcesses.push_back(std::move(process));
  }
  return std::nullopt;
}

std::optional<ZqConfigError> ZqRunSetup::SetUpGun(const ZqRunConfig& config) {
  ReportCatcher reports;
  const ZqGunConfig& gun = config.gun;
  const ZqParticleDefinition* particle = ZqGunParticle(gun);
  if (particle == nullptr) {
    return ZqConfigError{gun.particle.empty() ? "gun.ion" : "gun.particle",
                         reports.Take("unknown particle")};
  }
  ZqParticleGun& primary = fRunManager.GetParticleGun();
  primary.particle = particle;
  primary.kineticEnergy = gun.kineticEnergy;
  primary.position = gun.position;
  primary.direction = gun.direction;
  // The world volume exists once BuildGeometry has made the detector, another reason for the gun
  // to come after it.
  fRunManager.SetWorldVolume(fDetector->GetWorldVolume());
  return std::nullopt;
}

std::optional<ZqConfigError> ZqRunSetup::AddSensitiveLayer(const ZqLayerConfig& layer) {
  const ZqMaterial& material = *fLayers.at(layer.name)->GetMaterial();
  ZqLayerResponse::Settings settings;
  settings.straggling = layer.straggling;
  settings.thickness = layer.thickness;
  const std::string readoutField = layer.field + ".readout";
  if (layer.readout) {
    const std::optional<ZqChamberReadout::GasDefaults> defaults =
        ZqChamberReadout::NobleGasDefaults(material);
    const std::string missing = "required: the material \"" + layer.material +
                                "\" has no default (only the pure noble gases He, Ne, Ar, Kr, "
                                "Xe have W, argon and xenon a Fano factor)";
    ZqChamberReadout::Settings readout;
    if (layer.readout->w) {
      readout.w = *layer.readout->w;
    } else if (defaults) {
      readout.w = defaults->w;
    } else {
      return ZqConfigError{readoutField + ".w_eV", missing};
    }
    if (layer.readout->fano) {
      readout.fano = *layer.readout->fano;
    } else if (defaults && defaults->fano) {
      readout.fano = *defaults->fano;
    } else {
      return ZqConfigError{readoutField + ".fano", missing};
    }
    readout.gain = layer.readout->gain;
    readout.theta = layer.readout->theta;
    readout.noise = layer.readout->noise;
    settings.readout = readout;
  }
  try {
    if (settings.readout) {
      ZqChamberReadout check(*settings.readout);
    }
  } catch (const std::invalid_argument& e) {
    const std::string what = e.what(); // "key: why"
    return ZqConfigError{readoutField + "." + what.substr(0, what.find(':')),
                         what.substr(what.find(':') + 2)};
  }
  try {
    fRunManager.AddSensitiveLayer(layer.name, fLayers[layer.name], settings);
  } catch (const std::invalid_argument& e) {
    return ZqConfigError{layer.field + ".straggling",
                         "PAI straggling needs the photo-absorption of the material \"" +
                             layer.material + "\": " + e.what()};
  }
  return std::nullopt;
}

void ZqRunSetup::WarnOfEmptyResults(const ZqRunConfig& config, const ZqProcessFactory& factory) {
  if (config.gun.particle == "gamma" && !config.transport.xrays) {
    fWarnings.push_back({"transport.xrays", "is off: the gun's gammas cross the set-up "
                                            "untouched (nothing absorbs or scatters them)"});
  }
  const ZqParticleDefinition* particle = fRunManager.GetParticleGun().particle;
  const double gamma = 1.0 + config.gun.kineticEnergy / particle->GetPDGMass();
  for (std::size_t i = 0; i < fProcesses.size(); ++i) {
    const ZqProcessConfig& entry = config.processes[i];
    if (const ZqSetUpWarnings& warnings = factory.Find(entry.type)->warnings) {
      for (const std::string& warning : warnings(entry, config)) {
        fWarnings.push_back({entry.field, warning});
      }
    }
    const auto* xtr = dynamic_cast<const ZqVXTRenergyLoss*>(fProcesses[i].get());
    if (xtr == nullptr) {
      continue;
    }
    // The tables' Lorentz factors are a proton's.
    const double lowest =
        1.0 + xtr->GetProtonEnergyGrid()->GetMinEnergy() / ZqPhysicalConstants::kProtonMass;
    if (gamma < lowest) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the gun's Lorentz factor %g lies below the range of the XTR tables (from "
                    "%g): this process makes no photons",
                    gamma, lowest);
      fWarnings.push_back({entry.field, text});
    }
  }
}

std::string ZqRunSetup::DescribeActivity() const {
  // The calling thread's: the master's or a worker's.
  const ZqSteppingManager* stepping = ZqSteppingManager::GetTracking();
  // Outside stepping, or between processes, there is nothing to name and the result is empty. The
  // material is added just when the active track has one, giving for example process "P", material
  // "M".
  const ZqVProcess* process = stepping != nullptr ? stepping->GetActiveProcess() : nullptr;
  if (process == nullptr) {
    return "";
  }
  std::string text = "process \"" + process->GetProcessName() + "\"";
  const ZqTrack* track = stepping->GetActiveTrack();
  if (track != nullptr && track->GetMaterial() != nullptr) {
    text += ", material \"" + track->GetMaterial()->GetName() + "\"";
  }
  return text;
}

void ZqRunSetup::Run(int events, long seed, ZqRunObserver* observer) {
  // The observer is attached for this call and detached afterwards, so the manager does not keep a
  // pointer that the caller may let go. Null runs without one.
  fRunManager.SetObserver(observer);
  fRunManager.SetSeed(seed);
  fRunManager.BeamOn(events);
  fRunManager.SetObserver(nullptr);
}

bool ZqRunSetup::RunRange(int first, int count, long seed, int threads,
                          const ZqThreadedRun::ObserverFactory& observerFor,
                          const ZqThreadedRun::BlockSink& sink,
                          const ZqThreadedRun::EventDone& eventDone, std::string& error,
                          int maxBlockSize) {
  // The seed goes into the run manager before the threaded run is built on it. Success or failure,
  // with the reason in error, is that of the threaded run.
  fRunManager.SetSeed(seed);
  ZqThreadedRun run(fRunManager);
  run.SetThreads(threads);
  run.SetEventDone(eventDone);
  // Zero or a negative size keeps the threaded run's own block size.
  if (maxBlockSize > 0) {
    run.SetMaxBlockSize(maxBlockSize);
  }
  return run.Run(first, count, observerFor, sink, error);
}

void ZqRunSetup::SetTableCacheDirectory(const std::string& directory) {
  fRunManager.SetTableCacheDirectory(directory);
}

void ZqRunSetup::SetTableThreads(int threads) {
  // Works on the processes already built, so a call has an effect only after Build has filled the
  // list. Processes without XTR tables are skipped.
  for (const auto& process : fProcesses) {
    if (auto* xtr = dynamic_cast<ZqVXTRenergyLoss*>(process.get())) {
      xtr->SetTableThreads(threads);
    }
  }
}

const ZqLogicalVolume* ZqRunSetup::GetLayerVolume(const std::string& name) const {
  const auto it = fLayers.find(name);
  return it != fLayers.end() ? it->second : nullptr;
}

// Names come in the order of the configuration's process entries.
std::vector<std::string> ZqRunSetup::GetProcessNames() const {
  std::vector<std::string> names;
  for (const auto& process : fProcesses) {
    names.push_back(process->GetProcessName());
  }
  return names;
}
