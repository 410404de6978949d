// Forward X-ray transition radiation of a fast charged particle crossing the
// interface between two named media.
//
// At construction the process tabulates, for 50 Lorentz factors and for both
// directions of crossing, the mean number of photons per crossing above each
// photon energy and above each squared emission angle theta2. The density is
// the single-interface formula of an ultra-relativistic particle in media
// described by their plasma energies; each table integrates it with a Simpson
// rule over one variable and a closed-form antiderivative over the other.
// At a boundary crossing between the two media (of different states, not solid
// against liquid) the process emits a Poisson number of photons sampled from
// the tables, forward around the particle's direction.
//
// Table layout: entry k (k < fTotBin) holds Lorentz-factor bin k for the
// crossing from the couple of lower index into the couple of higher index,
// entry fTotBin + k the opposite crossing. Node m of a vector holds the number
// of photons between its abscissa and that of node fBinTR - 1 (0 there).
// A photon's energy and squared angle are drawn by inverting these cumulative
// counts, taken linear between two nodes, each from one uniform number.
//
// Effective range: every vector, and the proton grid, has one node more than
// it has bins, from the lowest to the highest setting, and the tables stop at
// the node before the last. With the default settings photons have energies
// from 1 keV to 0.1 MeV * 10^(-2/50) = 91.2 keV (not 100 keV) and squared
// angles up to 49/50 of the bin's largest theta2; the Lorentz-factor bins lie
// at proton kinetic energies from 1e5 MeV to 1e8 MeV * 10^(-3/50) = 8.71e7 MeV
// (gamma 107.6 to 92 827). A particle above the top bin is treated as in that
// bin, one below the lowest bin emits nothing.
//
// The process is the shell that faces the host: its tables are a
// ZqForwardXrayTables, built once and held through a shared pointer to const,
// the closed forms of its densities are ZqForwardXrayTRIntegrals, and its
// photons are drawn by a ZqForwardXrayTRSampler with the thread's engine.
//
// Threads: the tables and the proton grid are built once and shared,
// read-only, by the worker instances made by CloneForWorker; the working
// fields of the density operations and the particle change are each
// instance's own. The class-wide settings below are read when the tables are
// built (and by the density operations): the tables keep the numbers of bins
// and nodes they were built with, which emission and GetEnergyTR use, so
// settings changed afterwards change nothing until the tables are rebuilt.
#pragma once

#include "zqxrays/binding/cache/TableKey.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/TableProgress.hh"
#include "zqxrays/transition/TransitionRadiation.hh"

#include <memory>
#include <string>

class ZqForwardXrayTables;
class ZqMaterial;
class ZqPhysicsLogVector;
class ZqPhysicsTable;

class ZqForwardXrayTR : public ZqTransitionRadiation {
public:
  // No tables: the process never emits.
  explicit ZqForwardXrayTR(const ZqString& processName);
  // Finds the material-cuts couples of the two media by exact material name and
  // builds the tables, reporting to `progress`; the couples must exist before.
  ZqForwardXrayTR(const ZqString& firstMaterialName, const ZqString& secondMaterialName,
                  const ZqString& processName = "XrayTR", ZqTableProgress progress = {});
  ~ZqForwardXrayTR() override;

  ZqParticleChange* PostStepDoIt(const ZqTrack& track, const ZqStep& step) override;
  std::unique_ptr<ZqVProcess> CloneForWorker() const override;

  // Builds both tables for the two couples (replacing tables built before),
  // one progress step per Lorentz-factor bin and direction of crossing
  // (ZqVProcess::SetTableProgress).
  void BuildXrayTRtables();
  // Both tables kept between runs in a cache folder, when the host asks:
  // Store writes them to GetTableCachePath(directory), if they are those of
  // the present inputs; Retrieve replaces the tables by that file's and returns
  // false (keeping the tables it has) when there is no such file, and also,
  // with a warning, when the entry is not a regular file, or the file is
  // truncated, damaged, made for other inputs or holds numbers no build of
  // these tables gives. The key: the library's version, the class-wide
  // settings, the proton grid and the two media's materials in couple order.
  // Files are binary whatever `ascii` says.
  bool StorePhysicsTable(const ZqParticleDefinition* particle, const ZqString& directory,
                         bool ascii) override;
  bool RetrievePhysicsTable(const ZqParticleDefinition* particle, const ZqString& directory,
                            bool ascii) override;
  std::string GetTableCachePath(const ZqString& directory) const;

