// Everything a zqxrays run needs, built from a checked configuration in the
// order the processes require: all materials with their optical properties
// first (processes tabulate the materials existing when they are constructed),
// then the geometry, then the processes, then the run manager. Whatever cannot
// be built is reported as a configuration error before anything runs, so a bad
// configuration never produces output.
//
// Materials are host-wide and live until the program ends: build one set-up
// per program.
//
// Threads: the set-up builds the materials, the geometry and the processes
// once, on the calling thread; with several threads (RunRange) these are the
// master processes, whose tables the workers' instances share.
#pragma once

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/config/SetUpView.hh"
#include "zqxrays/binding/geometry/UniformMagField.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/host/LayeredDetector.hh"
#include "zqxrays/host/RunManager.hh"
#include "zqxrays/host/ThreadedRun.hh"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZqParticleDefinition;
class ZqProcessFactory;
class ZqRunObserver;
class ZqVProcess;

class ZqRunSetup final : public ZqSetUpView {
public:
  // The set-up, or null with the reason in `error`.
  static std::unique_ptr<ZqRunSetup> Build(const ZqRunConfig& config,
                                           const ZqProcessFactory& factory, ZqConfigError& error);
  ~ZqRunSetup();
  ZqRunSetup(const ZqRunSetup&) = delete;
  ZqRunSetup& operator=(const ZqRunSetup&) = delete;

  // Runs the next events of the run of this seed on the calling thread,
  // reporting to the observer (may be null).
  void Run(int events, long seed, ZqRunObserver* observer);
  // Runs the events [first, first + count) of the run of this seed on
  // `threads` threads (ZqThreadedRun): each block of events is observed by an
  // observer of `observerFor`, which goes to `sink` in event order; eventDone
  // (if set) after every event. The result does not depend on the threads or
  // on how a run is split into ranges. maxBlockSize bounds the events of a
  // block (0: ZqThreadedRun's default). False, with the reason, when the
  // processes cannot run on several threads.
  bool RunRange(int first, int count, long seed, int threads,
                const ZqThreadedRun::ObserverFactory& observerFor,
                const ZqThreadedRun::BlockSink& sink, const ZqThreadedRun::EventDone& eventDone,
                std::string& error, int maxBlockSize = 0);
  // Physics tables kept in this folder between runs (empty: built every run).
  void SetTableCacheDirectory(const std::string& directory);
  // Threads of the XTR table builds (0: one per CPU the process may use).
  void SetTableThreads(int threads);
  // The process names in configuration order.
  std::vector<std::string> GetProcessNames() const;
  const ZqVPhysicalVolume& GetWorldVolume() const override { return *fDetector->GetWorldVolume(); }
  // The layers of the material "stack mixture", with the mixture built for each.
  struct StackMixture {
    std::string layer;
    const ZqMaterial* material;
    double plateShare; // of the mass
  };
  const std::vector<StackMixture>& GetStackMixtures() const { return fStackMixtures; }
  const ZqLogicalVolume* GetLayerVolume(const std::string& name) const override;
  // The processes (owned by the set-up).
  const std::vector<std::unique_ptr<ZqVProcess>>& GetProcesses() const override {
    return fProcesses;
  }
  // What the set-up foresees as a result of nothing, each with its cause and field.
  const std::vector<ZqConfigError>& GetWarnings() const { return fWarnings; }
  // Where the run is, for a report raised during it: the process acting and
  // the material of its track ("" between DoIts).
  std::string DescribeActivity() const;

private:
  ZqRunSetup() = default;
  std::optional<ZqConfigError> BuildMaterials(const ZqRunConfig& config);
  std::optional<ZqConfigError> BuildGeometry(const ZqRunConfig& config);
  // A sensitive layer with its response: the read-out's W and Fano factor
  // from the material where not given, the material's PAI table.
  std::optional<ZqConfigError> AddSensitiveLayer(const ZqLayerConfig& layer);
  // The finish of a layer's face, when the configuration gives one.
  void AddSurface(const std::optional<ZqSurfaceConfig>& config, const ZqLogicalVolume* layer,
                  ZqOpticalSurfaces::Face face);
  std::optional<ZqConfigError> BuildProcesses(const ZqRunConfig& config,
                                              const ZqProcessFactory& factory);
  std::optional<ZqConfigError> SetUpGun(const ZqRunConfig& config);
  void WarnOfEmptyResults(const ZqRunConfig& config, const ZqProcessFactory& factory);

  // Declared in this order so that the processes (an XTR process owns its
  // envelope volume) go before the geometry, and the run manager before both.
  ZqEmSaturation fSaturation;
  std::map<std::string, const ZqMaterial*> fMaterials; // by configuration name
  std::vector<StackMixture> fStackMixtures;
  std::unique_ptr<ZqUniformMagField> fField; // null without a field
  std::unique_ptr<ZqLayeredDetector> fDetector;
  std::map<std::string, ZqLogicalVolume*> fLayers;
  std::map<std::string, const ZqRegion*> fRegions;
  std::vector<std::unique_ptr<ZqVProcess>> fProcesses;
  std::vector<ZqConfigError> fWarnings;
  ZqRunManager fRunManager;
};
