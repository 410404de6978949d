#include "support/ConsoleCapture.hh"
#include "support/CountingEngine.hh"
#include "support/RecordingExceptionHandler.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/IonTable.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/ParticleChange.hh"
#include "zqxrays/binding/process/ProcessManager.hh"
#include "zqxrays/binding/process/Step.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/process/VDiscreteProcess.hh"
#include "zqxrays/binding/support/BestUnit.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

namespace {
// A discrete process with a fixed mean free path.
class FixedPathProcess : public ZqVDiscreteProcess {
public:
  explicit FixedPathProcess(double lambda) : ZqVDiscreteProcess("fixed"), fLambda(lambda) {
    // The base class's PostStepDoIt returns this pointer, which the first test compares with the
    // address of fChange. It points into the object itself, so a copied process would still refer
    // to the original's fChange.
    fpParticleChange = &fChange;
  }
  // Leaves the force condition untouched, so the NotForced seen by the first test is set by the
  // base class.
  double GetMeanFreePath(const ZqTrack&, double, ZqForceCondition*) override { return fLambda; }
  double fLambda;
  ZqParticleChange fChange;
};

ZqTrack MakeTrack(double energy) {
  return ZqTrack(new ZqDynamicParticle(ZqElectron::Definition(), {0, 0, 1}, energy), 0.0, {});
}
} // namespace

TEST(ProcessBaseTest, StepLimitIsInteractionLengthsLeftTimesMeanFreePath) {
  CountingEngine engine;
  ScopedEngine scoped(engine);
  engine.Script({0.5});
  FixedPathProcess process(10.0);
  ZqTrack track = MakeTrack(1.0);
  // Starts as the opposite of the expected value, so the check below proves that the query wrote
  // it.
  ZqForceCondition condition = Forced;
  // The first query draws the number of interaction lengths: -ln 0.5 = 0.693, times 10 gives a
  // limit of 6.93.
  const double limit = process.PostStepGetPhysicalInteractionLength(track, -1.0, &condition);
  EXPECT_EQ(condition, NotForced);
  EXPECT_NEAR(limit, -std::log(0.5) * 10.0, 1e-12);
  EXPECT_EQ(engine.Draws(), 1);

  // The host decrements after a step; no new number is drawn until the process acts.
  process.SubtractNumberOfInteractionLengthLeft(2.0);
  // The step of 2 used up 2 / 10 = 0.2 interaction lengths, leaving 0.493 and a limit of 4.93. The
  // same 2.0 is passed here as the previous step and must not be subtracted a second time, which
  // would give 2.93.
  const double next = process.PostStepGetPhysicalInteractionLength(track, 2.0, &condition);
  EXPECT_NEAR(next, limit - 2.0, 1e-12);
  EXPECT_EQ(engine.Draws(), 1);

  // A bare step: the base class's DoIt reads nothing of it, and this test
  // follows one interaction length across queries, which ZqStepDriver's
  // StepLimit would draw afresh.
  ZqStep step;
  EXPECT_EQ(process.PostStepDoIt(track, step), &process.fChange);
  engine.Script({0.25});
  // Acting has used up the old interaction length, so this query draws again: -ln 0.25 = 1.386
  // gives 13.86, and the previous step of 1.0 takes nothing off it.
  const double redrawn = process.PostStepGetPhysicalInteractionLength(track, 1.0, &condition);
  EXPECT_NEAR(redrawn, -std::log(0.25) * 10.0, 1e-12);
  EXPECT_EQ(engine.Draws(), 2);
}

TEST(ProcessBaseTest, ManagerKeptAndInfoPrintedAsTheHostDefaults) {
  FixedPathProcess process(1.0);
  EXPECT_EQ(process.GetProcessManager(), nullptr);
  const ZqProcessManager manager(ZqElectron::Definition());
  process.SetProcessManager(&manager);
  EXPECT_EQ(process.GetProcessManager(), &manager);
  ConsoleCapture console;
  process.DumpInfo();
  EXPECT_NE(console.Text().find("Process Name " + process.GetProcessName()), std::string::npos)
      << console.Text();
}

