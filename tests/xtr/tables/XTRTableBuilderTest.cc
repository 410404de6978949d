// Tests of the XTR table builds on small grids: for every radiator kind's
// stack model the bins shared out among threads give exactly the tables of
// one thread, each finished bin is reported once from the calling thread, and
// a model that threads cannot share is built on the calling thread alone, and
// a failure in a bin or in a report stops the build and reaches the caller
// once every thread has stopped; every vector form the processor runs builds
// the same tables, bit for bit.
#include "zqxrays/xtr/tables/XTRTableBuilder.hh"
#include "support/RadiatorMedia.hh"
#include "support/SmallXTRTables.hh"
#include "support/VectorFormsUnderTest.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/xtr/stacks/XTRGammaFlux.hh"
#include "zqxrays/xtr/stacks/XTRGammaStack.hh"
#include "zqxrays/xtr/stacks/XTRMedia.hh"
#include "zqxrays/xtr/stacks/XTRRegularFlux.hh"
#include "zqxrays/xtr/stacks/XTRRegularStack.hh"
#include "zqxrays/xtr/stacks/XTRResonances.hh"
#include "zqxrays/xtr/stacks/XTRSingleInterface.hh"
#include "zqxrays/xtr/stacks/XTRStrawTube.hh"
#include "zqxrays/xtr/stacks/XTRTransparentFlux.hh"
#include "zqxrays/xtr/stacks/XTRTransparentStack.hh"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {
using ZqPhysicalConstants::kPlasmaCof;

ZqXTRMedia Media(const ZqMaterial* plate, const ZqMaterial* gas) {
  return ZqXTRMedia(*plate, *gas, kPlasmaCof * plate->GetElectronDensity(),
                    kPlasmaCof * gas->GetElectronDensity(), *plate->GetSandiaTable(),
                    *gas->GetSandiaTable());
}

// 7 Lorentz factors over the whole range, 12 photon-energy and angle nodes;
// a stack of 100 polypropylene foils of 15 um in 200 um of air.
ZqXTRTableBuilder::Settings SmallSettings() {
  return {std::make_shared<ZqPhysicsLogVector>(1e5, 1e8, 7),
          std::make_shared<ZqPhysicsLogVector>(0.001, 0.1, 12),
          7,
          12,
          0.001,
          0.1,
          0.001,
          0.01,
          ZqPhysicalConstants::kFineStructure / ZqPhysicalConstants::kPi,
          21.5};
}

struct Kind {
  std::string name;
  std::unique_ptr<ZqXTRStackModel> model;
};

std::vector<Kind> AllKinds() {
  const ZqXTRMedia stack = Media(Foil(), Air());
  const ZqXTRMedia straw = Media(Kapton(), Xenon());
  std::vector<Kind> kinds;
  kinds.push_back({"single interface", std::make_unique<ZqXTRSingleInterface>(stack)});
  kinds.push_back(
      {"gamma stack", std::make_unique<ZqXTRGammaStack>(stack, 0.015, 0.2, 100, 20.0, 5.0)});
  kinds.push_back(
      {"gamma flux", std::make_unique<ZqXTRGammaFlux>(stack, 0.015, 0.2, 100, 20.0, 5.0)});
  kinds.push_back(
      {"regular stack", std::make_unique<ZqXTRRegularStack>(stack, 0.015, 0.2, 100, 1e4, 1e3, 0)});
  kinds.push_back({"regular flux", std::make_unique<ZqXTRRegularFlux>(stack, 0.015, 0.2, 100, 0)});
  kinds.push_back(
      {"transparent stack", std::make_unique<ZqXTRTransparentStack>(stack, 0.015, 0.2, 100, 0)});
  kinds.push_back({"transparent flux",
                   std::make_unique<ZqXTRTransparentFlux>(stack, 0.015, 0.2, 100, true, 0)});
  kinds.push_back(
      {"straw tube", std::make_unique<ZqXTRStrawTube>(straw, 0.03, 4.0, 1.0 / 3.0, 12.4,
                                                      kPlasmaCof * Foil()->GetElectronDensity(),
                                                      *Foil()->GetSandiaTable())});
  return kinds;
}

// The four tables of a model on `threads`, with the bins reported done and
// the threads that reported them.
struct Built {
  ZqXTRTables::Table energy;
  std::vector<ZqXTRTables::Table> numericalBank;
  std::vector<ZqXTRTables::Table> resonanceBank;
  ZqXTRTables::Table global;
  int reported = 0;
  std::set<std::thread::id> reporters;
};

Built Build(const ZqXTRStackModel& model, int threads) {
  Built built;
  const ZqXTRTableBuilder builder(SmallSettings(), threads, [&] {
    ++built.reported;
    built.reporters.insert(std::this_thread::get_id());
  });
  const ZqXTRResonances resonances(0.015, 0.2, 100, kPlasmaCof * Foil()->GetElectronDensity(),
                                   kPlasmaCof * Air()->GetElectronDensity(), 0);
  std::vector<double> sums;
  built.energy = builder.EnergyTable(model, sums);
  built.numericalBank = builder.NumericalAngleBank(model);
  built.resonanceBank = builder.ResonanceAngleBank(resonances);
  built.global = builder.GlobalAngleTable(resonances, 0.001, 0.1, sums);
  return built;
}

