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
// Radiator classes specialise the stack's interference through two virtual
// operations: GetStackFactor (the spectral-angular density of one crossing of
// the stack, divided by fCofTR, per MeV and per unit of the squared angle
// theta2) and SpectralXTRdEdx (its integral over theta2 at fGamma). The base
// versions describe a single interface without interference.
//
// Units: MeV, mm, ns; angles enter as theta2 (rad^2). The process owns and
// deletes the envelope logical volume it is given (not its solid).
//
// The 5 % mean-free-path cache of GetMeanFreePath is emptied when a track
// starts an event (StartTracking of its primary), so that no event reuses the
// mean free path of the event run before it.
//
// Threads: the tables (energy table, angle-for-energy bank, global angle
// table and both grids) are built once, by the master instance's
// BuildPhysicsTable, and shared read-only by the worker instances that
// CloneForWorker makes from it (each radiator kind clones itself); a worker's
// BuildPhysicsTable builds nothing when it shares tables. The working fields
// below (fGamma, fCurrentEnergy, ...) and the particle change are each
// instance's own. The envelope stays owned by the master, which must outlive
// its workers; the table progress is not passed on.
#pragma once

#include "zqxrays/binding/process/FiniteGuard.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"
#include "zqxrays/binding/support/TableProgress.hh"

#include <CLHEP/Vector/ThreeVector.h>

#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class ZqLogicalVolume;
class ZqMaterial;
class ZqPhysicsFreeVector;
class ZqPhysicsLogVector;
class ZqPhysicsTable;
class ZqPhysicsVector;
class ZqSandiaTable;
class ZqTableKey;

class ZqVXTRenergyLoss : public ZqVDiscreteProcess {
public:
  // Largest angle of an emitted photon to the particle's direction (rad).
  static constexpr double kMaxEmissionAngle = 0.1;

  ZqVXTRenergyLoss(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat, const ZqMaterial* gasMat,
                   double a, double b, int n, const ZqString& processName = "XTRenergyLoss",
                   ZqProcessType type = fElectromagnetic);
  ~ZqVXTRenergyLoss() override;

  // Host-called operations.
  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  // Every charged particle type.
  bool IsApplicable(const ZqParticleDefinition& particle) override;
  // The energy table and, with fAngleDistribution, the angle-for-energy bank,
  // reporting one step per Lorentz-factor bin of each to the table progress.
  void BuildPhysicsTable(const ZqParticleDefinition& particle) override;
  void SetTableProgress(ZqTableProgress progress) { fTableProgress = std::move(progress); }
  // Tables kept between runs in a cache folder, when the host asks (the
  // library reads and writes no file otherwise). Store writes the energy table
  // and, with fAngleDistribution, the angle-for-energy bank to
  // GetTableCachePath(directory). Retrieve installs them from that file in
  // place of BuildPhysicsTable, with the state a build leaves; it returns false
  // (the host then builds, and stores) when there is no such file, and also,
  // with a warning, when the file is truncated, damaged or made for other
  // inputs. The tables do not depend on the particle (they scale with its
  // proton-equivalent energy); files are binary whatever `ascii` says.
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
  // be negative. Must depend on its arguments only. The straightforward
  // evaluation, the reference of the batched form below.
  virtual double GetStackFactor(double energy, double gamma, double varAngle) const;
  // Stack factors at one photon energy and Lorentz factor for `count` squared
  // angles: factors[i] = GetStackFactor(energy, gamma, varAngles[i]) to
  // rounding. The table builders call it for all quadrature nodes of an
  // angular integral at once. The default calls GetStackFactor for each angle
  // in any derived class, so a radiator that overrides only GetStackFactor
  // keeps working (for this class itself it is the batched single interface);
  // the library's numerically integrated radiators override it with the
  // energy-only factors taken out of the loop and vectorised arithmetic. Must
  // depend on its arguments only (the builders call it from several threads).
  virtual void GetStackFactors(double energy, double gamma, const double* varAngles,
                               double* factors, std::size_t count) const;
  // Photon-number spectrum over fCofTR (1/MeV) at a photon energy for the
  // Lorentz factor gamma: the clipped stack factor integrated over theta2 from
  // 0 to maxAngle2 (672 nodes in one GetStackFactors call). Depends on its
  // arguments only (the builders call it from several threads); the regular
  // radiators override it with their discrete-mode sums.
  virtual double SpectralXTRdEdx(double energy, double gamma, double maxAngle2) const;
  // The same at fGamma and fTableMaxAngle2 (a member of one double, for the
  // quadrature); sets fCurrentEnergy.
  double SpectralXTRdEdx(double energy);

