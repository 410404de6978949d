// Tests of the base of transition radiation at interfaces: its Simpson
// integrals on a density integrable exactly (and the batched rule's sums, bit
// for bit those of the rule), and the process's applicability and step
// limitation.
#include "zqxrays/transition/TransitionRadiation.hh"
#include "support/ChargedParticle.hh"
#include "support/RadiatorMedia.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/host/StepDriver.hh"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {
// ---------------------------------------------------------------------------
// Base integrals on a separable cubic density, integrable exactly.
class CubicTR : public ZqTransitionRadiation {
public:
  CubicTR() : ZqTransitionRadiation("CubicTR", fElectromagnetic) {}
  static double P(double e) { return 2.0 - 3.0 * e + 0.5 * e * e * e; }
  static double PIntegral(double e) { return 2.0 * e - 1.5 * e * e + 0.125 * e * e * e * e; }
  static double Q(double v) { return 1.0 + v * v - 4.0 * v * v * v; }
  static double QIntegral(double v) { return v + v * v * v / 3.0 - v * v * v * v; }
  double SpectralAngleTRdensity(double e, double v) const override { return P(e) * Q(v); }
  using ZqTransitionRadiation::SimpsonRule;
  using ZqTransitionRadiation::SimpsonRuleBatch;
  void SetRanges(double emin, double emax, double vmax) {
    fIntegralMinEnergy = emin;
    fIntegralMaxEnergy = emax;
    fIntegralMaxAngle2 = vmax;
  }
};

TEST(TransitionRadiationTest, SimpsonIsExactOnCubicsAndOrientedByItsBounds) {
  CubicTR tr;
  const double v = 0.7;
  const double e = 1.3;
  const double energy = (CubicTR::PIntegral(4.0) - CubicTR::PIntegral(0.5)) * CubicTR::Q(v);
  const double angle = CubicTR::P(e) * (CubicTR::QIntegral(2.5) - CubicTR::QIntegral(-1.0));
  EXPECT_NEAR(tr.IntegralOverEnergy(0.5, 4.0, v), energy, 1e-13 * std::abs(energy));
  EXPECT_NEAR(tr.IntegralOverAngle(e, -1.0, 2.5), angle, 1e-13 * std::abs(angle));
  EXPECT_NEAR(tr.IntegralOverEnergy(4.0, 0.5, v), -energy, 1e-13 * std::abs(energy));
  EXPECT_EQ(tr.IntegralOverAngle(e, 2.5, 2.5), 0.0);

  // Both double integrals, against the product of the two exact integrals.
  EXPECT_EQ(tr.AngleIntegralDistribution(0.0, 1.0), 0.0);  // energy range still [0, 0]
  EXPECT_EQ(tr.EnergyIntegralDistribution(0.0, 1.0), 0.0); // theta2 range still [0, 0]
  tr.SetRanges(0.5, 4.0, 2.0);
  const double pFull = CubicTR::PIntegral(4.0) - CubicTR::PIntegral(0.5);
  const double angleDouble = pFull * (CubicTR::QIntegral(1.5) - CubicTR::QIntegral(0.2));
  const double energyDouble =
      (CubicTR::PIntegral(3.0) - CubicTR::PIntegral(1.0)) * CubicTR::QIntegral(2.0);
  EXPECT_NEAR(tr.AngleIntegralDistribution(0.2, 1.5), angleDouble, 1e-12 * std::abs(angleDouble));
  EXPECT_NEAR(tr.EnergyIntegralDistribution(1.0, 3.0), energyDouble,
              1e-12 * std::abs(energyDouble));
}

TEST(TransitionRadiationTest, TheBatchedSimpsonRuleGivesTheRulesBits) {
  // A function whose every point weighs differently, so that a point summed
  // with the wrong weight or in another order shows in the last bits.
  const auto f = [](double x) { return std::exp(std::sin(3.0 * x)) / (1.0 + x * x); };
  for (const int n : {1, 2, 7, 100}) {
    for (const auto& [a, b] : {std::pair<double, double>{0.0, 1.0}, {2.5, -1.3}, {1e-3, 0.1}}) {
      std::size_t points = 0;
      const double batched = CubicTR::SimpsonRuleBatch(
          [&](const double* x, double* values, std::size_t count) {
            points = count;
            for (std::size_t i = 0; i < count; ++i) {
              values[i] = f(x[i]);
            }
          },
          a, b, n);
      EXPECT_EQ(batched, CubicTR::SimpsonRule(f, a, b, n)) << n << " over " << a << ", " << b;
      EXPECT_EQ(points, static_cast<std::size_t>(2 * n + 1));
    }
  }
}

TEST(TransitionRadiationTest, ChargedParticlesOnlyForcedNeverLimiting) {
  CubicTR tr;
  EXPECT_EQ(tr.GetProcessSubType(), 24);
  struct Case {
    const ZqParticleDefinition* particle;
    bool applicable;
  };
  for (const Case& c : {Case{ZqElectron::Definition(), true}, Case{ZqAlpha::Definition(), true},
                        Case{Charged("trTwoThirds", 300.0, 2.0 / 3.0), true},
                        Case{ZqGamma::Definition(), false}, Case{ZqNeutron::Definition(), false}}) {
    EXPECT_EQ(tr.IsApplicable(*c.particle), c.applicable) << c.particle->GetParticleName();
  }
  ZqTrack track(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, 1000.0), 0.0, {});
  ZqForceCondition condition = NotForced;
  EXPECT_EQ(tr.GetMeanFreePath(track, 1.0, &condition), DBL_MAX);
  EXPECT_EQ(condition, Forced);
}
} // namespace
