// The histograms of `zqxrays run`: every shipped example and detectors of our
// own, run with the default axes, count every photon in range (no underflow,
// no overflow) and show the shape of its distribution; the
// `histograms` block sets the axes; and the synchrotron spectrum in units of
// the critical energy has the mean of the universal spectrum, 8 / (15 sqrt 3),
// even where 1 - beta has no digits left.
#include "support/CsvRows.hh"
#include "support/ProgramConfigs.hh"
#include "support/ZqxraysRun.hh"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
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

// How many bins are filled across the central 98 % of a histogram's entries:
// from the bin that holds the 1 % quantile to the one that holds the 99 %.
int CentralFilledBins(const std::vector<Bin>& bins) {
  const double total = static_cast<double>(Total(bins));
  std::size_t first = bins.size();
  std::size_t last = bins.size();
  double below = 0.0;
  for (std::size_t i = 0; i < bins.size(); ++i) {
    if (first == bins.size() && below + bins[i].count > 0.01 * total) {
      first = i;
    }
    below += bins[i].count;
    if (last == bins.size() && below >= 0.99 * total) {
      last = i;
    }
  }
  int filled = 0;
  for (std::size_t i = first; i <= last && i < bins.size(); ++i) {
    filled += bins[i].count > 0;
  }
  return filled;
}

// A RICH radiator: 50 cm of C4F10 gas, whose index rises from 1.00139 at
// 1.8 eV to 1.00162 at 6.5 eV (n - 1 = 0.25324e-6 / (73.7^-2 - lambda^-2),
// lambda in nm, a one-resonance fit of the gas's dispersion), crossed by
// pions of 10 GeV.
json RichConfig() {
  const std::vector<double> energies = {1.8, 2.5, 3.5, 4.5, 5.5, 6.5};
  const std::vector<double> indices = {1.0013915, 1.0014066, 1.0014378,
                                       1.0014815, 1.0015401, 1.0016169};
  return {{"materials",
           {{{"name", "C4F10"},
             {"formula", "C4F10"},
             {"density_g_cm3", 0.0097},
             {"state", "gas"},
             {"properties", {{"RINDEX", {{"energies_eV", energies}, {"values", indices}}}}}},
            {{"nist", "Air, Dry (near sea level)"}}}},
          {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {1000, 1000, 1200}}}},
          {"layers", {{{"name", "radiator"}, {"material", "C4F10"}, {"thickness_mm", 500}}}},
          {"gun",
           {{"particle", "pi+"},
            {"kinetic_energy_MeV", 10000},
            {"position_mm", {0, 0, -550}},
            {"direction", {0, 0, 1}}}},
          {"processes", {{{"type", "Cerenkov"}}}},
          {"events", 100}};
}

// A BGO scintillator slab of 1 cm (8200 photons per MeV around 480 nm, one
// 300 ns component) crossed by muons of 1 GeV.
json BgoConfig() {
  return {
      {"materials",
       {{{"nist", "Bismuth Germanium oxide"},
         {"properties",
          {{"FASTCOMPONENT",
            {{"energies_eV", {2.2, 2.4, 2.58, 2.8, 3.1}}, {"values", {0.1, 0.6, 1.0, 0.6, 0.1}}}}}},
         {"constants",
          {{"SCINTILLATIONYIELD", 8200}, {"RESOLUTIONSCALE", 1.0}, {"FASTTIMECONSTANT", 300}}}},
        {{"nist", "Air, Dry (near sea level)"}}}},
      {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {200, 200, 200}}}},
      {"layers", {{{"material", "Bismuth Germanium oxide"}, {"thickness_mm", 10}}}},
      {"gun",
       {{"particle", "mu-"},
        {"kinetic_energy_MeV", 1000},
        {"position_mm", {0, 0, -50}},
        {"direction", {0, 0, 1}}}},
      {"processes", {{{"type", "Scintillation"}}}},
      {"events", 10}};
}

