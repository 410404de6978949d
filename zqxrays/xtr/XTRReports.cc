#include "zqxrays/xtr/XTRReports.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"

#include <fstream>

ZqXTRReports::Build::Build(int verbose, bool header) : fVerbose(verbose) {
  Zqcout.precision(4);
  fTimer.Start();
  if (header && fVerbose > 0) {
    Zqcout << std::endl
           << "Lorentz Factor"
           << "\t"
           << "XTR photon number" << std::endl
           << std::endl;
  }
}

void ZqXTRReports::Build::Finish(const char* what) {
  fTimer.Stop();
  Zqcout.precision(6);
  if (fVerbose > 0) {
    Zqcout << std::endl
           << "total time for build " << what << " = " << fTimer.GetUserElapsed() << " s"
           << std::endl;
  }
}

void ZqXTRReports::NumberOfPhotons(const ZqPhysicsTable& energyTable,
                                   const ZqPhysicsLogVector& protonGrid, int bins, int verbose) {
  std::ofstream numberE("numberE.dat", std::ios::out | std::ios::trunc);
  numberE.setf(std::ios::scientific, std::ios::floatfield);
  std::ofstream numberAng("numberAng.dat", std::ios::out | std::ios::trunc);
  numberAng.setf(std::ios::scientific, std::ios::floatfield);
  for (int i = 0; i < bins; ++i) {
    const double gamma =
        1.0 + protonGrid.Energy(static_cast<std::size_t>(i)) / ZqPhysicalConstants::kProtonMass;
    const double photons = (*energyTable(static_cast<std::size_t>(i)))(0);
    if (verbose > 1) {
      Zqcout << gamma << "\t\t" << photons << "\t" << std::endl;
    }
    if (verbose > 0) {
      numberE << gamma << "\t\t" << photons << std::endl;
    }
  }
}

void ZqXTRReports::ZmuProduct(const char* fileName, const char* title,
                              const std::function<double(double)>& zmu, int verbose) {
  std::ofstream out(fileName, std::ios::out | std::ios::trunc);
  out.setf(std::ios::scientific, std::ios::floatfield);
  if (verbose > 0) {
    Zqcout << "energy, keV"
           << "\t" << title << std::endl;
  }
  for (int i = 0; i < 100; ++i) {
    const double energy = 0.001 * (i + 1); // 1 keV to 100 keV
    const double z = zmu(energy);
    if (verbose > 1) {
      Zqcout << energy / 0.001 << "\t" << z << "\t";
    }
    if (verbose > 0) {
      out << energy / 0.001 << "\t\t" << z << std::endl;
    }
  }
}
