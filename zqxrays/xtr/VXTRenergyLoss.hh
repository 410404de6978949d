// X-ray transition radiation (XTR) of a charged particle crossing a radiator
// made of fPlateCount plates of one material separated by gaps of a gas.
//
// The stack is not part of the geometry: one envelope logical volume stands for
// it and the plates and gaps are parameters of the process, which acts only
// while the particle is inside the envelope. Before tracking the process
// tabulates, for 50 Lorentz factors, the number of XTR photons per mm above
// each photon energy (and optionally the angular distributions); during
// tracking it turns the yield into a mean free path and emits one photon per
// interaction with energy and angle sampled from the tables.
//
// Effective ranges of the tables: photon energies from 1 keV to 91.2 keV
// (nodes 0 to 49 of a log grid from 1 to 100 keV in 50 bins; its last node is
// not used) and Lorentz factors from 107.58 to 92 827 (proton kinetic energies
// from 1e5 MeV to 8.71e7 MeV, nodes 0 to 49 of a log grid up to 1e8 MeV; for
// electrons 54.5 MeV to 47.4 GeV). Below the lowest Lorentz factor there is no
// XTR; above the highest the last bin serves alone, so the yield and the
// spectrum no longer change with energy.
//
// The process is the shell that faces the host; the work is done by three
// pieces it delegates to:
// - the stack model of its radiator kind (xtr/stacks/: ZqXTRStackModel and
//   its kinds), the stack factor and the photon-number spectrum;
// - the tables (xtr/tables/ZqXTRTables), built once from the media and the
//   model by ZqXTRTableBuilder and held through a shared pointer to const;
// - the sampler (xtr/tables/ZqXTRSampler), which draws a photon's energy and
//   angle from the tables with the thread's engine.
// Radiator classes specialise the stack through the two virtual operations
// GetStackFactor (the spectral-angular density of one crossing of the stack,
// divided by fCofTR, per MeV and per unit of the squared angle theta2) and
// SpectralXTRdEdx (its integral over theta2 at fGamma and fTableMaxAngle2).
// The base versions describe a single interface without interference. The
// radiator kinds of the library build their tables from their stack models,
// the Lorentz-factor bins shared out among threads; a class derived from a kind
// (a user's radiator) has its tables built from its own virtual operations, on
// one thread, fGamma and fTableMaxAngle2 set for each bin as its spectrum reads
// them.
//
// Units: MeV, mm, ns; angles enter as theta2 (rad^2). The process owns and
// deletes the envelope logical volume it is given (not its solid).
//
// The 5 % mean-free-path cache of GetMeanFreePath is emptied when a track
// starts an event (StartTracking of its primary), so that no event reuses the
// mean free path of the event run before it.
//
// Threads: the tables are built once, by the master instance's
// BuildPhysicsTable, and shared by the worker instances that CloneForWorker
// makes from it (each radiator kind clones itself); a worker's
// BuildPhysicsTable builds nothing when it shares tables. The working fields
// (fGamma, fCurrentEnergy, ...), the mean-free-path cache and the particle
// change are each instance's own. The envelope stays owned by the master,
// which must outlive its workers.
#pragma once

#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"
#include "zqxrays/binding/process/WorkerClone.hh"
#include "zqxrays/xtr/stacks/XTRStackModel.hh"
#include "zqxrays/xtr/tables/XTRSampler.hh"
#include "zqxrays/xtr/tables/XTRTableBuilder.hh"
#include "zqxrays/xtr/tables/XTRTableCache.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <complex>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class ZqLogicalVolume;
class ZqMaterial;
class ZqPhysicsFreeVector;
class ZqPhysicsLogVector;
class ZqPhysicsTable;
class ZqSandiaTable;
class ZqTableKey;
class ZqXTRMedia;
class ZqXTRResonances;

class ZqVXTRenergyLoss : public ZqVDiscreteProcess {
public:
  // Largest angle of an emitted photon to the particle's direction (rad).
  static constexpr double kMaxEmissionAngle = ZqXTRSampler::kMaxEmissionAngle;

