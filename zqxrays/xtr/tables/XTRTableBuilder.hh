// Builds the tables of ZqXTRTables from a stack model and the grids and limits
// of a radiator, the Lorentz-factor bins shared out among threads (each bin's
// work reads the model and the settings only, so the tables are the same
// whatever the number of threads).
//
// The squared-angle limit of bin i is cof / gamma_i^2 clamped to [minAngle,
// maxAngle]; cof is 2500 for the energy table and the numerical angle bank, 25
// for the resonance bank and the global angle table. Every vector is filled
// from the top: node nodes - 1 holds 0 and node j the sum over the intervals
// above it of
// - energy table: cofTR times the 10-point Gauss-Legendre integral of the
//   model's spectrum over [E_j, E_j+1], over the radiator's thickness;
// - numerical angle bank: the 10-point rule of the clipped stack factor over
//   [theta2_j, theta2_j+1] at photon energy E_j of a log grid of the limits;
// - global angle table: cofTR times the 96-point rule of the resonance angular
//   density over [theta2_j, theta2_j+1].
// The resonance bank holds the resonance angle vectors at the photon grid's
// energies. A builder prints nothing; done() is called on the calling thread
// after each bin.
#pragma once

#include "zqxrays/xtr/tables/XTRTables.hh"

#include <functional>
#include <memory>
#include <vector>

class ZqPhysicsLogVector;
class ZqXTRResonances;
class ZqXTRStackModel;

class ZqXTRTableBuilder {
public:
  // What a build takes of the radiator's settings.
  struct Settings {
    std::shared_ptr<const ZqPhysicsLogVector> protonGrid; // Lorentz-factor bins, MeV
    std::shared_ptr<const ZqPhysicsLogVector> photonGrid; // photon energies of the resonance bank
    int bins;                                             // Lorentz-factor bins
    int nodes;                                            // photon-energy and angle nodes
    double minEnergy;                                     // MeV, photon energies of the tables
    double maxEnergy;                                     // MeV
    double minAngle;                                      // rad^2, clamps of the theta2 limit
    double maxAngle;                                      // rad^2
    double cofTR;                                         // alpha / pi
    double thickness;                                     // mm, of the radiator
  };
  // The Lorentz factor and theta2 limit of one bin.
  struct Bin {
    double gamma;
    double maxAngle2;
  };

  // threads: 0 for one per CPU the process may use; a model not shared by
  // threads builds on one.
  ZqXTRTableBuilder(const Settings& settings, int threads, std::function<void()> done);

  static Bin LorentzFactorBin(const Settings& settings, int i, double cof);
  // The energy table of the model's spectrum, and per bin the mean number of
  // photons per crossing.
  ZqXTRTables::Table EnergyTable(const ZqXTRStackModel& model, std::vector<double>& totals) const;
  std::vector<ZqXTRTables::Table> NumericalAngleBank(const ZqXTRStackModel& model) const;
  std::vector<ZqXTRTables::Table> ResonanceAngleBank(const ZqXTRResonances& resonances) const;
  // The global angle table of a regular stack, and per bin the photons per
  // crossing; the resonance density counts photon energies from minEnergy to
  // maxEnergy.
  ZqXTRTables::Table GlobalAngleTable(const ZqXTRResonances& resonances, double minEnergy,
                                      double maxEnergy, std::vector<double>& sums) const;

private:
  void ForEachBin(const std::function<void(int)>& build, int threads, bool report) const;

  Settings fSettings;
  int fThreads;
  std::function<void()> fDone;
};