TEST(ProcessBaseTest, NeverActingProcessGivesDblMax) {
  FixedPathProcess process(DBL_MAX);
  ZqTrack track = MakeTrack(1.0);
  ZqForceCondition condition;
  // The result must be exactly DBL_MAX whatever number is drawn: a plain product would fall below
  // it for fewer than one interaction length and overflow to infinity for more.
  EXPECT_EQ(process.PostStepGetPhysicalInteractionLength(track, -1.0, &condition), DBL_MAX);
  process.SubtractNumberOfInteractionLengthLeft(1e9); // no effect, no overflow
  EXPECT_GT(process.GetNumberOfInteractionLengthLeft(), 0.0);
}

TEST(ProcessBaseTest, ExponentialPathLengthsHaveTheMeanFreePathAsMean) {
  CountingEngine engine(4711);
  ScopedEngine scoped(engine);
  FixedPathProcess process(3.0);
  ZqTrack track = MakeTrack(1.0);
  ZqForceCondition condition;
  // With 20000 samples sigma of the mean is 3 / 141.4 = 0.021, so the five sigma bound is about
  // 0.106. The fixed seed makes the outcome repeatable.
  const int n = 20000;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    // Each pass has to yield an independent sample; a length carried over from the previous pass
    // would make the sum meaningless.
    process.StartTracking(&track);
    sum += process.PostStepGetPhysicalInteractionLength(track, -1.0, &condition);
  }
  // Exponential: sigma of the mean is lambda / sqrt(n).
  EXPECT_NEAR(sum / n, 3.0, 5.0 * 3.0 / std::sqrt(n));
}

TEST(ParticleChangeTest, InitializeProposesTheTrackStateAndDropsOldSecondaries) {
  RecordingExceptionHandler handler;
  ZqTrack track = MakeTrack(5.0);
  track.SetTrackID(7);
  track.SetPosition({1, 2, 3});
  track.SetGlobalTime(4.0);
  ZqParticleChange change;
  change.Initialize(track);
  EXPECT_EQ(change.GetEnergy(), 5.0);
  EXPECT_EQ(change.GetMomentumDirection(), CLHEP::Hep3Vector(0, 0, 1));
  EXPECT_EQ(change.GetTrackStatus(), fAlive);

  // The number has to be declared before anything is added, since additions beyond it are refused.
  change.SetNumberOfSecondaries(1);
  change.AddSecondary(new ZqDynamicParticle(ZqGamma::Definition(), {1, 0, 0}, 0.01));
  ASSERT_EQ(change.GetNumberOfSecondaries(), 1);
  // AddSecondary received only a particle, so position, time and parent ID must come from the
  // track given to Initialize.
  const ZqTrack* secondary = change.GetSecondary(0);
  EXPECT_EQ(secondary->GetPosition(), CLHEP::Hep3Vector(1, 2, 3));
  EXPECT_EQ(secondary->GetGlobalTime(), 4.0);
  EXPECT_EQ(secondary->GetParentID(), 7);

  // Beyond the declared number: refused with a warning, not leaked.
  change.AddSecondary(new ZqDynamicParticle(ZqGamma::Definition(), {1, 0, 0}, 0.01));
  EXPECT_EQ(change.GetNumberOfSecondaries(), 1);
  EXPECT_TRUE(handler.Has("pc001"));

  change.Initialize(track);
  EXPECT_EQ(change.GetNumberOfSecondaries(), 0);
}