  // Tables.
  void BuildEnergyTable();
  void BuildAngleForEnergyBank();
  void BuildAngleTable();
  void BuildGlobalAngleTable();
  // Cumulative resonance angular distribution of a regular stack at a photon
  // energy for fGamma, n nodes; owned by the caller.
  ZqPhysicsFreeVector* GetAngleVector(double energy, int n);

  // Threads of the table builds, which share out the Lorentz-factor bins; the
  // tables are the same whatever the number. 0 (the default): one per CPU
  // that the process may use (ZqUsableCpus). At verbosity above 2, whose messages come from inside
  // the bins, the builds run on the calling thread alone.
  void SetTableThreads(int threads) { fTableThreads = threads < 0 ? 0 : threads; }
  int GetTableThreads() const { return fTableThreads; }

  // Integrands over theta2 at fCurrentEnergy and over energy at fCurrentAngle2:
  // the stack factor clipped at 0.
  double SpectralAngleXTRdEdx(double varAngle);
  double AngleSpectralXTRdEdx(double energy);
  // Angular density of a regular stack summed over interference resonances at
  // fGamma, or at the Lorentz factor given.
  double AngleXTRdEdx(double varAngle);
  double AngleXTRdEdx(double varAngle, double gamma) const;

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

  // Batched forms of the zone rules (FormationZone and ComplexFormationZone below) for `count`
  // squared angles at one energy and Lorentz factor, with the same arithmetic: zones (mm), and the
  // complex zones as real and imaginary parts.
  static void FormationZones(double energy, double gamma, double plasmaEnergy2,
                             const double* varAngles, double* zones, std::size_t count);
  static void ComplexFormationZones(const double* zones, double mu, double* re, double* im,
                                    std::size_t count);
  // OneInterfaceXTRdEdx for `count` squared angles from the plate and gas
  // formation zones at those angles and the absorption coefficients: real and
  // imaginary parts (1/MeV), with the same arithmetic.
  static void OneInterfaceFactors(double energy, const double* varAngles, const double* zonePlate,
                                  const double* zoneGas, double muPlate, double muGas, double* re,
                                  double* im, std::size_t count);

  // Empirical Compton cross-section per atom (mm^2); 0 outside its domain.
  static double GetComptonPerAtom(double gammaEnergy, double Z);
  double GetPlateCompton(double energy) const;
  double GetGasCompton(double energy) const;

  // Writes "numberE.dat" (photons per mm per Lorentz-factor bin) and an empty
  // "numberAng.dat"; needs the energy table.
  void GetNumberOfPhotons() const;

  // Sampling from the tables. iTkin is the Lorentz-factor bin of the particle
  // (the first grid node above its proton-equivalent kinetic energy, fTotBin
  // above the grid); the energy is uniform within the sampled interval and the
  // squared angle interpolated in the cumulative angle table of bin iTkin.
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
  const ZqPhysicsTable* GetEnergyTable() const { return fEnergyTable.get(); }
  const ZqPhysicsTable* GetGlobalAngleTable() const { return fGlobalAngleTable.get(); }
  const std::vector<std::shared_ptr<ZqPhysicsTable>>& GetAngleTableBank() const {
    return fAngleTableBank;
  }
  const ZqPhysicsLogVector* GetProtonEnergyGrid() const { return fProtonEnergyGrid.get(); }
  const ZqPhysicsLogVector* GetPhotonEnergyGrid() const { return fPhotonEnergyGrid.get(); }

protected:
  // A worker instance (see Threads above): the master's settings, media,
  // working fields and tables, not owning the envelope. The radiator kinds
  // copy their own fields with it in their CloneForWorker.
  ZqVXTRenergyLoss(const ZqVXTRenergyLoss& master);

  // Adds to the key everything the tables depend on: the library's version,
  // the radiator's class, its geometry and shapes, the flags that change the
  // tables, the grids and limits, and the plate and gas materials. A radiator
  // with inputs of its own extends it (the straw tube adds its medium).
  virtual void AddTableInputs(ZqTableKey& key) const;

