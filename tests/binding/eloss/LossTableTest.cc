// Stopping powers and ranges against published tables and against the Bethe
// and ICRU-37 electron formulas evaluated with the published mean excitation
// energies and Sternheimer density-effect fits of each material. Stopping
// powers are compared in MeV cm2/g, ranges in g/cm2.
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/app/validation/PublishedStoppingPowers.hh"
#include "zqxrays/binding/eloss/LossTableManager.hh"
#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"

#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

using ZqPhysicalConstants::kElectronMass;
constexpr double kK = 0.307075;     // 4 pi N_A r_e^2 m c^2, MeV cm2/mol
constexpr double kTolerance = 0.02; // relative

const char* const kWater = "Water, Liquid";
const char* const kPolystyrene = "Polystyrene";
const char* const kAir = "Air, Dry (near sea level)";

const ZqMaterial* Material(const char* name) {
  return ZqMaterial::BuildNist(name);
}

const ZqMaterialCutsCouple* Couple(const char* name) {
  return ZqProductionCutsTable::GetProductionCutsTable()->GetCouple(Material(name));
}

// MeV/mm -> MeV cm2/g and mm -> g/cm2 for a material.
double GramsPerCm2PerMm(const char* name) {
  return 0.1 * Material(name)->GetDensity() / (CLHEP::g / CLHEP::cm3);
}

// Published properties of the materials (NIST stopping-power tables, the
// Sternheimer-Berger-Seltzer 1984 density-effect fits as listed in the PDG
// tables of atomic and nuclear properties): <Z/A>, I (eV), plasma energy (eV),
// -C, x0, x1, a, m, radiation length (g/cm2). The published stopping powers
// themselves are shared with `zqxrays validate` (PublishedStoppingPowers.hh).
struct Published {
  const char* name;
  double zOverA, I, plasma, C, x0, x1, a, m, radiationLength;
};
const Published kPublished[] = {
    {kWater, 0.55509, 75.0, 21.469, 3.5017, 0.2400, 2.8004, 0.09116, 3.4773, 36.08},
    {kPolystyrene, 0.53768, 68.7, 21.754, 3.2999, 0.1647, 2.5031, 0.16454, 3.2224, 43.79},
    {kAir, 0.49919, 85.7, 0.707, 10.5961, 1.7418, 4.2759, 0.10914, 3.3994, 36.62},
};

double PublishedDelta(const Published& p, double betaGammaSquared) {
  const double x = 0.5 * std::log10(betaGammaSquared);
  if (x < p.x0) {
    return 0.0;
  }
  const double delta = 2.0 * std::log(10.0) * x - p.C;
  return x < p.x1 ? delta + p.a * std::pow(p.x1 - x, p.m) : delta;
}

// The PDG form of the Bethe formula with the spin-1/2 term, MeV cm2/g.
double ReferenceBethe(const Published& p, double mass, double T) {
  const double gamma = 1.0 + T / mass;
  const double bg2 = gamma * gamma - 1.0;
  const double b2 = bg2 / (gamma * gamma);
  const double ratio = kElectronMass / mass;
  const double wmax = 2.0 * kElectronMass * bg2 / (1.0 + 2.0 * gamma * ratio + ratio * ratio);
  const double I = p.I * 1e-6;
  const double e = T + mass;
  return kK * p.zOverA / b2 *
         (0.5 * std::log(2.0 * kElectronMass * bg2 * wmax / (I * I)) - b2 -
          0.5 * PublishedDelta(p, bg2) + wmax * wmax / (8.0 * e * e));
}

// The ICRU-37 collision stopping power of electrons, MeV cm2/g.
double ReferenceElectron(const Published& p, double T) {
  const double tau = T / kElectronMass;
  const double bg2 = tau * (tau + 2.0);
  const double b2 = bg2 / ((tau + 1.0) * (tau + 1.0));
  const double i = p.I * 1e-6 / kElectronMass;
  const double f =
      1.0 - b2 +
      (tau * tau / 8.0 - (2.0 * tau + 1.0) * std::log(2.0)) / ((tau + 1.0) * (tau + 1.0));
  return 0.5 * kK * p.zOverA / b2 *
         (std::log(tau * tau * (tau + 2.0) / (2.0 * i * i)) + f - PublishedDelta(p, bg2));
}

