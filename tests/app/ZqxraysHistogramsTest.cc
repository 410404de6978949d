// The histograms of `zqxrays run`: every shipped example, run with the default
// axes, counts every photon in range (no underflow, no overflow); the
// `histograms` block sets the axes; and the synchrotron spectrum in units of
// the critical energy has the mean of the universal spectrum, 8 / (15 sqrt 3),
// even where 1 - beta has no digits left.
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// One row of a histogram file. The edges are in the unit that the header names, such as eV or ns.
struct Bin {
  double low;
  double high;
  long long count;
};

// Reads a histogram file into its rows and hands the header back through the parameter, so that a
// test can check the column names and units. Photons below or above the axis have no row here; the
// summary counts them.
std::vector<Bin> ReadCsv(const fs::path& path, std::string& header) {
  std::istringstream csv(ZqReadFile(path));
  std::getline(csv, header);
  std::vector<Bin> bins;
  std::string line;
  while (std::getline(csv, line)) {
    Bin bin{};
    char comma = 0;
    // The char swallows the separators between the numbers. A field that cannot be read leaves a
    // zero count, which then shows as a total that is too small.
    std::istringstream(line) >> bin.low >> comma >> bin.high >> comma >> bin.count;
    bins.push_back(bin);
  }
  return bins;
}

long long Total(const std::vector<Bin>& bins) {
  long long total = 0;
  for (const Bin& bin : bins) {
    total += bin.count;
  }
  return total;
}

struct Example {
  const char* name;
  int events;
};

// googletest finds this function by the namespace of Example and uses it to name the parameter in
// failure messages, so it must stay in the same namespace as the struct.
void PrintTo(const Example& example, std::ostream* out) {
  *out << example.name << " with " << example.events << " events";
}

class ShippedExampleTest : public ::testing::TestWithParam<Example> {};

// Runs one example and holds three numbers against each other for each histogram: the photons the
// summary counts, the underflow and overflow it reports, and the sum of the rows in the file. With
// nothing outside the axis and a full sum, no photon is lost or counted twice.
TEST_P(ShippedExampleTest, DefaultAxesHoldEveryPhoton) {
  const char* source = ZQ_SOURCE_DIR;
  const Example& example = GetParam();
  ZqxraysRun run;
  const fs::path config = fs::path(source) / "examples" / (std::string(example.name) + ".json");
  ASSERT_EQ(run.Run("run " + ZqShellQuote(config) + " --output out --events " +
                    std::to_string(example.events)),
            0)
      << run.Stderr();
  const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  for (const json& process : summary.at("processes")) {
    SCOPED_TRACE(process.at("name").get<std::string>());
    const long long photons = process.at("photons_total");
    // With no photons at all, the checks below would hold for empty histograms and prove nothing.
    EXPECT_GT(photons, 0);
    for (const char* key :
         {"energy_histogram", "angle_histogram", "time_histogram", "energy_scaled_histogram"}) {
      // at() throws on a missing key, so a process must list all four histograms. One that it does
      // not fill is there as null and is skipped.
      const json& histogram = process.at(key);
      if (histogram.is_null()) {
        continue;
      }
      SCOPED_TRACE(key);
      EXPECT_EQ(histogram.at("underflow"), 0);
      EXPECT_EQ(histogram.at("overflow"), 0);
      std::string header;
      const auto bins =
          ReadCsv(run.Dir() / "out" / histogram.at("file").get<std::string>(), header);
      EXPECT_EQ(static_cast<int>(bins.size()), histogram.at("bins").get<int>());
      EXPECT_EQ(Total(bins), photons);
    }
  }
  // The read-out layers' histograms too.
  std::function<void(const json&, const std::string&)> flows = [&](const json& j,
                                                                   const std::string& path) {
    // Walks the nested objects and arrays of the summary to whatever depth they have; it is a
    // std::function because it calls itself. key() throws for an element of an array, so
    // is_object() is tested before each use of it. The path built on the way tells in a failure
    // which entry was not zero.
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string at = j.is_object() ? path + "." + it.key() : path + "[]";
      if (j.is_object() && (it.key() == "underflow" || it.key() == "overflow")) {
        EXPECT_EQ(*it, 0) << at;
      } else if (it->is_structured()) {
        flows(*it, at);
      }
    }
  };
  if (summary.contains("layers")) {
    flows(summary.at("layers"), "layers");
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExampleTest,
                         ::testing::Values(Example{"cerenkov-water", 3},
                                           Example{"scintillator-muon", 3},
                                           Example{"synchrotron-vacuum", 100},
                                           Example{"forward-xtr", 300}, Example{"xtr-regular", 300},
                                           Example{"xtr-foam", 300}, Example{"xtr-straw", 1000},
                                           Example{"trd", 100}, Example{"cerenkov-counter", 20}),
                         [](const auto& info) {
                           // googletest accepts only letters, digits and underscores in the name
                           // of a parameter, so "xtr-foam" becomes "xtr_foam". Two examples that
                           // differ only in that character would clash.
                           std::string name = info.param.name;
                           for (char& c : name) {
                             c = c == '-' ? '_' : c;
                           }
                           return name;
                         });

// The block goes into the first process of the slab configuration, hence the path processes[0] in
// the error message tested below.
json CerenkovConfig(const json& histograms) {
  json config = ZqCerenkovSlabConfig();
  config["processes"][0]["histograms"] = histograms;
  return config;
}