  ZqVXTRenergyLoss(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat, const ZqMaterial* gasMat,
                   double a, double b, int n, const ZqString& processName = "XTRenergyLoss",
                   ZqProcessType type = fElectromagnetic);
  ~ZqVXTRenergyLoss() override;
  // A worker instance sharing this process's tables.
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  // Host-called operations.
  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  // Every charged particle type.
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // The energy table and, with fAngleDistribution, the angle-for-energy bank,
  // reporting one step per Lorentz-factor bin of each to the table progress
  // (ZqVProcess::SetTableProgress), on the table threads.
  void BuildPhysicsTable(const ZqParticleDefinition& particle) override;
  // Tables kept between runs in a cache folder, when the host asks (the
  // library reads and writes no file otherwise). Store writes the energy table
  // and, with fAngleDistribution, the angle-for-energy bank to
  // GetTableCachePath(directory), if they are those of the present inputs.
  // Retrieve installs them from that file in place of BuildPhysicsTable, with
  // the state a build leaves; it returns false (the host then builds, and
  // stores) when there is no such file, and also, with a warning, when the
  // entry is not a regular file, or the file is truncated, damaged, made for
  // other inputs or holds numbers no build of these tables gives. The tables
  // do not depend on the particle (they scale with its proton-equivalent
  // energy); files are binary whatever `ascii` says.
  bool StorePhysicsTable(const ZqParticleDefinition* particle, const ZqString& directory,
                         bool ascii) override;
  bool RetrievePhysicsTable(const ZqParticleDefinition* particle, const ZqString& directory,
                            bool ascii) override;
  // The file of this radiator's tables in a cache folder, named by the hash of
  // everything they depend on (AddTableInputs).
  std::string GetTableCachePath(const ZqString& directory) const;
  // Finite only inside the envelope, above the lowest tabulated Lorentz factor
  // and once the energy table exists.
  double GetMeanFreePath(const ZqTrack& track, double previousStepSize,
                         ZqForceCondition* condition) override;
  // Empties the mean-free-path cache when the track starts an event.
  void StartTracking(ZqTrack* track) override;

  // Spectral-angular density of one radiator crossing over fCofTR (1/MeV); may
  // be negative. Must depend on its arguments only.
  virtual double GetStackFactor(double energy, double gamma, double varAngle) const;
  // Stack factors at one photon energy and Lorentz factor for `count` squared
  // angles: factors[i] = GetStackFactor(energy, gamma, varAngles[i]) to
  // rounding. The default calls GetStackFactor for each angle (for this class
  // itself it is the batched single interface); the kinds with a batched stack
  // factor override it, so a class derived from one of them that overrides
  // GetStackFactor overrides this too (or calls the default). Must depend on
  // its arguments only.
  virtual void GetStackFactors(double energy, double gamma, const double* varAngles,
                               double* factors, std::size_t count) const;
  // Photon-number spectrum over fCofTR (1/MeV) at a photon energy for the
  // Lorentz factor fGamma: the clipped stack factor integrated over theta2
  // from 0 to fTableMaxAngle2 (672 nodes in one GetStackFactors call); sets
  // fCurrentEnergy. The regular radiators override it with their
  // discrete-mode sums.
  virtual double SpectralXTRdEdx(double energy);

  // Tables.
  void BuildEnergyTable();
  void BuildAngleForEnergyBank();
  void BuildAngleTable();
  void BuildGlobalAngleTable();
  // Cumulative resonance angular distribution of a regular stack at a photon
  // energy for fGamma, n nodes; owned by the caller.
  ZqPhysicsFreeVector* GetAngleVector(double energy, int n);

  // Integrands over theta2 at fCurrentEnergy and over energy at fCurrentAngle2:
  // the stack factor clipped at 0.
  double SpectralAngleXTRdEdx(double varAngle);
  double AngleSpectralXTRdEdx(double energy);
  // Angular density of a regular stack summed over interference resonances at
  // fGamma.
  double AngleXTRdEdx(double varAngle);

  // Single-boundary densities, alone and times the stack factor (not clipped).
  double OneBoundaryXTRNdensity(double energy, double gamma, double varAngle) const;
  double XTRNSpectralAngleDensity(double varAngle);
  double XTRNAngleSpectralDensity(double energy);
  double XTRNAngleDensity(double varAngle);  // over energy; sets fCurrentAngle2
  double XTRNSpectralDensity(double energy); // over theta2; sets fCurrentEnergy

  // Complex single-interface factor (1/MeV): (theta2 E / (hbar c)^2) (Zp - Zg)^2.
  std::complex<double> OneInterfaceXTRdEdx(double energy, double gamma, double varAngle) const;

  // Media: formation zones (mm), complex zones with absorption, linear
  // photo-absorption (1/mm), zone times absorption, Compton attenuation.
  double GetPlateFormationZone(double energy, double gamma, double varAngle) const;
  std::complex<double> GetPlateComplexFZ(double energy, double gamma, double varAngle) const;
  void ComputePlatePhotoAbsCof();
  double GetPlateLinearPhotoAbs(double energy) const;
  double GetPlateZmuProduct(double energy, double gamma, double varAngle) const;
  void GetPlateZmuProduct() const; // writes "plateZmu.dat"

  double GetGasFormationZone(double energy, double gamma, double varAngle) const;
  std::complex<double> GetGasComplexFZ(double energy, double gamma, double varAngle) const;
  void ComputeGasPhotoAbsCof();
  double GetGasLinearPhotoAbs(double energy) const;
  double GetGasZmuProduct(double energy, double gamma, double varAngle) const;
  void GetGasZmuProduct() const; // writes "gasZmu.dat"