// Simpson's rule in ln T for the integral of dT / GetDEDX from t1 to t2.
double IntegrateInverseDEDX(const ZqParticleDefinition* particle, const ZqMaterialCutsCouple* c,
                            double t1, double t2) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const int n = 4000;
  const double h = std::log(t2 / t1) / n;
  double sum = 0.0;
  for (int i = 0; i <= n; ++i) {
    const double t = t1 * std::exp(i * h);
    const double w = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    sum += w * t / manager->GetDEDX(particle, t, c);
  }
  return sum * h / 3.0;
}

} // namespace

// The published PSTAR and ESTAR values for liquid water that `zqxrays
// validate` reports too: stopping powers in MeV cm2/g, CSDA ranges in g/cm2.
TEST(LossTableTest, WaterAgreesWithPublishedTables) {
  const ZqMaterialCutsCouple* water = Couple(kWater);
  const double unit = GramsPerCm2PerMm(kWater);
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqIonisationParameters parameters(Material(kWater));
  for (const ZqPublishedLoss& entry : kZqPublishedWaterLosses) {
    SCOPED_TRACE(std::string(entry.particle) + " " + std::to_string(entry.kineticEnergy) + " MeV");
    const ZqParticleDefinition* particle = ZqParticleTable::Instance().Find(entry.particle);
    const double T = entry.kineticEnergy;
    const double value = entry.quantity == ZqPublishedQuantity::StoppingPower
                             ? manager->GetDEDX(particle, T, water) / unit
                         : entry.quantity == ZqPublishedQuantity::CollisionStoppingPower
                             ? ZqStoppingPower(particle, parameters).CollisionDEDX(T) / unit
                             : manager->GetRange(particle, T, water) * unit;
    EXPECT_NEAR(value, entry.value, entry.tolerance * entry.value);
  }
}

// Mean excitation energy (the published value of each NIST compound), plasma
// energy and radiation length against the published values.
TEST(LossTableTest, MaterialConstantsMatchPublishedValues) {
  for (const Published& p : kPublished) {
    SCOPED_TRACE(p.name);
    const ZqIonisationParameters parameters(Material(p.name));
    EXPECT_NEAR(parameters.GetMeanExcitationEnergy() * 1e6, p.I, 1e-9 * p.I);
    EXPECT_NEAR(parameters.GetPlasmaEnergy() * 1e6, p.plasma, 0.002 * p.plasma);
    const double x0 = parameters.GetRadiationLength() * GramsPerCm2PerMm(p.name);
    EXPECT_NEAR(x0, p.radiationLength, 0.005 * p.radiationLength);
  }
}

// A NIST compound takes its published I (NIST ESTAR composition tables, from
// ICRU Report 37), any other material the Bragg sum of its elements. BGO built
// from its formula gets the Bragg sum of the ICRU-37 values for Bi (823 eV),
// Ge (350 eV) and condensed-phase O (106 eV) weighted by electrons,
// exp((332 ln 823 + 96 ln 350 + 96 ln 106) / 524) = 483.3 eV, 10 % below the
// published 534.1 eV of the NIST compound.
TEST(LossTableTest, NistCompoundsTakeTheirPublishedMeanExcitationEnergy) {
  struct Case {
    const char* name;
    double I; // eV
  };
  for (const Case& c : {Case{"Bismuth Germanium oxide", 534.1}, Case{"Sodium Iodide", 452.0},
                        Case{"Polyethylene", 57.4}, Case{"Water Vapor", 71.6}}) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ZqIonisationParameters(Material(c.name)).GetMeanExcitationEnergy() * 1e6, c.I,
                1e-9 * c.I);
  }
  const ZqMaterial* formula = ZqMaterial::GetMaterial("LossTableTest BGO", false);
  if (formula == nullptr) {
    formula = ZqMaterial::BuildFromFormula("LossTableTest BGO", "Bi4Ge3O12",
                                           7.13 * CLHEP::g / CLHEP::cm3, kStateSolid);
  }
  ASSERT_NE(formula, nullptr);
  EXPECT_NEAR(ZqIonisationParameters(formula).GetMeanExcitationEnergy() * 1e6, 483.3, 0.5);
}

