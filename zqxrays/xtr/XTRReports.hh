// What the XTR process reports to its user: the messages of a table build and
// the diagnostic text files written on request into the working directory
// (ZqVXTRenergyLoss::GetNumberOfPhotons, GetPlateZmuProduct, GetGasZmuProduct):
// truncated on opening, numbers in scientific notation, tab-separated rows
// only at verbosity above 0, echoed to Zqcout above 1.
#pragma once

#include "zqxrays/binding/support/Timer.hh"

#include <functional>

class ZqPhysicsLogVector;
class ZqPhysicsTable;

class ZqXTRReports {
public:
  // A table build's messages at verbosity above 0: the header of the table
  // printed bin by bin (for a build that prints one), Zqcout at 4 digits while
  // it runs, and at the end (Finish, precision 6 again) "total time for build
  // <what> = <user time> s".
  class Build {
  public:
    Build(int verbose, bool header);
    void Finish(const char* what);

  private:
    int fVerbose;
    ZqTimer fTimer;
  };

  // "numberE.dat": per Lorentz-factor bin, its Lorentz factor and the photons
  // per mm at the first node of its energy-table vector; and an empty
  // "numberAng.dat".
  static void NumberOfPhotons(const ZqPhysicsTable& energyTable,
                              const ZqPhysicsLogVector& protonGrid, int bins, int verbose);
  // A file of 100 rows: photon energy in keV (1 to 100) and zmu(E), with a
  // header of the title printed on Zqcout only.
  static void ZmuProduct(const char* fileName, const char* title,
                         const std::function<double(double)>& zmu, int verbose);
};
