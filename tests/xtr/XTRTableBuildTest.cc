// Tests of the XTR table builds: the batched stack factors give the tables of
// the straightforward scalar evaluation (every table of every radiator kind,
// on small grids), the bins shared out among threads give exactly the tables
// of one thread, progress is reported from the calling thread, and a failure
// inside a bin reaches the caller.
#include "support/ConsoleCapture.hh"
#include "support/RadiatorMedia.hh"
#include "support/SmallXTRTables.hh"
#include "zqxrays/binding/geometry/LogicalVolume.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/binding/tables/PhysicsVector.hh"
#include "zqxrays/xtr/GammaXTRadiator.hh"
#include "zqxrays/xtr/RegularXTRadiator.hh"
#include "zqxrays/xtr/StrawTubeXTRadiator.hh"
#include "zqxrays/xtr/TransparentRegXTRadiator.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"
#include "zqxrays/xtr/XTRGammaRadModel.hh"
#include "zqxrays/xtr/XTRRegularRadModel.hh"
#include "zqxrays/xtr/XTRTransparentRegRadModel.hh"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
// Every call allocates a new volume, so the two processes of a comparison do not share one.
ZqLogicalVolume* Envelope() {
  return new ZqLogicalVolume(nullptr, Air(), "Envelope");
}

using Maker = std::function<std::unique_ptr<ZqVXTRenergyLoss>(bool scalar)>;

// The returned lambda captures nothing and builds a fresh process on each call, so one Maker
// yields a batched and a scalar twin whose other inputs are identical.
template <class Radiator> Maker Stack() {
  return [](bool scalar) {
    return std::make_unique<Small<Radiator>>(scalar, Envelope(), Foil(), Air(), 0.015, 0.2, 100);
  };
}
// Separate from Stack because these constructors take two extra numbers, 20.0 and 5.0, between the
// envelope and the materials.
template <class Radiator> Maker GammaStack() {
  return [](bool scalar) {
    return std::make_unique<Small<Radiator>>(scalar, Envelope(), 20.0, 5.0, Foil(), Air(), 0.015,
                                             0.2, 100);
  };
}
Maker Straw() {
  return [](bool scalar) {
    return std::make_unique<Small<ZqStrawTubeXTRadiator>>(scalar, Envelope(), Kapton(), Xenon(),
                                                          0.03, 4.0, Foil(), true);
  };
}
// Instantiates the base class itself, so its own stack factor is compared as well as those of the
// derived radiators.
Maker Interface() {
  return [](bool scalar) {
    return std::make_unique<Small<ZqVXTRenergyLoss>>(scalar, Envelope(), Foil(), Air(), 0.015, 0.2,
                                                     100);
  };
}

struct Kind {
  std::string name;
  Maker make;
};

// Both comparison tests loop over this list, so a new radiator kind is covered once it is added
// here. Only the makers are stored; no process exists until one is called.
std::vector<Kind> AllKinds() {
  return {{"single interface", Interface()},
          {"GammaXTRadiator", GammaStack<ZqGammaXTRadiator>()},
          {"XTRGammaRadModel", GammaStack<ZqXTRGammaRadModel>()},
          {"StrawTubeXTRadiator", Straw()},
          {"RegularXTRadiator", Stack<ZqRegularXTRadiator>()},
          {"XTRRegularRadModel", Stack<ZqXTRRegularRadModel>()},
          {"TransparentRegXTRadiator", Stack<ZqTransparentRegXTRadiator>()},
          {"XTRTransparentRegRadModel", Stack<ZqXTRTransparentRegRadModel>()}};
}

// Energy table, angle-for-energy bank and global angle table, with `threads`.
std::unique_ptr<ZqVXTRenergyLoss> Built(const Maker& make, bool scalar, int threads) {
  // Lives until the function returns, so it spans the construction and both builds.
  ConsoleCapture quiet;
  auto process = make(scalar);
  process->SetTableThreads(threads);
  process->SetAngleDistribution(true);
  process->BuildPhysicsTable(*ZqElectron::Electron());
  process->BuildGlobalAngleTable();
  return process;
}

// The batched side also runs on three threads. Since the next test demands exact equality between
// thread counts, a failure here alone points to the batching.
TEST(XTRTableBuildTest, BatchedStackFactorsGiveTheTablesOfTheScalarEvaluation) {
  for (const Kind& kind : AllKinds()) {
    const auto batched = Built(kind.make, false, 3);
    const auto scalar = Built(kind.make, true, 1);
    // A small tolerance instead of zero, because batched and scalar arithmetic may round
    // differently in the last digits.
    ExpectSameTables(*batched, *scalar, 1e-12, kind.name);
    // A table of zeros could not show a wrong node.
    EXPECT_GT((*(*batched->GetEnergyTable())(6))(0), 0.0) << kind.name;
  }
}

