// zqxrays validate: the report passes on the processes as they are and fails
// when a physics fault is planted into one of them; the statistics behind its
// tolerances.
#include "support/ZqxraysRun.hh"
#include "zqxrays/app/validation/ValidationMath.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace {

nlohmann::json Report(const ZqxraysRun& run, const std::string& folder) {
  return nlohmann::json::parse(ZqReadFile(run.Dir() / folder / "validation.json"));
}

bool IsPng(const std::string& content) {
  return content.size() > 1000 && content.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// Cerenkov and scintillation with a fault planted into one of them: the sound
// section passes, the spoilt one fails, exit status 4, the report still
// written with every figure. Samples a tenth of --quick's.
void ExpectOnlyTheSpoiltSectionFails(const std::string& fault, const std::string& spoilt) {
  ZqxraysRun run;
  const std::string folder = "report";
  EXPECT_EQ(run.Run("validate --quick --scale 0.1 --only cerenkov scintillation --plant-fault " +
                    fault + " --output " + folder),
            4)
      << run.Stderr();
  const nlohmann::json report = Report(run, folder);
  const std::string markdown = ZqReadFile(run.Dir() / folder / "report.md");
  int failed = 0;
  ASSERT_EQ(report["sections"].size(), 2u);
  for (const auto& section : report["sections"]) {
    int sectionFailed = 0;
    for (const auto& check : section["checks"]) {
      sectionFailed += check["passed"].get<bool>() ? 0 : 1;
    }
    if (section["title"] == spoilt) {
      EXPECT_GE(sectionFailed, 2) << section["title"];
    } else {
      EXPECT_EQ(sectionFailed, 0) << section["title"];
    }
    failed += sectionFailed;
    for (const auto& figure : section["figures"]) {
      const std::string file = figure["file"].get<std::string>();
      EXPECT_TRUE(IsPng(ZqReadFile(run.Dir() / folder / file))) << file;
      EXPECT_NE(markdown.find("](" + file + ")"), std::string::npos) << file;
    }
  }
  EXPECT_EQ(report["failed"], failed);
  EXPECT_NE(markdown.find("**FAIL**"), std::string::npos);
  EXPECT_NE(markdown.find("checks failed.**"), std::string::npos);
  EXPECT_NE(markdown.find("planted fault \"" + fault + "\""), std::string::npos);
}

} // namespace

// A scintillation yield 5 % too high.
TEST(ValidationTest, ScintillationFailsWithATooHighYieldCerenkovPasses) {
  ExpectOnlyTheSpoiltSectionFails("scintillation-yield", "Scintillation light");
}

// A refractive index 10 % further from 1 in the process's material.
TEST(ValidationTest, CerenkovFailsWithAWrongIndexScintillationPasses) {
  ExpectOnlyTheSpoiltSectionFails("cerenkov-index", "Cerenkov light");
}

TEST(ValidationTest, RefusesUnknownSectionsAndFaults) {
  ZqxraysRun run;
  EXPECT_EQ(run.Run("validate --only cerenkof --output out"), 2);
  EXPECT_NE(run.Stderr().find("cerenkof"), std::string::npos) << run.Stderr();
  EXPECT_EQ(run.Run("validate --plant-fault everything --output out"), 2);
  run.Write("notes.txt", "mine");
  EXPECT_EQ(run.Run("validate --only stopping --output ."), 2);
  EXPECT_NE(run.Stderr().find("--output"), std::string::npos) << run.Stderr();
  EXPECT_FALSE(std::filesystem::exists(run.Dir() / "out"));
}

// Kolmogorov's distance of a sample from its own distribution stays below the
// bound, and a shifted distribution exceeds it; the distance at chosen points
// sees a sampler that draws only those points as it should.
TEST(ValidationTest, KolmogorovDistanceTellsADistributionFromAShiftedOne) {
  std::vector<double> uniform;
  for (int i = 0; i < 10000; ++i) {
    uniform.push_back((i + 0.5) / 10000.0);
  }
  const auto cdf = [](double x) { return std::clamp(x, 0.0, 1.0); };
  const auto shifted = [](double x) { return std::clamp(x - 0.05, 0.0, 1.0); };
  EXPECT_NEAR(ZqKolmogorovDistance(uniform, cdf), 0.5e-4, 1e-12);
  EXPECT_NEAR(ZqKolmogorovDistance(uniform, shifted), 0.05, 1e-3);
  EXPECT_GT(0.05, ZqKolmogorovBound(uniform.size()));
  // Values drawn only at the upper edges 0.1, 0.2, ... of ten bins.
  std::vector<double> edges;
  std::vector<double> binned;
  for (int i = 1; i <= 10; ++i) {
    edges.push_back(i / 10.0);
    binned.insert(binned.end(), 1000, i / 10.0);
  }
  EXPECT_GT(ZqKolmogorovDistance(binned, cdf), 0.099);
  EXPECT_NEAR(ZqKolmogorovDistanceAt(binned, cdf, edges), 0.0, 1e-12);
}

// The reference numerics: Simpson exact on cubics, in ln x as well; the
// distribution function of a density; a density histogram of a sample.
TEST(ValidationTest, ReferenceNumericsAndHistograms) {
  EXPECT_NEAR(ZqSimpson([](double x) { return x * x * x - x; }, 0.0, 2.0, 3), 2.0, 1e-12);
  EXPECT_NEAR(ZqLogSimpson([](double x) { return 1.0 / (x * x); }, 1.0, 10.0, 2000), 0.9, 1e-9);
  const auto exponential =
      ZqDistributionOf([](double t) { return std::exp(-t); }, 0.0, 40.0, 40001, false);
  for (double t : {0.1, 1.0, 3.0}) {
    EXPECT_NEAR(exponential(t), -std::expm1(-t), 1e-6) << t;
  }
  EXPECT_EQ(exponential(-1.0), 0.0);
  EXPECT_EQ(exponential(50.0), 1.0);
  const ZqValidationSeries histogram =
      ZqDensityHistogram("h", {0.5, 1.5, 1.6, 3.0, 9.0}, {0.0, 1.0, 2.0, 4.0}, 10.0);
  ASSERT_EQ(histogram.y.size(), 3u);
  EXPECT_DOUBLE_EQ(histogram.y[0], 1.0 / 5.0 * 10.0);
  EXPECT_DOUBLE_EQ(histogram.y[1], 2.0 / 5.0 * 10.0);
  EXPECT_DOUBLE_EQ(histogram.y[2], 1.0 / (5.0 * 2.0) * 10.0);
  const ZqSampleMean mean = ZqMeanOf({1.0, 2.0, 3.0, 4.0});
  EXPECT_DOUBLE_EQ(mean.mean, 2.5);
  EXPECT_NEAR(mean.standardError, std::sqrt(5.0 / 3.0 / 4.0), 1e-12);
}

// A check passes when the size of its deviation is within the tolerance, and
// never with a deviation that is not a number.
TEST(ValidationTest, ChecksPassWithinTheirTolerance) {
  const ZqValidationCheck relative{"r", "", 1.02, 1.0, 0.0201, false, ""};
  EXPECT_TRUE(relative.Passed());
  const ZqValidationCheck low{"r", "", 0.97, 1.0, 0.0201, false, ""};
  EXPECT_FALSE(low.Passed());
  const ZqValidationCheck absolute{"a", "", 0.003, 0.0, 0.002, true, ""};
  EXPECT_FALSE(absolute.Passed());
  const ZqValidationCheck empty{"n", "", 0.0, 0.0, 1.0, false, ""};
  EXPECT_FALSE(empty.Passed());
}