// The density correction rises continuously from 0 at x0 and joins its
// asymptote 2 ln(10) x - C at x1 with continuous slope.
TEST(LossTableTest, DensityCorrectionIsContinuous) {
  for (const Published& p : kPublished) {
    SCOPED_TRACE(p.name);
    const ZqIonisationParameters par(Material(p.name));
    const double eps = 1e-7;
    const double x0 = par.GetX0density();
    const double x1 = par.GetX1density();
    EXPECT_EQ(par.DensityCorrection(x0 - eps), 0.0);
    EXPECT_NEAR(par.DensityCorrection(x0 + eps), 0.0, 1e-5);
    EXPECT_NEAR(par.DensityCorrection(x1 - eps), par.DensityCorrection(x1 + eps), 1e-5);
    const double slope =
        (par.DensityCorrection(x1 - eps) - par.DensityCorrection(x1 - 3 * eps)) / (2 * eps);
    EXPECT_NEAR(slope, 2.0 * std::log(10.0), 1e-3);
    EXPECT_NEAR(par.DensityCorrection(x1 + 1.0),
                2.0 * std::log(10.0) * (x1 + 1.0) - par.GetCdensity(), 1e-12);
  }
}

// Protons from 10 MeV, muons and electrons (collision part) from 1 MeV, up to
// 100 GeV, against the formulas with the published I and density-effect fits.
TEST(LossTableTest, StoppingPowersAgreeWithPublishedParameterFormulas) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqParticleDefinition* proton = ZqProton::Definition();
  const ZqParticleDefinition* muon = ZqMuonMinus::Definition();
  for (const Published& p : kPublished) {
    const double unit = GramsPerCm2PerMm(p.name);
    const ZqMaterialCutsCouple* couple = Couple(p.name);
    const ZqIonisationParameters parameters(Material(p.name));
    const ZqStoppingPower electron(ZqElectron::Definition(), parameters);
    for (double T : {10.0, 100.0, 1.0e3, 1.0e4, 1.0e5}) {
      SCOPED_TRACE(std::string(p.name) + " proton " + std::to_string(T));
      const double reference = ReferenceBethe(p, proton->GetPDGMass(), T);
      EXPECT_NEAR(manager->GetDEDX(proton, T, couple) / unit, reference, kTolerance * reference);
    }
    for (double T : {1.0, 10.0, 1.0e3, 1.0e4, 1.0e5}) {
      SCOPED_TRACE(std::string(p.name) + " muon and electron " + std::to_string(T));
      const double muonReference = ReferenceBethe(p, muon->GetPDGMass(), T);
      EXPECT_NEAR(manager->GetDEDX(muon, T, couple) / unit, muonReference,
                  kTolerance * muonReference);
      const double electronReference = ReferenceElectron(p, T);
      EXPECT_NEAR(electron.CollisionDEDX(T) / unit, electronReference,
                  kTolerance * electronReference);
    }
  }
}

// The minimum of the muon stopping power (PDG) in each material.
TEST(LossTableTest, MuonMinimumIonisationMatchesPdg) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  for (const ZqPublishedMinimumIonisation& p : kZqPublishedMuonMinima) {
    SCOPED_TRACE(p.material);
    double minimum = DBL_MAX;
    for (double T = 100.0; T < 2000.0; T *= 1.01) {
      minimum =
          std::min(minimum, manager->GetDEDX(ZqMuonPlus::Definition(), T, Couple(p.material)));
    }
    minimum /= GramsPerCm2PerMm(p.material);
    EXPECT_NEAR(minimum, p.value, kZqPublishedMinimumTolerance * p.value);
  }
}

// Range differences are the integral of 1 / dEdx, done here by Simpson's rule
// in ln T; GetEnergy inverts GetRange on, below and above the grid.
TEST(LossTableTest, RangeIsIntegralOfInverseStoppingPowerAndInverts) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqMaterialCutsCouple* water = Couple(kWater);
  const ZqMaterialCutsCouple* air = Couple(kAir);
  struct Case {
    const ZqParticleDefinition* particle;
    const ZqMaterialCutsCouple* couple;
    double t1, t2;
  };
  for (const Case& c : {Case{ZqProton::Definition(), water, 0.01, 200.0},
                        Case{ZqElectron::Definition(), air, 0.002, 5000.0},
                        Case{ZqPositron::Definition(), water, 0.05, 50.0},
                        Case{ZqMuonMinus::Definition(), air, 1.0, 1.0e5}}) {
    SCOPED_TRACE(c.particle->GetParticleName());
    const double difference = manager->GetRange(c.particle, c.t2, c.couple) -
                              manager->GetRange(c.particle, c.t1, c.couple);
    const double integral = IntegrateInverseDEDX(c.particle, c.couple, c.t1, c.t2);
    EXPECT_NEAR(difference, integral, 2e-3 * integral);
    for (double T : {1e-5, c.t1, std::sqrt(c.t1 * c.t2), c.t2, 3.0e6}) {
      const double range = manager->GetRange(c.particle, T, c.couple);
      EXPECT_NEAR(manager->GetEnergy(c.particle, range, c.couple), T, 1e-9 * T) << T;
    }
  }
  EXPECT_EQ(manager->GetRange(ZqProton::Definition(), 0.0, water), 0.0);
  EXPECT_EQ(manager->GetEnergy(ZqProton::Definition(), 0.0, water), 0.0);
}

