// What the tests of the XTR process core share: probes that open its working
// fields and give it a stack factor known in closed form, an adaptive Simpson
// quadrature independent of the Gauss-Legendre rules, and an envelope box
// placed in a world box with tracks and steps inside and outside it.
#pragma once

#include "support/AdaptiveSimpson.hh"
#include "support/ConsoleCapture.hh"
#include "support/CountingEngine.hh"
#include "support/NonFiniteFaults.hh"
#include "support/RadiatorMedia.hh"
#include "support/RecordingExceptionHandler.hh"
#include "support/ScratchDirectory.hh"
#include "zqxrays/binding/geometry/Box.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/geometry/PVPlacement.hh"
#include "zqxrays/binding/geometry/TouchableHistory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/binding/tables/PhysicsLinearVector.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <CLHEP/Vector/Rotation.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Gives tests access to the working fields a study sets.
class XtrProbe : public ZqVXTRenergyLoss {
public:
  using ZqVXTRenergyLoss::ZqVXTRenergyLoss;
  void SetStudy(double gamma, double maxAngle2) {
    fGamma = gamma;
    fTableMaxAngle2 = maxAngle2;
    fTableMinEnergyTR = fTheMinEnergyTR;
    fTableMaxEnergyTR = fTheMaxEnergyTR;
  }
  void SetEnergyWindow(double emin, double emax) {
    fTheMinEnergyTR = emin;
    fTheMaxEnergyTR = emax;
  }
  void ForgetLorentzFactor() { fGamma = 0.0; }
  double TableMaxAngle2() const { return fTableMaxAngle2; }
  double CurrentEnergy() const { return fCurrentEnergy; }
  double CurrentAngle2() const { return fCurrentAngle2; }
  int BinTR() const { return fBinTR; }
  int TotBin() const { return fTotBin; }
};

// A stack factor that does not depend on energy or angle: every table is then
// known in closed form (photon number linear in energy, angles uniform in theta2).
class ConstantStackProbe : public XtrProbe {
public:
  static constexpr double kStack = 2.0e4; // 1/MeV
  using XtrProbe::XtrProbe;
  double GetStackFactor(double, double, double) const override { return kStack; }
};

// Adaptive Simpson quadrature, independent of the Gauss-Legendre rules, with a
// relative tolerance: the absolute one is scaled by a coarse estimate of the integral.
inline double Simpson(const std::function<double(double)>& f, double a, double b,
                      double tolerance) {
  const double fa = f(a);
  const double fb = f(b);
  const double fm = f(0.5 * (a + b));
  double scale = 0.0;
  for (int i = 0; i < 1000; ++i) {
    scale += std::abs(f(a + (i + 0.5) * (b - a) / 1000.0)) * (b - a) / 1000.0;
  }
  return AdaptiveSimpsonStep(f, a, b, fa, fm, fb, (b - a) / 6.0 * (fa + 4.0 * fm + fb),
                             tolerance * scale, 24);
}

inline std::vector<std::string> ReadLines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// An envelope box placed in a world box, and tracks and steps inside it.
struct RadiatorGeometry {
  static constexpr double kHalf[3] = {10.0, 20.0, 30.0}; // mm

  explicit RadiatorGeometry(const CLHEP::HepRotation* rotation = nullptr,
                            CLHEP::Hep3Vector translation = CLHEP::Hep3Vector(5.0, -3.0, 100.0))
      : worldSolid("World", 1000.0, 1000.0, 1000.0), envelopeSolid("Envelope", 10.0, 20.0, 30.0),
        world(&worldSolid, Air(), "World"),
        envelope(new ZqLogicalVolume(&envelopeSolid, Air(), "Envelope")),
        worldPlacement(nullptr, CLHEP::Hep3Vector(), &world, "World", nullptr),
        envelopePlacement(rotation, translation, envelope, "Envelope", &world),
        centre(translation) {}

  ZqTouchableHandle Inside() const {
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(
        std::vector<const ZqVPhysicalVolume*>{&worldPlacement, &envelopePlacement}));
  }
  ZqTouchableHandle Outside() const {
    return ZqTouchableHandle(std::make_shared<ZqTouchableHistory>(
        std::vector<const ZqVPhysicalVolume*>{&worldPlacement}));
  }
  // A step of 1 mm along +z from 7 ns that ends at the envelope's centre,
  // where the process acts. Only its end is placed in a volume, the one the
  // process reads: the envelope, or the world for a step outside it.
  std::unique_ptr<ZqStepDriver> Step(const ZqParticleDefinition* type, double tkin,
                                     bool inside = true) {
    auto step = std::make_unique<ZqStepDriver>(
        type, tkin, Air(), centre - CLHEP::Hep3Vector(0, 0, 1), CLHEP::Hep3Vector(0, 0, 1), 1.0);
    step->SetGlobalTime(7.0);
    step->SetPostStepVolume(inside ? Inside() : Outside(), fPostStepDoItProc);
    step->GetTrack().SetTrackID(42);
    return step;
  }

  ZqBox worldSolid;
  ZqBox envelopeSolid;
  ZqLogicalVolume world;
  ZqLogicalVolume* envelope; // given to the process, which deletes it
  ZqPVPlacement worldPlacement;
  ZqPVPlacement envelopePlacement;
  CLHEP::Hep3Vector centre;
};

// 100 polypropylene foils of 15 um with 200 um gaps of air.
template <class Probe>
std::unique_ptr<Probe> MakeRadiator(ZqLogicalVolume* envelope, const ZqString& name = "XTRProbe",
                                    int plates = 100) {
  ConsoleCapture quiet;
  return std::make_unique<Probe>(envelope, Foil(), Air(), 0.015, 0.2, plates, name);
}
