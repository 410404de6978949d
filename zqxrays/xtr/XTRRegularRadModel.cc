/*
 * Evaluates the XTR yield of a stack of identical plates and gaps along two paths. GetStackFactor
 * works at one angle, turning zones and absorption into complex layer factors and then into a
 * closed-form sum over the periods. SpectralXTRdEdx instead scales the base class's mode sum by a
 * damping term. The constructor sets the base flags that select this behaviour, and CloneForWorker
 * copies a configured instance.
 */
#include "zqxrays/xtr/XTRRegularRadModel.hh"

#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/xtr/XTRLayerFactors.hh"

#include <cmath>
#include <complex>
#include <typeinfo>

namespace {
constexpr int kModes = 50; // interference orders summed
}

ZqXTRRegularRadModel::ZqXTRRegularRadModel(ZqLogicalVolume* anEnvelope, const ZqMaterial* foilMat,
                                           const ZqMaterial* gasMat, double a, double b, int n,
                                           const ZqString& processName)
    : ZqVXTRenergyLoss(anEnvelope, foilMat, gasMat, a, b, n, processName, fElectromagnetic) {
  Zqcout << " XTR Regular discrete radiator model is called" << std::endl;
  fEmitAtExit = true;
  fResonanceAngleTables = true;
}

double ZqXTRRegularRadModel::GetStackFactor(double energy, double gamma, double varAngle) const {
  using Complex = std::complex<double>;
  const double zp = GetPlateFormationZone(energy, gamma, varAngle);
  const double zg = GetGasFormationZone(energy, gamma, varAngle);
  const double phasePlate = fPlateThickness / zp;
  const double phaseGas = fGasThickness / zg;
  const double mup = GetPlateLinearPhotoAbs(energy);
  const double mug = GetGasLinearPhotoAbs(energy);

  // Intensity transmissions of one plate, one gap and one period.
  const double qp = std::exp(-mup * fPlateThickness);
  const double qg = std::exp(-mug * fGasThickness);
  const double q = qp * qg;

  const Complex hp = ZqXTRLayerFactors::RegularLayerFactor(mup, fPlateThickness, phasePlate);
  const Complex hg = ZqXTRLayerFactors::RegularLayerFactor(mug, fGasThickness, phaseGas);
  const Complex h = hp * hg;
  const Complex one(1.0, 0.0);

  const Complex t = (qp - hp) * (one - hp) * hg;
  // The conjugates move the complex denominator into the numerator: since d1 = |1 - h|^2 and d2 =
  // |q - h|^2, v / (d1 d2) equals t / ((q - h)(1 - h)), and the final division is by a real
  // number.
  const Complex v = std::conj(q - h) * std::conj(one - h) * t;
  const Complex hn = ZqXTRLayerFactors::IntegerPower(h, fPlateCount);
  const double qn = std::pow(q, static_cast<double>(fPlateCount));
  // Geometric sum 1 + q + ... + q^(N-1): q = 0.5 and N = 3 give 0.875 / 0.5 = 1.75.
  const double g = (1.0 - qn) / (1.0 - q);
  const double sqrtQ = std::sqrt(q);
  const double a = (1.0 - qp) * (1.0 + qp - 2.0 * std::sqrt(qp) * std::cos(phasePlate)) * g;
  // |1 - H|^2 and |Q - H|^2 written out in the phases.
  const double phase = phasePlate + phaseGas;
  // The half-angle form keeps precision near a resonance, where 1 - 2 sqrtQ cos(phase) + q would
  // subtract nearly equal numbers.
  const double halfSin = std::sin(0.5 * phase);
  const double d1 = (1.0 - sqrtQ) * (1.0 - sqrtQ) + 4.0 * sqrtQ * halfSin * halfSin;
  const double d2 = q * (std::sin(phase) * std::sin(phase) +
                         (sqrtQ - std::cos(phase)) * (sqrtQ - std::cos(phase)));

  const Complex f = OneInterfaceXTRdEdx(energy, gamma, varAngle);
  return f.real() * a / d1 + 2.0 * (f * (qn - hn) * v).real() / (d1 * d2);
}

double ZqXTRRegularRadModel::SpectralXTRdEdx(double energy, double gamma, double) const {
  const double d = StackDamping(energy);
  if (fVerboseLevel > 2) {
    Zqcout << " dump = " << d << std::endl;
  }
  // Without damping (d = 1) the weight is 4N; for N = 100, d = 0.5 lowers it from 400 to 199.5.
  return (d - 1.0 + 2 * fPlateCount) * d * 2.0 * DiscreteModeSum(energy, gamma, kModes, true);
}

std::unique_ptr<ZqVProcess> ZqXTRRegularRadModel::CloneForWorker() const {
  // A derived class that lacks its own override would be sliced to this type by the copy, so it
  // gets null instead.
  if (typeid(*this) != typeid(ZqXTRRegularRadModel)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new ZqXTRRegularRadModel(*this));
}
