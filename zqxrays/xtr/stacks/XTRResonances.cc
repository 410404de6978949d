#include "zqxrays/xtr/stacks/XTRResonances.hh"

#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/support/Ios.hh"
#include "zqxrays/binding/tables/PhysicsFreeVector.hh"
#include "zqxrays/xtr/stacks/XTRMedia.hh"

#include <algorithm>
#include <cmath>

namespace {
using ZqPhysicalConstants::kHbarc;
using ZqPhysicalConstants::kPi;
using ZqPhysicalConstants::kTwoPi;
constexpr double k4Hbarc = 4.0 * kHbarc;         // MeV mm
constexpr double k2PiHbarc = kTwoPi * kHbarc;    // MeV mm
constexpr double k4PiHbarc = 4.0 * kPi * kHbarc; // MeV mm
constexpr double kHbarc2 = kHbarc * kHbarc;      // MeV^2 mm^2
constexpr double k4Pi = 4.0 * kPi;
} // namespace

ZqXTRResonances::ZqXTRResonances(double plateThickness, double gasThickness, int plateCount,
                                 double platePlasmaEnergy2, double gasPlasmaEnergy2, int verbose)
    : fPlateThickness(plateThickness), fGasThickness(gasThickness), fPlateCount(plateCount),
      fPlatePlasmaEnergy2(platePlasmaEnergy2), fGasPlasmaEnergy2(gasPlasmaEnergy2),
      fVerbose(verbose) {}

int ZqXTRResonances::SmallestIntegerNotBelow(double x) {
  const int truncated = static_cast<int>(x);
  return x > truncated ? truncated + 1 : truncated;
}

double ZqXTRResonances::ModeNumber(double energy, double gamma) const {
  return ((fPlateThickness + fGasThickness) * energy / (gamma * gamma) +
          (fPlateThickness * fPlatePlasmaEnergy2 + fGasThickness * fGasPlasmaEnergy2) / energy) /
         k4PiHbarc;
}

double ZqXTRResonances::ModeTerm(int k, double modeNumber, double cPlate, double cGas) const {
  const double s = std::sin(kPi * fPlateThickness * (k + cGas) / (fPlateThickness + fGasThickness));
  const double gasTerm = k + cGas;
  const double plateTerm = k - cPlate;
  return s * s * std::abs(k - modeNumber) / (gasTerm * gasTerm * (plateTerm * plateTerm));
}

double ZqXTRResonances::Damping(const ZqXTRMedia& media, double energy) const {
  const double mup = media.PlateAbsorption(energy);
  const double mug = media.GasAbsorption(energy);
  return std::exp(-0.5 * fPlateCount * (mup * fPlateThickness + mug * fGasThickness));
}

double ZqXTRResonances::ModeSum(double energy, double gamma, int modes, bool printModes) const {
  const double tp = fPlateThickness;
  const double tg = fGasThickness;
  const bool print = printModes && fVerbose > 2;

  const double c = (fPlatePlasmaEnergy2 - fGasPlasmaEnergy2) / (k4PiHbarc * energy);
  const double c1 = tp * c;
  const double c2 = tg * c;
  const double m = ModeNumber(energy, gamma);
  const int kMin = SmallestIntegerNotBelow(m);
  const int kMax = kMin + modes - 1;
  if (print) {
    Zqcout << c1 << "     " << c2 << "        " << m << std::endl;
    Zqcout << "kMin = " << kMin << ";    kMax = " << kMax << std::endl;
  }
  double sum = 0.0;
  for (int k = kMin; k <= kMax; ++k) {
    const double term = ModeTerm(k, m, c1, c2);
    sum += term;
    if (print) {
      const double theta = std::sqrt(k4PiHbarc * std::abs(k - m) / ((tp + tg) * energy));
      Zqcout << k << "   " << theta << "     " << term << "      " << sum << std::endl;
    }
  }
  return (c1 + c2) * (c1 + c2) * sum / energy;
}