  // Empirical Compton cross-section per atom (mm^2); 0 outside its domain.
  static double GetComptonPerAtom(double gammaEnergy, double Z);
  double GetPlateCompton(double energy) const;
  double GetGasCompton(double energy) const;

  // Writes "numberE.dat" (photons per mm per Lorentz-factor bin) and an empty
  // "numberAng.dat"; needs the energy table.
  void GetNumberOfPhotons() const;

  // Sampling from the tables with the thread's engine (ZqXTRSampler). iTkin is
  // the Lorentz-factor bin of the particle (the first grid node above its
  // proton-equivalent kinetic energy, fTotBin above the grid); the energy is
  // uniform within the sampled interval and the squared angle interpolated in
  // the cumulative angle table of bin iTkin, which GetRandomAngle makes
  // fCurrentAngleTable for GetAngleXTR.
  double GetXTRrandomEnergy(double scaledTkin, int iTkin);
  double GetXTRenergy(int iPlace, double position, int iTransfer);
  double GetRandomAngle(double energyXTR, int iTkin);
  double GetAngleXTR(int iTR, double position, int iAngle);

  void SetEmitAtExit(bool flag) { fEmitAtExit = flag; }
  // Angle tables are built by BuildPhysicsTable: set before it. Set after it,
  // the angles stay Gaussian (with a warning) until the tables are rebuilt.
  void SetAngleDistribution(bool flag);
  void SetIncludeCompton(bool flag) { fIncludeCompton = flag; }
  // Angle-for-energy tables from the interference resonances of a regular
  // stack (BuildAngleTable) instead of the integral of the stack factor over
  // theta2. The four regular radiators set it at construction; the process
  // name plays no part, so any name may label a radiator. Set before
  // BuildPhysicsTable.
  void SetResonanceAngleTables(bool flag) { fResonanceAngleTables = flag; }
  bool GetResonanceAngleTables() const { return fResonanceAngleTables; }