TEST(XTRTableBuilderTest, ThreadsGiveExactlyTheTablesOfOneThread) {
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    const Built serial = Build(*kind.model, 1);
    const Built parallel = Build(*kind.model, 5);
    ExpectSameTable(*serial.energy, *parallel.energy, 0.0, "energy table");
    ExpectSameTable(*serial.global, *parallel.global, 0.0, "global angle table");
    ASSERT_EQ(parallel.numericalBank.size(), 7u);
    ASSERT_EQ(parallel.resonanceBank.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      ExpectSameTable(*serial.numericalBank[i], *parallel.numericalBank[i], 0.0, "numerical bank");
      ExpectSameTable(*serial.resonanceBank[i], *parallel.resonanceBank[i], 0.0, "resonance bank");
    }
    // A table of zeros could not show a wrong node.
    EXPECT_GT((*(*parallel.energy)(3))(0), 0.0);
    // Each bin of the energy table and the two banks, from the calling thread.
    EXPECT_EQ(parallel.reported, 3 * 7);
    EXPECT_EQ(parallel.reporters, std::set<std::thread::id>{std::this_thread::get_id()});
  }
}

TEST(XTRTableBuilderTest, EveryVectorFormBuildsExactlyTheSameTables) {
  const std::vector<ZqVectorForm> forms = ComparableVectorForms();
  for (const Kind& kind : AllKinds()) {
    SCOPED_TRACE(kind.name);
    std::vector<Built> built;
    for (ZqVectorForm form : forms) {
      const UsingVectorForm using_(form);
      built.push_back(Build(*kind.model, 1));
    }
    for (std::size_t f = 1; f < forms.size(); ++f) {
      SCOPED_TRACE(VectorFormName(forms[f]) + " against " + VectorFormName(forms[0]));
      ExpectSameTable(*built[0].energy, *built[f].energy, 0.0, "energy table");
      for (std::size_t i = 0; i < built[0].numericalBank.size(); ++i) {
        ExpectSameTable(*built[0].numericalBank[i], *built[f].numericalBank[i], 0.0,
                        "numerical bank");
      }
    }
  }
}

// The single interface, remembering the threads that evaluate it.
class UnsharedModel : public ZqXTRSingleInterface {
public:
  using ZqXTRSingleInterface::ZqXTRSingleInterface;
  double StackFactor(double energy, double gamma, double theta2) const override {
    const std::lock_guard<std::mutex> lock(fMutex);
    fThreads.insert(std::this_thread::get_id());
    return ZqXTRSingleInterface::StackFactor(energy, gamma, theta2);
  }
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override {
    ZqXTRStackModel::StackFactors(energy, gamma, theta2, factors, count);
  }
  bool SharedByThreads() const override { return false; }
  mutable std::mutex fMutex;
  mutable std::set<std::thread::id> fThreads;
};

TEST(XTRTableBuilderTest, AModelThatThreadsCannotShareIsBuiltOnTheCallingThread) {
  const UnsharedModel model(Media(Foil(), Air()));
  Build(model, 5);
  EXPECT_EQ(model.fThreads, std::set<std::thread::id>{std::this_thread::get_id()});
}

// The single interface, failing at the Lorentz factors of bins 2 and 3.
class FailingModel : public ZqXTRSingleInterface {
public:
  using ZqXTRSingleInterface::ZqXTRSingleInterface;
  void StackFactors(double energy, double gamma, const double* theta2, double* factors,
                    std::size_t count) const override {
    if (gamma > 500.0 && gamma < 5000.0) {
      throw std::runtime_error("stack factor failed");
    }
    ZqXTRSingleInterface::StackFactors(energy, gamma, theta2, factors, count);
  }
};

TEST(XTRTableBuilderTest, AFailureInABinOrAReportReachesTheCallerOnceTheThreadsStop) {
  const FailingModel failing(Media(Foil(), Air()));
  const ZqXTRSingleInterface sound(Media(Foil(), Air()));
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<double> totals;
    EXPECT_THROW(ZqXTRTableBuilder(SmallSettings(), threads, [] {}).EnergyTable(failing, totals),
                 std::runtime_error);
    // As a host's interrupt does from its progress report; no report after it.
    int reports = 0;
    const ZqXTRTableBuilder interrupted(SmallSettings(), threads, [&] {
      if (++reports == 3) {
        throw std::runtime_error("interrupted");
      }
    });
    EXPECT_THROW(interrupted.NumericalAngleBank(sound), std::runtime_error);
    EXPECT_EQ(reports, 3);
  }
}
} // namespace