// A step's secondaries are held together: a declaration beyond the bound is
// a fatal report naming count and bound, and what the process still adds is
// dropped without a report per secondary; the next step starts afresh.
TEST(ParticleChangeTest, DeclarationBeyondTheBoundIsFatalAndKeepsNothing) {
  RecordingExceptionHandler handler;
  ZqTrack track = MakeTrack(5.0);
  ZqParticleChange change;
  ZqParticleChange::SetMaxSecondariesPerStep(3);
  change.Initialize(track);
  // One more than the bound rejects the whole declaration, not just the excess: none of the four
  // is kept, rather than three.
  change.SetNumberOfSecondaries(4);
  for (int i = 0; i < 4; ++i) {
    change.AddSecondary(new ZqDynamicParticle(ZqGamma::Definition(), {1, 0, 0}, 0.01));
  }
  EXPECT_EQ(change.GetNumberOfSecondaries(), 0);
  // Exactly one report: the four dropped additions must not each add a pc001.
  ASSERT_EQ(handler.Reports().size(), 1u);
  EXPECT_EQ(handler.Reports()[0].code, "pc003");
  EXPECT_EQ(handler.Reports()[0].severity, FatalException);
  EXPECT_NE(handler.Reports()[0].description.find("declared 4 secondaries"), std::string::npos);
  EXPECT_NE(handler.Reports()[0].description.find("bound of 3"), std::string::npos);

  change.Initialize(track);
  // A declaration equal to the bound is still accepted.
  change.SetNumberOfSecondaries(3);
  for (int i = 0; i < 3; ++i) {
    change.AddSecondary(new ZqDynamicParticle(ZqGamma::Definition(), {1, 0, 0}, 0.01));
  }
  EXPECT_EQ(change.GetNumberOfSecondaries(), 3);
  EXPECT_EQ(handler.Reports().size(), 1u);
  // The bound belongs to the class, not to this object, so the default is put back for later
  // tests.
  ZqParticleChange::SetMaxSecondariesPerStep(ZqParticleChange::kDefaultMaxSecondariesPerStep);
}

TEST(ParticleTest, StandardTypesAndIons) {
  struct Case {
    const char* name;
    double mass, charge;
  } cases[] = {{"e-", ZqPhysicalConstants::kElectronMass, -1},
               {"mu+", 105.6583755, 1},
               {"pi-", 139.57039, -1},
               {"kaon+", 493.677, 1},
               {"proton", ZqPhysicalConstants::kProtonMass, 1},
               {"neutron", ZqPhysicalConstants::kNeutronMass, 0},
               {"alpha", 3727.3794118, 2},
               {"He3", 2808.39160743, 2},
               {"opticalphoton", 0, 0},
               {"chargedblipon", 0, 1}};
  for (const Case& c : cases) {
    const ZqParticleDefinition* p = ZqParticleTable::Instance().Find(c.name);
    ASSERT_NE(p, nullptr) << c.name;
    EXPECT_EQ(p->GetPDGMass(), c.mass) << c.name;
    EXPECT_EQ(p->GetPDGCharge(), c.charge) << c.name;
  }
  EXPECT_EQ(ZqParticleTable::Instance().Find("muon"), nullptr);
  // Z = 1, A = 1 is the proton's own definition, not a separate nucleus.
  EXPECT_EQ(ZqIonTable::GetIon(1, 1), ZqProton::Definition());
  const ZqParticleDefinition* carbon = ZqIonTable::GetIon(6, 12);
  ASSERT_NE(carbon, nullptr);
  EXPECT_EQ(carbon->GetParticleType(), "nucleus");
  EXPECT_EQ(carbon->GetPDGCharge(), 6.0);
  // Carbon-12 nucleus: 12 u minus 6 electrons = 11174.86 MeV; the mass formula is good to 1e-3.
  EXPECT_NEAR(carbon->GetPDGMass(), 11174.86, 11.0);
  // Asking again returns the same object, so ion definitions can be compared by address.
  EXPECT_EQ(ZqIonTable::GetIon(6, 12), carbon);
  RecordingExceptionHandler handler;
  EXPECT_EQ(ZqIonTable::GetIon(0, 1), nullptr);
  EXPECT_TRUE(handler.Has("part001"));
}

