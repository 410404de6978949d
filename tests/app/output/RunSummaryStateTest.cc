// A summary rebuilt from its state is the summary that wrote it: the same
// files and the same state, with sums of squares beyond 64 bits kept whole;
// a state of another form is refused naming the member.
#include "zqxrays/app/output/RunSummary.hh"

#include "support/NamedProcess.hh"
#include "zqxrays/app/output/StateReader.hh"
#include "zqxrays/host/RecordedSecondary.hh"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

ZqHistogramAxes Axes() {
  // Photons below the energy axis and beyond the time axis: flows of both kinds.
  return {{7, 1.0, 1e4, true}, {5, 0.0, 0.5, false}, {3, 0.0, 5.0, false}, std::nullopt};
}

// Two events of a process and one photon of another creator.
ZqRunSummary Filled() {
  ZqRunSummary summary({"Cerenkov"}, {Axes()}, Axes());
  const NamedProcess other("Other");
  const double energies[] = {2.5e-6, 3.1e-6, 0.9e-6, 7e-6};
  for (int event = 0; event < 2; ++event) {
    summary.BeginEvent(event);
    for (int i = 0; i <= event; ++i) {
      ZqRecordedSecondary photon;
      if (i == 1) {
        photon.creatorProcess = &other; // found by its name
      } else {
        photon.creatorIndex = 0; // "Cerenkov"
      }
      photon.kineticEnergy = energies[event + i];
      photon.time = 3.3 * (event + i);
      photon.direction = CLHEP::Hep3Vector(0.1, 0.0, 1.0).unit();
      photon.parentStepDirection = {0.0, 0.0, 1.0};
      summary.RecordSecondary(photon);
    }
    summary.EndEvent(event);
  }
  return summary;
}

// What the set-up built (a stack mixture) is part of the state: a merged
// summary still names it, in summary.json and on the console.
TEST(RunSummaryStateTest, RebuiltSummaryWritesTheSameFilesAndState) {
  ZqRunSummary summary = Filled();
  summary.AddSetUpEntry("stack_mixtures", nlohmann::json::array({{{"layer", "foam"}}}),
                        "Layer foam: stack mixture\n");
  const ZqRunSummary rebuilt = ZqRunSummary::FromState(summary.GetState());
  EXPECT_EQ(rebuilt.OutputFiles(), summary.OutputFiles());
  EXPECT_EQ(rebuilt.GetState(), summary.GetState());
  EXPECT_EQ(nlohmann::json::parse(rebuilt.OutputFiles().at("summary.json"))["stack_mixtures"],
            nlohmann::json::array({{{"layer", "foam"}}}));
  std::ostringstream printed;
  rebuilt.Print(printed);
  EXPECT_NE(printed.str().find("Events: 2\nLayer foam: stack mixture\n"), std::string::npos)
      << printed.str();
}

TEST(RunSummaryStateTest, SumsOfSquaresKeepAll128Bits) {
  nlohmann::json state = Filled().GetState();
  for (const char* sum : {"18446744073709551616", "340282366920938463463374607431768211455"}) {
    state["processes"][0]["photons_squared_sum"] = sum;
    EXPECT_EQ(ZqRunSummary::FromState(state).GetState(), state) << sum;
  }
  for (const char* bad : {"340282366920938463463374607431768211456", "", "12a", "-1"}) {
    state["processes"][0]["photons_squared_sum"] = bad;
    EXPECT_THROW(ZqRunSummary::FromState(state), std::invalid_argument) << bad;
  }
}

TEST(RunSummaryStateTest, StateOfAnotherFormIsRefused) {
  const nlohmann::json good = Filled().GetState();
  nlohmann::json missing = good;
  missing["processes"][0].erase("photons_total");
  nlohmann::json counts = good;
  counts["processes"][0]["energy"]["counts"].push_back(1);
  nlohmann::json twice = good;
  twice["processes"][1]["name"] = "Cerenkov";
  // Each refusal names the member, below the path given.
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {missing, "summary.processes[0].photons_total: missing"},
      {counts, "summary.processes[0].energy.counts: 8 counts for 7 bins"},
      {twice, "summary.processes[1].name: process \"Cerenkov\" given twice"}};
  for (const auto& [state, message] : cases) {
    try {
      ZqRunSummary::FromState(state, "summary");
      ADD_FAILURE() << message;
    } catch (const ZqStateError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

} // namespace