// Every shipped example, and detectors of our own, by name.
std::vector<std::string> Setups() {
  std::vector<std::string> names = {"detector-rich-c4f10", "detector-bgo-slab"};
  for (const auto& entry : fs::directory_iterator(ZQ_EXAMPLES_DIR)) {
    if (entry.path().extension() == ".json") {
      names.push_back(entry.path().stem().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

json SetupConfig(const std::string& name) {
  if (name == "detector-rich-c4f10") {
    return RichConfig();
  }
  if (name == "detector-bgo-slab") {
    return BgoConfig();
  }
  return json::parse(ZqReadFile(fs::path(ZQ_EXAMPLES_DIR) / (name + ".json")));
}

// How many values of an event-table column are told apart across the central
// 98 % of its values: lines (the deposits of a photon source) closer than the
// 4.7 % of a bin of the layers' log axes count as one.
std::size_t CentralDistinctValues(const fs::path& table, const std::string& column) {
  const auto rows = ZqReadCsvRows(table);
  const auto at = std::find(rows.at(0).begin(), rows.at(0).end(), column);
  EXPECT_NE(at, rows.at(0).end()) << column;
  std::vector<double> values;
  for (std::size_t i = 1; i < rows.size() && at != rows.at(0).end(); ++i) {
    values.push_back(std::stod(rows[i].at(static_cast<std::size_t>(at - rows.at(0).begin()))));
  }
  std::sort(values.begin(), values.end());
  std::size_t distinct = 0;
  double previous = -1.0;
  for (std::size_t i = values.size() / 100; i < values.size() - values.size() / 100; ++i) {
    distinct += values[i] > 1.047 * previous;
    previous = std::max(values[i], 1e-12);
  }
  return distinct;
}

class DefaultAxesTest : public ::testing::TestWithParam<std::string> {};

// With its own events and the default axes, every histogram of a set-up holds
// every photon (no underflow, no overflow) and shows its distribution: 20
// filled bins at least across the central 98 % of its entries, unless the
// values there are fewer (the lines of a photon source's deposits). Histograms
// of counts (absorbed XTR photons, detected photons) have one bin per count,
// which shows every value that occurs.
TEST_P(DefaultAxesTest, HoldEveryPhotonAndShowTheDistribution) {
  ZqxraysRun run;
  run.Write("config.json", SetupConfig(GetParam()).dump());
  ASSERT_EQ(run.Run("run config.json --output out --threads 2"), 0) << run.Stderr();
  const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  std::function<void(const json&, const std::string&)> check = [&](const json& j,
                                                                   const std::string& path) {
    if (j.is_object() && j.contains("file") && j.contains("underflow")) {
      EXPECT_EQ(j.at("underflow"), 0) << path;
      EXPECT_EQ(j.at("overflow"), 0) << path;
      std::string header;
      const auto bins = ReadCsv(run.Dir() / "out" / j.at("file").get<std::string>(), header);
      const bool counts = header.find("_low_MeV") == std::string::npos && bins.size() > 1 &&
                          bins.front().low == -0.5 && bins.front().high == 0.5;
      if (!counts) {
        // A layer's energies: "layer_<layer>_deposit.csv", "layer_<layer>_charge.csv".
        const std::string file = j.at("file").get<std::string>();
        const bool charge = file.size() > 11 && file.substr(file.size() - 11) == "_charge.csv";
        const std::size_t values =
            file.rfind("layer_", 0) != 0
                ? 20
                : CentralDistinctValues(run.Dir() / "out" / "events.csv",
                                        file.substr(6, file.rfind('_') - 6) +
                                            (charge ? "_charge_keV" : "_deposit_MeV"));
        EXPECT_GE(CentralFilledBins(bins), std::min<int>(20, static_cast<int>(values)))
            << path << " (" << Total(bins) << " entries, " << values << " values)";
      }
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it->is_structured() && !(j.is_object() && it.key() == "provenance")) {
        check(*it, j.is_object() ? path + "." + it.key() : path + "[]");
      }
    }
  };
  for (const json& process : summary.at("processes")) {
    EXPECT_GT(process.at("photons_total").get<long long>(), 0) << process.at("name");
    check(process, process.at("name").get<std::string>());
  }
  if (summary.contains("layers")) {
    check(summary.at("layers"), "layers");
  }
}

INSTANTIATE_TEST_SUITE_P(Setups, DefaultAxesTest, ::testing::ValuesIn(Setups()),
                         [](const auto& info) {
                           std::string name = info.param;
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
  run.Write("config.json", CerenkovConfig({{"energy", {{"bins", 3}, {"min", 2.0}, {"max", 3.5}}},
                                           {"time", {{"min", 0.0}, {"max", 0.1}, {"bins", 4}}}})
                               .dump());
  ASSERT_EQ(run.Run("run config.json --output out"), 0) << run.Stderr();
  const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  const json& cerenkov = summary["processes"][0];
  const long long photons = cerenkov.at("photons_total");
  ASSERT_GT(photons, 0);
  std::string header;
  const auto energy = ReadCsv(run.Dir() / "out" / "Cerenkov_energy.csv", header);
  EXPECT_EQ(header, "energy_low_eV,energy_high_eV,count");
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
  EXPECT_EQ(cerenkov["time_histogram"]["overflow"], photons);
  EXPECT_EQ(Total(ReadCsv(run.Dir() / "out" / "Cerenkov_time.csv", header)), 0);
  EXPECT_EQ(header, "time_low_ns,time_high_ns,count");

  // An axis that the defaults make unusable is refused before the run: the
  // default time axis starts as the muon enters the water, at 0.15 ns.
  run.Write("bad.json", CerenkovConfig({{"time", {{"max", 0.1}}}}).dump());
  EXPECT_EQ(run.Run("run bad.json --output bad"), 2);
  EXPECT_NE(run.Stderr().find("processes[0].histograms.time.max: min (0.15) must be below max"),
            std::string::npos)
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