TEST(DynamicParticleTest, MomentumAndBetaAreTheClosedFormForEveryFiniteEnergy) {
  // Reference: p = sqrt(T (T + 2m)) and beta = p / (T + m) in long double,
  // whose exponent range holds T^2 for every double T.
  if (std::numeric_limits<long double>::max_exponent10 < 2 * DBL_MAX_10_EXP + 1) {
    GTEST_SKIP() << "long double has no wider range here";
  }
  const ZqParticleDefinition* types[] = {ZqElectron::Definition(), ZqProton::Definition(),
                                         ZqIonTable::GetIon(82, 208)};
  // The square of 1e154 still fits in a double, that of 1.4e154 (1.96e308) does not, so the list
  // covers both sides of the overflow of T^2. The largest value still leaves 2T finite.
  const double energies[] = {1e-12, 1e-3,    0.5,   1.0,   1e3,           1e10,
                             1e154, 1.4e154, 1e200, 1e300, 0.25 * DBL_MAX};
  for (const ZqParticleDefinition* type : types) {
    for (const double t : energies) {
      const ZqDynamicParticle particle(type, {0, 0, 1}, t);
      const long double m = type->GetPDGMass();
      const long double p = std::sqrt(t * (t + 2.0L * m));
      const auto expectedP = static_cast<double>(p);
      const auto expectedBeta = static_cast<double>(p / (t + m));
      EXPECT_NEAR(particle.GetTotalMomentum(), expectedP, 4 * DBL_EPSILON * expectedP)
          << type->GetParticleName() << " " << t;
      EXPECT_NEAR(particle.GetBeta(), expectedBeta, 4 * DBL_EPSILON * expectedBeta)
          << type->GetParticleName() << " " << t;
      // At high energy the ratio rounds towards 1 and must not land above it.
      EXPECT_LE(particle.GetBeta(), 1.0);
      // From the momentum vector back to the kinetic energy, along any axis.
      const ZqDynamicParticle fromMomentum(type, CLHEP::Hep3Vector(0, -expectedP, 0));
      // For a proton at T = 1e-12, sqrt(p^2 + m^2) - m would keep about one digit, because doubles
      // near 938 are 1.1e-13 apart. The bound therefore demands a form without that cancellation.
      EXPECT_NEAR(fromMomentum.GetKineticEnergy(), t, 8 * DBL_EPSILON * t)
          << type->GetParticleName() << " " << t;
      EXPECT_NEAR(fromMomentum.GetMomentumDirection().y(), -1.0, 1e-15);
    }
  }
  const ZqDynamicParticle photon(ZqGamma::Definition(), {0, 0, 1}, 1e300);
  // Without mass the results are exact, even though the square of 1e300 overflows.
  EXPECT_EQ(photon.GetBeta(), 1.0);
  EXPECT_EQ(photon.GetTotalMomentum(), 1e300);
  // Directions whose squares leave the double range are still made unit.
  for (const double scale : {1e-200, 1e200, DBL_MAX}) {
    // The square of 1e-200 underflows to zero and that of 1e200 overflows; for DBL_MAX even the
    // vector's length, sqrt(2) DBL_MAX, is out of range.
    const ZqDynamicParticle p(ZqElectron::Definition(), {0, scale, scale}, 1.0);
    EXPECT_NEAR(p.GetMomentumDirection().y(), std::sqrt(0.5), 1e-15) << scale;
    EXPECT_NEAR(p.GetMomentumDirection().mag(), 1.0, 1e-15) << scale;
  }
}

TEST(ExceptionTest, DefaultHandlerReturnsOnWarningsAndEndsOnFatalReports) {
  testing::internal::CaptureStderr();
  ZqException("here", "code7", JustWarning, "just a warning");
  const std::string printed = testing::internal::GetCapturedStderr();
  for (const char* part : {"here", "code7", "JustWarning", "just a warning"}) {
    EXPECT_NE(printed.find(part), std::string::npos) << part;
  }
  // The fatal report ends the process, so EXPECT_EXIT runs it in a child process and matches
  // "fatal1" against the child's stderr.
  EXPECT_EXIT(ZqException("origin", "fatal1", FatalException, "broken"),
              testing::ExitedWithCode(EXIT_FAILURE), "fatal1");
}

TEST(BestUnitTest, PicksTheUnitGivingAMantissaFrom1To1000) {
  // Values are in CLHEP's base units mm, MeV and ns: 0.017365 MeV prints as 17.365 keV.
  // Centimetres are passed over although 16.18 cm would also fit the range, and zero, which no
  // unit can scale, prints in MeV.
  struct Case {
    double value;
    const char* category;
    const char* printed;
  } cases[] = {{161.8, "Length", "161.8 mm"}, {0.0123, "Length", "12.3 um"},
               {1618.0, "Length", "1.618 m"}, {0.017365, "Energy", "17.365 keV"},
               {0.0, "Energy", "0 MeV"},      {2500.0, "Time", "2.5 us"}};
  for (const Case& c : cases) {
    std::ostringstream out;
    out << ZqBestUnit(c.value, c.category);
    EXPECT_EQ(out.str(), c.printed);
  }
}