// Nuclei at the same speed as a proton: stopping power times z^2, range times
// (M / Mp) / z^2, so a deuteron of 2T goes twice as far as a proton of T.
TEST(LossTableTest, IonsScaleTheProtonTableAtTheSameVelocity) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqMaterialCutsCouple* water = Couple(kWater);
  const ZqParticleDefinition* proton = ZqProton::Definition();
  const double mp = proton->GetPDGMass();
  for (const ZqParticleDefinition* ion :
       {static_cast<const ZqParticleDefinition*>(ZqDeuteron::Definition()),
        static_cast<const ZqParticleDefinition*>(ZqTriton::Definition()),
        static_cast<const ZqParticleDefinition*>(ZqAlpha::Definition())}) {
    SCOPED_TRACE(ion->GetParticleName());
    const double z2 = ion->GetPDGCharge() * ion->GetPDGCharge();
    const double massRatio = ion->GetPDGMass() / mp;
    for (double T : {5.0, 150.0}) {
      const double ionT = T * massRatio;
      EXPECT_NEAR(manager->GetDEDX(ion, ionT, water), z2 * manager->GetDEDX(proton, T, water),
                  1e-12 * manager->GetDEDX(proton, T, water));
      const double expected = massRatio / z2 * manager->GetRange(proton, T, water);
      EXPECT_NEAR(manager->GetRange(ion, ionT, water), expected, 1e-12 * expected);
      EXPECT_NEAR(manager->GetEnergy(ion, expected, water), ionT, 1e-9 * ionT);
    }
  }
}

// A table is built on the first request for a particle and couple and reused;
// ions share the proton's. (Kaons in these materials are used by no other test.)
TEST(LossTableTest, TablesAreBuiltOncePerParticleAndCouple) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqParticleDefinition* kaon = ZqKaonMinus::Definition();
  const ZqMaterialCutsCouple* water = Couple(kWater);
  const ZqMaterialCutsCouple* air = Couple(kAir);
  manager->GetRange(ZqProton::Definition(), 1.0, water);
  const std::size_t built = manager->GetNumberOfTables();
  const double first = manager->GetRange(kaon, 3.0, air);
  EXPECT_EQ(manager->GetNumberOfTables(), built + 1);
  EXPECT_EQ(manager->GetRange(kaon, 3.0, air), first);
  manager->GetDEDX(kaon, 7.0, air);
  manager->GetEnergy(kaon, 7.0, air);
  manager->GetDEDX(ZqAlpha::Definition(), 7.0, water);
  EXPECT_EQ(manager->GetNumberOfTables(), built + 1);
  manager->GetDEDX(kaon, 7.0, Couple(kPolystyrene));
  EXPECT_EQ(manager->GetNumberOfTables(), built + 2);
}

// Neutral and massless particles lose nothing and are never stopped; a missing
// couple gives a warning and no loss.
TEST(LossTableTest, ParticlesWithoutLossesAndMissingCouple) {
  ZqLossTableManager* manager = ZqLossTableManager::Instance();
  const ZqMaterialCutsCouple* water = Couple(kWater);
  for (const ZqParticleDefinition* particle :
       {static_cast<const ZqParticleDefinition*>(ZqGamma::Definition()),
        static_cast<const ZqParticleDefinition*>(ZqNeutron::Definition()),
        static_cast<const ZqParticleDefinition*>(ZqChargedBlipon::Definition())}) {
    SCOPED_TRACE(particle->GetParticleName());
    EXPECT_EQ(manager->GetDEDX(particle, 10.0, water), 0.0);
    EXPECT_EQ(manager->GetRange(particle, 10.0, water), DBL_MAX);
    EXPECT_EQ(manager->GetEnergy(particle, 10.0, water), DBL_MAX);
  }
  RecordingExceptionHandler handler;
  EXPECT_EQ(manager->GetDEDX(ZqProton::Definition(), 10.0, nullptr), 0.0);
  EXPECT_EQ(manager->GetRange(ZqProton::Definition(), 10.0, nullptr), DBL_MAX);
  EXPECT_EQ(handler.Count("LossTable01"), 2);
  EXPECT_EQ(handler.Reports().front().severity, JustWarning);
}
