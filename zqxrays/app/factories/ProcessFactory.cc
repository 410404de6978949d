#include "zqxrays/app/factories/ProcessFactory.hh"

#include "zqxrays/app/config/GunPath.hh"
#include "zqxrays/app/config/HistogramDefaults.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/config/SetUpView.hh"
#include "zqxrays/binding/process/VProcess.hh"

// One registration function per process family, each in its own file.
void ZqRegisterCerenkovFactory(ZqProcessFactory& factory);
void ZqRegisterScintillationFactory(ZqProcessFactory& factory);
void ZqRegisterSynchrotronFactory(ZqProcessFactory& factory);
void ZqRegisterTransitionRadiationFactory(ZqProcessFactory& factory);
void ZqRegisterXTRFactory(ZqProcessFactory& factory);

ZqProcessFactory::ZqProcessFactory() {
  ZqRegisterCerenkovFactory(*this);
  ZqRegisterScintillationFactory(*this);
  ZqRegisterSynchrotronFactory(*this);
  ZqRegisterTransitionRadiationFactory(*this);
  ZqRegisterXTRFactory(*this);
}

void ZqProcessFactory::Register(const std::string& type, ZqProcessPlug plug) {
  plug.kind.energyScaled = plug.energyScale != nullptr;
  fPlugs[type] = std::move(plug);
}

const ZqProcessPlug* ZqProcessFactory::Find(const std::string& type) const {
  const auto it = fPlugs.find(type);
  return it == fPlugs.end() ? nullptr : &it->second;
}

const ZqProcessKind* ZqProcessFactory::FindKind(const std::string& type) const {
  const ZqProcessPlug* plug = Find(type);
  return plug == nullptr ? nullptr : &plug->kind;
}

std::string ZqProcessFactory::AllowedTypes() const {
  std::string names;
  for (const auto& [type, plug] : fPlugs) {
    names += (names.empty() ? "" : ", ") + type;
  }
  return names;
}

std::optional<ZqConfigError> ZqRunHistogramAxes(const ZqRunConfig& config, const ZqSetUpView& setup,
                                                const ZqProcessFactory& factory,
                                                std::vector<ZqHistogramAxes>& axes) {
  axes.clear();
  const ZqGunPath path(config, setup);
  for (std::size_t i = 0; i < config.processes.size(); ++i) {
    const ZqProcessConfig& process = config.processes[i];
    const ZqProcessPlug* plug = factory.Find(process.type);
    ZqHistogramAxes defaults = ZqGenericHistogramAxes(config);
    if (plug->histogramDefaults) {
      plug->histogramDefaults(*setup.GetProcesses()[i], config, path, defaults);
    }
    if (const auto error = process.histograms.Apply(defaults)) {
      return error;
    }
    axes.push_back(defaults);
  }
  return std::nullopt;
}