ZqPhysicsFreeVector* ZqXTRResonances::AngleVector(double energy, int n, double gamma,
                                                  double maxAngle2) const {
  auto* angleVector = new ZqPhysicsFreeVector(static_cast<std::size_t>(std::max(n, 0)));
  const double a = fPlateThickness;
  const double b = fGasThickness;
  const double kReal = ModeNumber(energy, gamma);
  const int kMin = SmallestIntegerNotBelow(kReal);
  const double c = (fPlatePlasmaEnergy2 - fGasPlasmaEnergy2) / k4PiHbarc / energy;
  const double cA = c * a;
  const double cB = c * b;
  // Order k emits at theta2 proportional to its distance from the mode number.
  const auto theta2 = [&](int k) { return k4PiHbarc * std::abs(k - kReal) / energy / (a + b); };
  if (fVerbose > 2) {
    Zqcout << "n-1 = " << n - 1 << "; theta = " << std::sqrt(maxAngle2) * gamma << "; tmp = " << 0
           << ";    angleSum = " << 0 << std::endl;
  }
  if (n < 1) {
    return angleVector;
  }
  if (n == 1) {
    angleVector->PutValue(0, 0.0, 0.0);
    return angleVector;
  }
  double angleSum = 0.0;
  for (int iTheta = n - 1; iTheta >= 1; --iTheta) {
    const int k = kMin + iTheta - 1;
    const double tmp = ModeTerm(k, kReal, cA, cB);
    if (iTheta < n - 1) {
      angleSum += tmp;
    }
    if (fVerbose > 2) {
      Zqcout << "iTheta = " << iTheta << "; k = " << k
             << "; theta = " << std::sqrt(theta2(k)) * gamma << "; tmp = " << tmp
             << ";    angleSum = " << angleSum << std::endl;
    }
    angleVector->PutValue(static_cast<std::size_t>(iTheta), theta2(k), angleSum);
  }
  const double lowest = ModeTerm(kMin, kReal, cA, cB);
  angleSum += lowest / 2.0;
  if (fVerbose > 2) {
    Zqcout << "iTheta = " << 0 << "; theta = " << 0 << "; tmp = " << lowest
           << ";    angleSum = " << angleSum << std::endl;
  }
  angleVector->PutValue(0, 0.0, angleSum);
  return angleVector;
}

double ZqXTRResonances::AngularDensity(double theta2, double gamma, double minEnergy,
                                       double maxEnergy) const {
  const double a = fPlateThickness;
  const double b = fGasThickness;
  const double c1 = (a + b) * (1.0 / (gamma * gamma) + theta2);
  const double c2 = a * fPlatePlasmaEnergy2 + b * fGasPlasmaEnergy2;
  const int kMin = SmallestIntegerNotBelow(std::sqrt(c1 * c2) / k2PiHbarc);
  double sum = 0.0;
  for (int k = kMin; k <= kMin + 9; ++k) {
    // Order k is in resonance at the two roots of c1 e^2 - 2 t1 e + c2 = 0.
    const double t1 = k2PiHbarc * k;
    const double t2 = std::sqrt(t1 * t1 - c1 * c2);
    for (const double e : {(t1 + t2) / c1, (t1 - t2) / c1}) {
      if (!(e >= minEnergy && e <= maxEnergy)) {
        continue;
      }
      const double s = e * e * (1.0 / (gamma * gamma) + theta2);
      const double phase = a * (s + fPlatePlasmaEnergy2) / (k4Hbarc * e);
      const double d = std::abs(c1 / k4Hbarc - c2 / (k4Hbarc * e * e));
      if (d > 0.0) {
        const double w = e * kHbarc / (s + fGasPlasmaEnergy2) - a / (4.0 * phase);
        const double sinPhase = std::sin(phase);
        sum += w * w * e * sinPhase * sinPhase / d;
      }
    }
  }
  return fPlateCount * k4Pi * sum * theta2 / kHbarc2;
}