TEST(XTRTableBuildTest, ThreadsGiveExactlyTheTablesOfOneThread) {
  for (const Kind& kind : AllKinds()) {
    const auto serial = Built(kind.make, false, 1);
    const auto parallel = Built(kind.make, false, 5);
    // Zero tolerance: both sides run the same evaluation and differ only in how the bins are
    // shared out.
    ExpectSameTables(*serial, *parallel, 0.0, kind.name);
    // The state the builds leave behind is that of the serial build.
    EXPECT_EQ(parallel->GetGamma(), 0.0) << kind.name;
  }
}

TEST(XTRTableBuildTest, ProgressComesFromTheCallingThreadInOrder) {
  ConsoleCapture quiet;
  auto process = Interface()(false);
  process->SetTableThreads(4);
  process->SetAngleDistribution(true);
  std::vector<int> done;
  bool otherThread = false;
  const std::thread::id caller = std::this_thread::get_id();
  // The callback changes plain locals without a lock, which is sound only while reports come from
  // the calling thread, the very thing being checked.
  process->SetTableProgress([&](int stepsDone, int steps) {
    EXPECT_EQ(steps, 14);
    // The flag is sticky: a single report from another thread keeps it true for the rest of the
    // build.
    otherThread = otherThread || std::this_thread::get_id() != caller;
    done.push_back(stepsDone);
  });
  process->BuildPhysicsTable(*ZqElectron::Electron());
  EXPECT_FALSE(otherThread);
  // Fifteen entries for 14 steps, because the first report is 0, before any step is done.
  // Comparing whole vectors catches a skipped, repeated or swapped report.
  std::vector<int> expected(15);
  for (int i = 0; i <= 14; ++i) {
    expected[static_cast<std::size_t>(i)] = i;
  }
  EXPECT_EQ(done, expected);
}

// Fails in the stack factor of one Lorentz factor.
class FailingRadiator : public Small<ZqVXTRenergyLoss> {
public:
  FailingRadiator() : Small(false, Envelope(), Foil(), Air(), 0.015, 0.2, 100) {}
  // Throws before any factor is written when gamma lies strictly between 500 and 1000, and
  // otherwise forwards to Small. It touches no members, so concurrent bins may call it.
  void GetStackFactors(double energy, double gamma, const double* varAngles, double* factors,
                       std::size_t count) const override {
    if (gamma > 500.0 && gamma < 1000.0) {
      throw std::runtime_error("stack factor failed");
    }
    Small::GetStackFactors(energy, gamma, varAngles, factors, count);
  }
};

// One thread and four are both tried, because an exception that escapes a std::thread's function
// ends the program; it has to be carried over to the caller instead.
TEST(XTRTableBuildTest, AFailureInABinReachesTheCallerOnceTheThreadsStop) {
  for (const int threads : {1, 4}) {
    ConsoleCapture quiet;
    FailingRadiator process;
    process.SetTableThreads(threads);
    EXPECT_THROW(process.BuildPhysicsTable(*ZqElectron::Electron()), std::runtime_error)
        << threads << " threads";
    // A failed build must leave no table, or a partly filled one could pass for a finished one.
    EXPECT_EQ(process.GetEnergyTable(), nullptr);
  }
}

TEST(XTRTableBuildTest, AProgressReportThatThrowsStopsTheBuildOnceTheThreadsStop) {
  // As a host's interrupt does from its progress callback.
  for (const int threads : {1, 4}) {
    ConsoleCapture quiet;
    auto process = Interface()(false);
    process->SetTableThreads(threads);
    // Counting starts at 0, so 3 is the fourth report and the throw comes in the middle of the
    // build. Here the exception starts in the caller's own thread, while workers may still be
    // running and must be joined before it leaves.
    process->SetTableProgress([](int done, int) {
      if (done == 3) {
        throw std::runtime_error("interrupted");
      }
    });
    EXPECT_THROW(process->BuildPhysicsTable(*ZqElectron::Electron()), std::runtime_error)
        << threads << " threads";
    EXPECT_EQ(process->GetEnergyTable(), nullptr);
  }
}
} // namespace