  // Photons per MeV and per unit theta2, without fCofTR, at fGamma between the
  // media of squared plasma energies fFirstPlasmaEnergy2 and fSecondPlasmaEnergy2.
  double SpectralAngleTRdensity(double energy, double theta2) const override;
  // Antiderivative of the density over theta2.
  double SpectralDensity(double energy, double theta2) const;
  double AngleInterval(double energy, double theta2Low, double theta2High) const;
  // Antiderivative of the density over energy.
  double AngleDensity(double energy, double theta2) const;
  // The density integrated over energy in [energy1, energy2] at theta2: the
  // difference of AngleDensity, in a closed form that keeps its digits where
  // the antiderivative's terms cancel (relative error below 1e-13).
  double EnergyInterval(double energy1, double energy2, double theta2) const;
  // Integral over energy of AngleInterval(energy, 0, fTableMaxAngle2).
  double EnergySum(double energy1, double energy2) const;
  // Integral over theta2 of EnergyInterval(fTableMinEnergyTR, fTableMaxEnergyTR, theta2),
  // by the Simpson rule in ln(theta2 + 1/fGamma^2), which resolves the peak of
  // the density near 1/fGamma^2 at every Lorentz factor.
  double AngleSum(double theta2Low, double theta2High) const;

  // Total energy (MeV) of photons sampled for a crossing from couple iFrom into
  // couple iTo in Lorentz-factor bin iTkin, the two bins iTkin - 1 and iTkin
  // weighted equally (bin iTkin - 1 alone for iTkin = fTotBin). The index
  // addresses the tables as if they held every ordered pair of couples, which
  // they match when the couples table holds two couples; an index outside the
  // tables is refused with a warning and gives 0.
  double GetEnergyTR(int iFrom, int iTo, int iTkin) const;
  double GetThetaTR(int iFrom, int iTo, int iTkin) const;

  // The tables (null without them), shared with the worker instances.
  const std::shared_ptr<const ZqForwardXrayTables>& GetTables() const { return fTables; }
  const ZqPhysicsTable* GetEnergyIntegralTable() const;
  const ZqPhysicsTable* GetAngleIntegralTable() const;
  const ZqPhysicsLogVector* GetProtonEnergyGrid() const { return fProtonEnergyGrid.get(); }

  // Class-wide settings, read when the tables are built (see Threads above).
  static inline int fSympsonNumber = 100;       // Simpson double-intervals of the sums
  static inline double fTheMinEnergyTR = 0.001; // MeV, lowest photon energy of the tables
  static inline double fTheMaxEnergyTR = 0.1;   // MeV, top of the energy grid (see above)
  static inline double fTheMaxAngle = 0.001;    // rad^2, upper clamp of the largest theta2
  static inline double fTheMinAngle = 5.0e-06;  // rad^2, lower clamp of the largest theta2
  static inline int fBinTR = 50;                // nodes filled in every energy and angle vector
  static inline double fMinProtonTkin = 1.0e5;  // MeV, lowest proton energy of the grid
  static inline double fMaxProtonTkin = 1.0e8;  // MeV, top of the proton grid (see above)
  static inline int fTotBin = 50;               // bins of the Lorentz-factor grid
  // 4 pi r_e (hbar c)^2 in MeV^2 mm^3: times electrons per mm^3, the squared
  // plasma energy in MeV^2.
  static inline double fPlasmaCof = ZqPhysicalConstants::kPlasmaCof;
  static inline double fCofTR =
      ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kPi; // alpha / pi

protected:
  // A worker instance: the master's media, working fields and shared tables.
  ZqForwardXrayTR(const ZqForwardXrayTR& master);
  template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);

  // The energy and angle integral tables, shared with the worker instances.
  std::shared_ptr<const ZqForwardXrayTables> fTables;
  std::shared_ptr<const ZqPhysicsLogVector> fProtonEnergyGrid;
  // Working state of the density operations: the pair and bin being tabulated.
  double fTableMinEnergyTR = 0.0;    // MeV
  double fTableMaxEnergyTR = 0.0;    // MeV
  double fTableMaxAngle2 = 0.0;      // rad^2
  double fGamma = 0.0;               // Lorentz factor
  double fFirstPlasmaEnergy2 = 0.0;  // MeV^2, medium left
  double fSecondPlasmaEnergy2 = 0.0; // MeV^2, medium entered

private:
  // Whether a crossing between these media radiates here: different states,
  // and not solid against liquid.
  static bool StatesRadiate(const ZqMaterial* left, const ZqMaterial* entered);
  // The largest squared angle of the tables of Lorentz factor gamma.
  static double TableMaxAngle2(double gamma);
  void AddTableInputs(ZqTableKey& key) const;
  ZqTableKey::Digest TableKey() const;
  // Whether tables read back are those a build for these media gives.
  bool AreSoundTables(const ZqPhysicsTable& energies, const ZqPhysicsTable& angles) const;
};