// Energy edges 2, 2.5, 3, 3.5 eV as set; every photon is made between 45 and
// 55 mm from the gun, near 0.17 ns, beyond a time axis that ends at 0.1 ns.
TEST(ZqxraysHistogramsTest, HistogramsBlockSetsTheAxes) {
  ZqxraysRun run;
  // The time axis sets no lower edge, so this also covers a block that gives some settings and
  // leaves the others to the defaults.
  run.Write("config.json", CerenkovConfig({{"energy", {{"bins", 3}, {"min", 2.0}, {"max", 3.5}}},
                                           {"time", {{"max", 0.1}, {"bins", 4}}}})
                               .dump());
  ASSERT_EQ(run.Run("run config.json --output out"), 0) << run.Stderr();
  const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  const json& cerenkov = summary["processes"][0];
  const long long photons = cerenkov.at("photons_total");
  ASSERT_GT(photons, 0);
  std::string header;
  const auto energy = ReadCsv(run.Dir() / "out" / "Cerenkov_energy.csv", header);
  EXPECT_EQ(header, "energy_low_eV,energy_high_eV,count");
  // The size is asserted before the rows are indexed. Row i runs from 2 + 0.5 i to 2.5 + 0.5 i eV,
  // so row 1 covers 2.5 to 3 eV.
  ASSERT_EQ(energy.size(), 3u);
  for (std::size_t i = 0; i < energy.size(); ++i) {
    EXPECT_DOUBLE_EQ(energy[i].low, 2.0 + 0.5 * i);
    EXPECT_DOUBLE_EQ(energy[i].high, 2.5 + 0.5 * i);
    EXPECT_GT(energy[i].count, 0);
  }
  EXPECT_EQ(Total(energy), photons);
  EXPECT_EQ(cerenkov["energy_histogram"]["min_eV"], 2.0);
  EXPECT_EQ(cerenkov["energy_histogram"]["max_eV"], 3.5);
  EXPECT_EQ(cerenkov["time_histogram"]["max_ns"], 0.1);
  // The time axis ends before the first photon, so the overflow holds them all and the rows of the
  // file add up to zero.
  EXPECT_EQ(cerenkov["time_histogram"]["overflow"], photons);
  EXPECT_EQ(Total(ReadCsv(run.Dir() / "out" / "Cerenkov_time.csv", header)), 0);
  EXPECT_EQ(header, "time_low_ns,time_high_ns,count");

  // An axis that the defaults make unusable is refused before the run.
  run.Write("bad.json", CerenkovConfig({{"time", {{"log", true}}}}).dump());
  // The block sets nothing but the log flag, so the message names that field and not an edge the
  // user did not write. Status 2 and the missing folder show that it stopped before writing
  // results.
  EXPECT_EQ(run.Run("run bad.json --output bad"), 2);
  EXPECT_NE(run.Stderr().find("processes[0].histograms.time.log: "), std::string::npos)
      << run.Stderr();
  EXPECT_FALSE(fs::exists(run.Dir() / "bad"));
}

// 1e9 MeV electrons in 1 tesla (gamma 2e9, where 1 - beta is below the
// rounding of 1): the mean of E / Ec over some 16 000 photons, from 3000 log
// bins (2 % wide, so bin centres bias it by far less than its spread of 1.3 %).
TEST(ZqxraysHistogramsTest, SynchrotronSpectrumInCriticalEnergiesHasTheUniversalMean) {
  // The field lies along y and the beam along z, so the electrons cross it at right angles. They
  // start 200 mm inside the world and have 10.2 m of near vacuum ahead to radiate in.
  const json config = {
      {"materials",
       {{{"name", "Galactic"}, {"formula", "H2"}, {"density_g_cm3", 1e-25}, {"state", "gas"}}}},
      {"world", {{"material", "Galactic"}, {"size_mm", {1000, 1000, 10400}}}},
      {"magnetic_field_tesla", {0, 1, 0}},
      {"gun",
       {{"particle", "e-"},
        {"kinetic_energy_MeV", 1e9},
        {"position_mm", {0, 0, -5000}},
        {"direction", {0, 0, 1}}}},
      {"processes",
       {{{"type", "SynchrotronRadiation"}, {"histograms", {{"energy_scaled", {{"bins", 3000}}}}}}}},
      {"events", 300},
      {"seed", 11}};
  ZqxraysRun run;
  run.Write("config.json", config.dump());
  ASSERT_EQ(run.Run("run config.json --output out"), 0) << run.Stderr();
  const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  const json& scaled = summary["processes"][0]["energy_scaled_histogram"];
  EXPECT_EQ(scaled.at("underflow"), 0);
  EXPECT_EQ(scaled.at("overflow"), 0);
  std::string header;
  const auto bins = ReadCsv(run.Dir() / "out" / "SynchrotronRadiation_energy_scaled.csv", header);
  double sum = 0.0;
  double sumSquares = 0.0;
  const long long photons = Total(bins);
  for (const Bin& bin : bins) {
    // The geometric mean is the middle of a bin on a log axis: a bin from 1 to 1.02 gives 1.00995.
    const double x = std::sqrt(bin.low * bin.high);
    sum += bin.count * x;
    sumSquares += bin.count * x * x;
  }
  // Enough photons are asserted before the divisions below, which would otherwise rest on few
  // counts or on none.
  ASSERT_GT(photons, 10000);
  const double mean = sum / photons;
  // The standard error of the mean, from the variance of E / Ec in the same histogram: the root of
  // (mean square - squared mean) / N.
  const double error = std::sqrt((sumSquares / photons - mean * mean) / photons);
  const double theory = 8.0 / (15.0 * std::sqrt(3.0));
  EXPECT_NEAR(mean, theory, 4.0 * error) << photons << " photons";
  // The check above widens with the measured error, so a very broad spectrum could pass it. This
  // one bounds the error itself, to 0.02 * 0.308 = 0.006.
  EXPECT_LT(error, 0.02 * theory);
}

} // namespace