  // Rules shared by the radiators. Formation zone (mm) of a medium of squared
  // plasma energy wp2: (2 hbar c / E) / (1/gamma^2 + theta2 + wp2/E^2).
  static double FormationZone(double energy, double gamma, double varAngle, double plasmaEnergy2);
  // Half the zone damped by the absorption within it, h / (1 - i h mu), h = zone / 2.
  static std::complex<double> ComplexFormationZone(double zone, double mu);
  // a1/E + a2/E^2 + a3/E^3 + a4/E^4 from the table's coefficients at E (1/mm).
  static double SandiaLinearAbsorption(const ZqSandiaTable& table, double energy);
  static int SmallestIntegerNotBelow(double x);
  // Prints the thickness-distribution shapes as the radiators announce them:
  // "fAlphaPlate = <a> ; fAlphaGas = <b>" and an end of line.
  void PrintShapeParameters() const;
  // Real interference order at which a regular stack's mode is emitted at
  // theta2 = 0: ((a + b) E / gamma^2 + (a wp2 + b wg2) / E) / (4 pi hbar c).
  double ModeNumber(double energy, double gamma) const;
  // Weight of interference order k of a regular stack:
  // sin^2(pi a (k + cGas) / (a + b)) |k - modeNumber| / ((k + cGas)^2 (k - cPlate)^2).
  double ResonanceModeTerm(int k, double modeNumber, double cPlate, double cGas) const;
  // Sum over `modes` interference orders of a regular stack at the Lorentz
  // factor gamma, from the lowest order emitted at a real angle:
  //   (c1 + c2)^2 / E * sum_k ResonanceModeTerm(k, m, c1, c2)
  // with c1,2 = t(p,g) (wp^2 - wg^2) / (4 pi hbar c E) and m the mode number.
  // For N transparent periods the photon-number spectrum (over fCofTR) is 4 N
  // times this. At verbosity above 2 the modes are printed when `printModes`
  // is set. The discrete-mode spectra of the regular radiators build on it.
  double DiscreteModeSum(double energy, double gamma, int modes, bool printModes) const;
  // Amplitude damping of the whole stack, exp(-N (mu_p tp + mu_g tg) / 2).
  double StackDamping(double energy) const;

  ZqLogicalVolume* fRadiatorVolume;
  // Tables and grids, shared with the worker instances.
  std::shared_ptr<ZqPhysicsTable> fGlobalAngleTable;
  std::shared_ptr<ZqPhysicsTable> fEnergyTable;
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
  ZqFiniteGuard fFiniteGuard{"ZqVXTRenergyLoss"};
  ZqPhysicsTable* fCurrentAngleTable = nullptr; // one of the bank's
  std::vector<std::shared_ptr<ZqPhysicsTable>> fAngleTableBank;

private:
  bool fWorker = false; // made by CloneForWorker: shares the tables, not the envelope
  // One step of the build of BuildPhysicsTable done (nothing outside it).
  void AdvanceTableProgress();
  ZqTableProgress fTableProgress;
  int fTableStepsDone = 0;
  int fTableSteps = 0; // 0: no build of BuildPhysicsTable under way

  int fTableThreads = 0; // 0: one per CPU the process may use (ZqUsableCpus)

  // Lorentz factor of bin i of fProtonEnergyGrid.
  double BinLorentzFactor(int i) const;
  // What a table builder uses of Lorentz-factor bin i: its Lorentz factor and
  // theta2 limit cof / gamma^2 clamped to [fTheMinAngle, fTheMaxAngle].
  struct LorentzFactorBin {
    double gamma;
    double maxAngle2;
  };
  LorentzFactorBin TableBin(int i, double cof) const;
  // Before a builder's bins: fTheMinAngle = 0.001 and the energy limits. After
  // them: fGamma = 0 and fTableMaxAngle2 as the last bin left it.
  void StartTableBuild();
  void EndTableBuild(double cof);
  void SetTableEnergyLimits();
  // Runs build(i) for every Lorentz-factor bin, the bins shared out among the
  // table threads (each bin's work must read the process only), and reports
  // each finished bin to the table progress from the calling thread when
  // `progress` is set. An exception of a bin is thrown here once all threads
  // have stopped.
  void ForEachLorentzFactorBin(const std::function<void(int)>& build, bool progress);
  // The cumulative vectors of one bin.
  ZqPhysicsVector* EnergyVector(const LorentzFactorBin& bin, double* total) const;
  ZqPhysicsTable* AngleForEnergyTable(const LorentzFactorBin& bin,
                                      const ZqPhysicsLogVector& energies) const;
  ZqPhysicsFreeVector* AngleVector(double energy, int n, double gamma, double maxAngle2) const;
  bool HasAngleBank() const;
  bool IsInRadiator(const ZqTrack& track) const;
  // Smallest bin whose proton kinetic energy exceeds scaledTkin, or fTotBin.
  int FindTkinBin(double scaledTkin) const;
  // Energy-table bins around a particle and their weights, linear in the proton
  // kinetic energy; above the grid the last bin alone (weights 1 and 0).
  struct BinBlend {
    int lower;
    int upper;
    double w1;
    double w2;
  };
  BinBlend BlendBins(double scaledTkin, int iTkin) const;
  double BlendedEnergyTableValue(const BinBlend& blend, int node) const;
  // Path length (mm) from a point of the envelope along a direction to its surface.
  double DistanceToExit(const ZqStep& step, const CLHEP::Hep3Vector& position,
                        const CLHEP::Hep3Vector& direction) const;
  void WriteZmuProduct(const char* fileName, const char* title,
                       double (ZqVXTRenergyLoss::*zmu)(double, double, double) const) const;
};