  double GetGamma() const { return fGamma; }
  double GetRadiatorThickness() const { return fRadiatorThickness; }
  double GetPlatePlasmaEnergy2() const { return fPlatePlasmaEnergy2; }
  double GetGasPlasmaEnergy2() const { return fGasPlasmaEnergy2; }
  // The tables (null before the first build), shared with the worker instances.
  const std::shared_ptr<const ZqXTRTables>& GetTables() const { return fTables; }
  const ZqPhysicsTable* GetEnergyTable() const {
    return fTables ? fTables->GetEnergyTable() : nullptr;
  }
  const ZqPhysicsTable* GetGlobalAngleTable() const {
    return fTables ? fTables->GetGlobalAngleTable() : nullptr;
  }
  const std::vector<std::shared_ptr<const ZqPhysicsTable>>& GetAngleTableBank() const {
    static const std::vector<std::shared_ptr<const ZqPhysicsTable>> none;
    return fTables ? fTables->GetAngleTableBank() : none;
  }
  const ZqPhysicsLogVector* GetProtonEnergyGrid() const { return fProtonEnergyGrid.get(); }
  const ZqPhysicsLogVector* GetPhotonEnergyGrid() const { return fPhotonEnergyGrid.get(); }

protected:
  // A worker instance (see Threads above): the master's settings, media,
  // working fields and tables, not owning the envelope.
  ZqVXTRenergyLoss(const ZqVXTRenergyLoss& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

  // Adds to the key everything the tables depend on: the library's version,
  // the radiator's class, its geometry and shapes, the flags that change the
  // tables, the grids and limits, and the plate and gas materials. A radiator
  // with inputs of its own extends it (the straw tube adds its medium).
  virtual void AddTableInputs(ZqTableKey& key) const;
  // The stack model of a radiator kind, for an object of exactly that kind;
  // null for a class derived from a kind, whose tables then come from its
  // virtual operations. Each kind returns its own.
  virtual std::unique_ptr<const ZqXTRStackModel> MakeStackModel() const;
  // MakeStackModel of the kind Kind, whose model is `model`.
  template <class Kind, class Model>
  std::unique_ptr<const ZqXTRStackModel> ModelOfKind(const Model& model) const {
    if (!ZqIsExactly<Kind>(*this)) {
      return nullptr;
    }
    return std::make_unique<Model>(model);
  }

  // The plate and gas optics of the fields, for the stack models.
  ZqXTRMedia Media() const;
  // The resonances of the regular stack of the fields.
  ZqXTRResonances Resonances() const;
  // Prints the thickness-distribution shapes as the radiators announce them:
  // "fAlphaPlate = <a> ; fAlphaGas = <b>" and an end of line.
  void PrintShapeParameters() const;

  ZqLogicalVolume* fRadiatorVolume;
  // The energy table, angle-for-energy bank and global angle table, built
  // once and shared with the worker instances (null before the first build).
  std::shared_ptr<const ZqXTRTables> fTables;
  std::shared_ptr<const ZqPhysicsLogVector> fProtonEnergyGrid;
  std::shared_ptr<const ZqPhysicsLogVector> fPhotonEnergyGrid;
  double fTheMinEnergyTR = 0.001; // MeV, 1 keV
  double fTheMaxEnergyTR = 0.1;   // MeV, 100 keV; the tables end a node below
  double fTableMinEnergyTR = 0.0; // MeV, set by the table builders
  double fTableMaxEnergyTR = 0.0; // MeV
  double fTheMaxAngle = 0.01;     // rad^2, upper clamp of fTableMaxAngle2
  double fTheMinAngle = 5.0e-6;   // rad^2, lower clamp (the builders use 0.001)
  double fTableMaxAngle2 = 0.0;   // rad^2, theta2 limit of the current bin
  int fBinTR = 50;                // bins of photon-energy and angle vectors
  double fMinProtonTkin = 1.0e5;  // MeV, 100 GeV
  double fMaxProtonTkin = 1.0e8;  // MeV, 100 TeV; the tables end a node below
  int fTotBin = 50;               // Lorentz-factor bins
  double fGamma = 0.0;            // of the bin being built or the last mean free path
  double fCurrentEnergy = 0.0;    // MeV, held while integrating over theta2
  double fCurrentAngle2 = 0.0;    // rad^2, held while integrating over energy
  double fMeanFreePathCache;      // mm, for fGamma
  double fPlasmaCof;              // MeV^2 mm^3, 4 pi r_e (hbar c)^2
  double fCofTR;                  // fine-structure constant over pi
  bool fEmitAtExit = false;
  bool fAngleDistribution = false;
  bool fIncludeCompton = false;
  bool fResonanceAngleTables = false;
  double fPlatePlasmaEnergy2; // MeV^2
  double fGasPlasmaEnergy2;   // MeV^2
  int fPlateMaterialIndex;
  int fGasMaterialIndex;
  int fPlateCount;
  double fRadiatorThickness; // mm
  double fPlateThickness;    // mm
  double fGasThickness;      // mm
  double fAlphaPlate = 0.0;  // shape of the plate-thickness distribution
  double fAlphaGas = 0.0;    // shape of the gap-thickness distribution
  const ZqSandiaTable* fPlatePhotoAbsCof = nullptr;
  const ZqSandiaTable* fGasPhotoAbsCof = nullptr;
  ZqParticleChange fParticleChange;
  // The bank's table of the bin that GetRandomAngle (or an emission with angle
  // tables) served last, for GetAngleXTR; null when there is none.
  const ZqPhysicsTable* fCurrentAngleTable = nullptr;

private:
  friend class ZqXTRVirtualStack; // sets fGamma and fTableMaxAngle2 for SpectralXTRdEdx
  // Steps of the build of BuildPhysicsTable, passed down to the builders.
  struct TableSteps {
    int done;
    int total;
  };
  void BuildEnergyTable(TableSteps* steps);
  void BuildAngleForEnergyBank(TableSteps* steps);
  void BuildAngleTable(TableSteps* steps);
  void AdvanceTableProgress(TableSteps* steps) const;
  // The settings as the builds see them (the working fields as StartTableBuild
  // sets them), and the builder with its threads (one at verbosity above 2,
  // whose messages come from inside the bins).
  ZqXTRTableBuilder::Settings TableSettings() const;
  ZqXTRTableBuilder Builder(TableSteps* steps) const;
  // The model of this kind, or of its virtual operations.
  std::unique_ptr<const ZqXTRStackModel> StackModel();
  // Before a builder's bins: fTheMinAngle = 0.001 and the energy limits. After
  // them: fGamma = 0 and fTableMaxAngle2 as the last bin left it.
  void StartTableBuild();
  void EndTableBuild(double cof);
  // A copy of the tables to change, for the present grids (the tables of other
  // grids are dropped), and its installation under the present inputs' key:
  // fCurrentAngleTable stays while the bank holds it, or becomes the last table
  // appended to the bank.
  ZqXTRTables NextTables() const;
  void InstallTables(ZqXTRTables tables);
  void InstallAppended(ZqXTRTables tables);
  bool HasAngleBank() const { return fTables && fTables->HasAngleBank(); }
  // What the cache checks tables read back against.
  ZqXTRTableCache::Layout CacheLayout() const;
  ZqTableKey::Digest TableKey() const;
  bool IsInRadiator(const ZqTrack& track) const;
  // Path length (mm) from a point of the envelope along a direction to its surface.
  double DistanceToExit(const ZqStep& step, const CLHEP::Hep3Vector& position,
                        const CLHEP::Hep3Vector& direction) const;
};
