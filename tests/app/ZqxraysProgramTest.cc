// The zqxrays program as a user meets it: a bad configuration names the field
// and the allowed values, exits with status 2 and leaves nothing behind; a good
// one writes summaries that parse, agree with the Cerenkov relation and are
// reproduced byte for byte by the same seed.
#include "support/ProgramConfigs.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A real water index (2 to 3.5 eV) and a short water layer: a few hundred
// photons per event keep the runs fast.
const std::vector<double> kEnergiesEV = {2.0, 2.5, 3.0, 3.5};
// Paired with kEnergiesEV entry by entry. The indices rise with the energy, and the Cerenkov test
// relies on it: it takes front() as the lowest index and back() as the highest.
const std::vector<double> kIndices = {1.3330, 1.3370, 1.3422, 1.3492};
// Also the path length in the expected photon yield, as the muon crosses the layer at a right
// angle.
constexpr double kLayerMm = 10.0;

// The valid configuration that the tests copy and change. The layer has no name of its own; tests
// that need one refer to it as "layer0". The muon starts at z = -50 mm, inside a world that ends
// at -100 mm, and flies along +z through the water.
json BaseConfig() {
  return {{"materials",
           {{{"nist", "Water, Liquid"},
             {"properties", {{"RINDEX", {{"energies_eV", kEnergiesEV}, {"values", kIndices}}}}}},
            {{"nist", "Air, Dry (near sea level)"}}}},
          {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {200, 200, 200}}}},
          {"layers", {{{"material", "Water, Liquid"}, {"thickness_mm", kLayerMm}}}},
          {"gun",
           {{"particle", "mu-"},
            {"kinetic_energy_MeV", 10000},
            {"position_mm", {0, 0, -50}},
            {"direction", {0, 0, 1}}}},
          {"processes", {{{"type", "Cerenkov"}, {"max_photons_per_step", 300}}}},
          {"events", 4},
          {"seed", 7}};
}

// Quotes a path for the shell. Within single quotes just the single quote itself is special: it
// closes the string, adds an escaped quote and opens the string again, so a'b becomes 'a'\''b'.
// Spaces and dollar signs pass unchanged.
std::string Quote(const fs::path& path) {
  std::string quoted = "'";
  for (const char c : path.string()) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// Reads in binary mode, so that comparisons of files are byte for byte. A file that cannot be
// opened gives an empty string and no error, so a test that needs the file finds out from its
// content.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ZqxraysProgramTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->name());
    for (char& c : name) {
      // The cast matters: std::isalnum is undefined for the negative values that a plain char can
      // have.
      c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    // The test name and the process id keep tests that run at the same time out of each other's
    // folders.
    fDir = fs::temp_directory_path() / ("zqxrays-test-" + name + "-" + std::to_string(getpid()));
    // A process that was killed may have left a folder of the same name; its files would upset the
    // checks that nothing was written.
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  // googletest calls this after a failed ASSERT too, so a failing test leaves no folder behind.
  void TearDown() override { fs::remove_all(fDir); }

  // Runs `zqxrays run` in the scratch folder on a config text; returns the
  // exit status and keeps standard error.
  int Run(const std::string& configText, const std::string& output, const std::string& extra = "") {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the program opens it. The extra options are put into the command as they are: one string can
    // hold several options, and a caller must quote a path in it.
    std::ofstream(fDir / "config.json") << configText;
    // Physics tables are kept in the scratch folder, not in the user's cache.
    const std::string command = "cd " + Quote(fDir) + " && XDG_CACHE_HOME=" + Quote(fDir) + " " +
                                Quote(ZQXRAYS_BINARY) + " run config.json --output " +
                                Quote(fDir / output) + " " + extra + " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    // Holds the messages of the latest run only, so a test must look at them before its next call.
    fStderr = ReadFile(fDir / "stderr.txt");
    fs::remove(fDir / "stdout.txt");
    fs::remove(fDir / "stderr.txt");
    // std::system returns a wait status, not the exit code. A program ended by a signal gives -1,
    // so a crash is not taken for the status 2 of a refused configuration.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The files of a result but run.json, which differs from run to run, and
  // log.txt.
  std::map<std::string, std::string> Files(const std::string& output) const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(fDir / output)) {
      files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    EXPECT_EQ(files.erase("run.json"), 1u);
    EXPECT_EQ(files.erase("log.txt"), 1u);
    return files;
  }

  // The scratch folder of the running test, made in SetUp and removed in TearDown.
  fs::path fDir;
  std::string fStderr;
};

// One mistake made in a copy of BaseConfig() and the two pieces of text that the error message
// must contain.
struct BadConfig {
  const char* what;
  std::function<void(json&)> change;
  const char* field;   // the path that the message must name
  const char* allowed; // and a part of what it allows
};

TEST_F(ZqxraysProgramTest, BadFieldsExitWithTwoNamingFieldAndAllowedValuesWritingNothing) {
  const std::vector<BadConfig> cases = {
      {"misspelt process", [](json& c) { c["processes"][0]["type"] = "Cerenkof"; },
       "processes[0].type", "allowed: Cerenkov"},
      {"misspelt setting", [](json& c) { c["processes"][0]["max_photon_per_step"] = 10; },
       "processes[0].max_photon_per_step", "allowed: type, name, verbose, max_photons_per_step"},
      {"setting of the wrong kind", [](json& c) { c["processes"][0]["stack_photons_first"] = 1; },
       "processes[0].stack_photons_first", "true or false"},
      {"unknown particle", [](json& c) { c["gun"]["particle"] = "muon"; }, "gun.particle",
       "allowed: gamma, opticalphoton, e-"},
      {"unknown state", [](json& c) { c["materials"][0]["state"] = "plasma"; },
       "materials[0].state", "allowed: gas, liquid, solid"},
      {"unknown layer material", [](json& c) { c["layers"][0]["material"] = "Watr"; },
       "layers[0].material", "allowed: \"Water, Liquid\", \"Air"},
      {"misspelt property",
       [](json& c) {
         c["materials"][0]["properties"]["RINDX"] = c["materials"][0]["properties"]["RINDEX"];
       },
       "materials[0].properties.RINDX", "allowed: ABSLENGTH, ALPHASCINTILLATIONYIELD"},
      {"energies not increasing",
       [](json& c) { c["materials"][0]["properties"]["RINDEX"]["energies_eV"][1] = 1.5; },
       "materials[0].properties.RINDEX.energies_eV[1]", "strictly increasing"},
      {"values of another length",
       [](json& c) { c["materials"][0]["properties"]["RINDEX"]["values"].erase(0); },
       "materials[0].properties.RINDEX.values", "as many entries as energies_eV"},
      {"unknown NIST material",
       [](json& c) {
         c["materials"].push_back({{"nist", "Unobtainium"}});
       },
       "materials[2].nist", "NIST list"},
      {"layers longer than the world", [](json& c) { c["layers"][0]["thickness_mm"] = 500; },
       "layers", "outside the world"},
      {"gun outside the world",
       [](json& c) {
         c["gun"]["position_mm"] = {0, 0, -150};
       },
       "gun.position_mm", "inside the world"},
      {"zero direction",
       [](json& c) {
         c["gun"]["direction"] = {0, 0, 0};
       },
       "gun.direction", "zero vector"},
      {"misspelt top-level key", [](json& c) { c["event"] = 3; }, "event",
       "allowed: materials, world, layers, gun, processes, magnetic_field_tesla, events, seed"},
      {"field not a vector",
       [](json& c) {
         c["magnetic_field_tesla"] = {0, 1};
       },
       "magnetic_field_tesla", "array of 3 numbers"},
      {"names clashing in file names",
       [](json& c) {
         c["processes"][0]["name"] = "C/1";
         c["processes"].push_back({{"type", "Cerenkov"}, {"name", "C_1"}});
       },
       "processes[1].name", "letters, digits"},
      {"read-out flag not a boolean", [](json& c) { c["layers"][0]["sensitive"] = "yes"; },
       "layers[0].sensitive", "true or false"},
      {"photodetector without efficiency",
       [](json& c) {
         c["layers"][0]["photodetector"] = true;
         c["transport"] = {{"optical", true}};
       },
       "layers[0].photodetector", "no EFFICIENCY property"},
      {"photodetector without optical transport",
       [](json& c) {
         c["materials"][0]["properties"]["EFFICIENCY"] = {{"energies_eV", {2.0}},
                                                          {"values", {0.2}}};
         c["layers"][0]["photodetector"] = true;
       },
       "transport.optical", "must be true with a photodetector layer (layers[0])"},
      {"efficiency above 1",
       [](json& c) {
         c["materials"][0]["properties"]["EFFICIENCY"] = {{"energies_eV", {2.0}},
                                                          {"values", {1.2}}};
       },
       "materials[0].properties.EFFICIENCY.values[0]", "from 0 to 1"},
      {"unknown scattering treatment",
       [](json& c) {
         c["transport"] = {{"compton", "kept"}};
       },
       "transport.compton", "followed, removed, off"},
      {"misspelt transport key",
       [](json& c) {
         c["transport"] = {{"xray", true}};
       },
       "transport.xray", "allowed: xrays, compton, rayleigh, fluorescence, optical"},
  };
  for (const BadConfig& bad : cases) {
    SCOPED_TRACE(bad.what);
    json config = BaseConfig();
    bad.change(config);
    EXPECT_EQ(Run(config.dump(), "out"), 2);
    EXPECT_NE(fStderr.find(std::string(bad.field) + ":"), std::string::npos) << fStderr;
    EXPECT_NE(fStderr.find(bad.allowed), std::string::npos) << fStderr;
    EXPECT_FALSE(fs::exists(fDir / "out"));
    EXPECT_FALSE(fs::exists(fDir / "zqxrays-output"));
  }
}

// Cerenkov light of the water layer onto a photodetector layer behind it
// (efficiency 0.25 at every energy, no bulk absorption): every photon goes
// forward into it, so a quarter of the photons made are detected. The per-event
// table has a row per event and agrees with the summary's means.
TEST_F(ZqxraysProgramTest, ReadOutLayersWriteTheEventTableAndLayerSummaries) {
  json config = BaseConfig();
  config["materials"].push_back(
      {{"name", "cathode"},
       {"element", "Cs"},
       {"state", "solid"},
       {"properties", {{"EFFICIENCY", {{"energies_eV", {1.0, 5.0}}, {"values", {0.25, 0.25}}}}}}});
  config["layers"][0]["name"] = "water";
  config["layers"][0]["sensitive"] = true;
  // Appended after the water, so it lies behind it along the beam. Its material has an EFFICIENCY
  // and the next line turns optical transport on; the cases above show that a photodetector is
  // refused without either.
  config["layers"].push_back(
      {{"name", "pmt"}, {"material", "cathode"}, {"thickness_mm", 1}, {"photodetector", true}});
  config["transport"] = {{"optical", true}};
  config["events"] = 20;
  ASSERT_EQ(Run(config.dump(), "out"), 0) << fStderr;
  const json summary = json::parse(ReadFile(fDir / "out" / "summary.json"));
  const json& layers = summary.at("layers");
  const double photons = summary["processes"][0]["photons_total"].get<double>();
  const double detected =
      layers["photodetectors"][0]["detected_per_event_mean"].get<double>() * 20.0;
  // Detection is a yes or no for each photon, so the spread of the count is the root of N p (1 -
  // p). With 6000 photons it is sqrt(6000 * 0.25 * 0.75) = 33.5, and the test allows 1500 +- 134.
  EXPECT_NEAR(detected, 0.25 * photons, 4.0 * std::sqrt(photons * 0.25 * 0.75));

  std::istringstream table(ReadFile(fDir / "out" / "events.csv"));
  std::string line;
  std::getline(table, line);
  // Fixes the order of the columns, which the loop below reads by number: 0 is the event, 1 to 3
  // are the energies in the water and 5 is the count of the photodetector.
  EXPECT_EQ(line, "event,water_ionisation_MeV,water_photons_MeV,water_deposit_MeV,"
                  "water_xtr_absorbed,pmt_detected");
  double sumDetected = 0.0;
  double sumDeposit = 0.0;
  int rows = 0;
  while (std::getline(table, line)) {
    std::vector<double> values;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
      values.push_back(std::stod(field));
    }
    // Asserted before the values are indexed; a row with a field too few or too many stops the
    // test here.
    ASSERT_EQ(values.size(), 6u) << line;
    // The events are numbered from 0 and stand in order without gaps, so the number in each row
    // equals the rows read before it.
    EXPECT_EQ(values[0], rows);
    EXPECT_DOUBLE_EQ(values[3], values[1] + values[2]);
    sumDeposit += values[3];
    sumDetected += values[5];
    ++rows;
  }
  EXPECT_EQ(rows, 20);
  // The summary gives means per event and the table gives single events, so both are brought to
  // the same scale: the detected mean was multiplied by 20 above, and the deposit is divided by 20
  // below.
  EXPECT_NEAR(sumDetected, detected, 1e-6 * detected);
  EXPECT_NEAR(sumDeposit / 20.0, layers["sensitive"][0]["deposit_per_event_mean_MeV"].get<double>(),
              1e-6 * sumDeposit);
  for (const char* file : {"layer_water_deposit.csv", "layer_pmt_detected.csv"}) {
    EXPECT_TRUE(fs::exists(fDir / "out" / file)) << file;
  }
  // Transport and straggling draw from the run's engine: the seed reproduces all.
  ASSERT_EQ(Run(config.dump(), "again"), 0) << fStderr;
  EXPECT_EQ(Files("out"), Files("again"));
}

// XTR of a foil stack absorbed in 3 cm of xenon behind it: with X-ray
// transport most of the photons (a few to 30 keV) are absorbed and counted
// there, never more than were made; without it the chamber sees ionisation
// only.
TEST_F(ZqxraysProgramTest, XtrPhotonsAreAbsorbedInTheChamberWithXrayTransport) {
  json config = ZqRegularStackConfig();
  config["materials"].push_back(
      {{"name", "xenon"}, {"element", "Xe"}, {"density_g_cm3", 0.005485}, {"state", "gas"}});
  config["world"]["size_mm"] = {200, 200, 200};
  config["layers"].push_back(
      {{"name", "chamber"}, {"material", "xenon"}, {"thickness_mm", 30}, {"sensitive", true}});
  // Just inside the world, which now ends at -100 mm, so that the gun stands in front of the
  // radiator.
  config["gun"]["position_mm"] = {0, 0, -90};
  config["events"] = 200;
  // The same configuration and seed run with and without X-ray transport into the same folder; the
  // second run replaces the first, so each pass reads its own results.
  for (const bool xrays : {true, false}) {
    SCOPED_TRACE(xrays);
    config["transport"] = {{"xrays", xrays}};
    ASSERT_EQ(Run(config.dump(), "out"), 0) << fStderr;
    const json summary = json::parse(ReadFile(fDir / "out" / "summary.json"));
    const double made = summary["processes"][0]["photons_per_event_mean"];
    const json& chamber = summary["layers"]["sensitive"][0];
    const double absorbed = chamber["xtr_absorbed_per_event_mean"];
    // Photons must be made in both passes. Without this, the zero absorption expected in the
    // second pass could simply mean that the radiator gave none.
    EXPECT_GT(made, 0.2);
    EXPECT_GT(chamber["ionisation_per_event_mean_MeV"].get<double>(), 0.0);
    if (xrays) {
      EXPECT_GT(absorbed, 0.5 * made);
      EXPECT_LE(absorbed, made);
      // At least 2 keV deposited per absorbed photon, in MeV: a mean of 0.5 absorbed photons per
      // event needs more than 0.001 MeV per event.
      EXPECT_GT(chamber["photons_per_event_mean_MeV"].get<double>(), 0.002 * absorbed);
    } else {
      // Exactly zero and not merely small, as no photon is followed into the chamber.
      EXPECT_EQ(absorbed, 0.0);
      EXPECT_EQ(chamber["photons_per_event_mean_MeV"].get<double>(), 0.0);
    }
  }
}

TEST_F(ZqxraysProgramTest, BrokenJsonAndBadOptionsExitWithTwo) {
  EXPECT_EQ(Run("{\"materials\": [", "out"), 2);
  EXPECT_NE(fStderr.find("not valid JSON"), std::string::npos) << fStderr;
  EXPECT_EQ(Run(BaseConfig().dump(), "out", "--events 0"), 2);
  EXPECT_NE(fStderr.find("--events"), std::string::npos) << fStderr;
  // Counts and seeds in decimal digits only, whatever the option parser reads.
  for (const char* option :
       {"--seed 0x10", "--seed 1e3", "--events 0b11", "--threads 0x2", "--first-event -0"}) {
    EXPECT_EQ(Run(BaseConfig().dump(), "out", option), 2) << option;
    EXPECT_NE(fStderr.find("must be a decimal integer"), std::string::npos) << option << fStderr;
  }
  EXPECT_FALSE(fs::exists(fDir / "out"));
  ASSERT_EQ(Run(BaseConfig().dump(), "out", "--seed 010"), 0) << fStderr;
  EXPECT_EQ(json::parse(ReadFile(fDir / "out/summary.json"))["provenance"]["seed"], 10);
}

TEST_F(ZqxraysProgramTest, SameSeedGivesIdenticalFilesAndAnotherSeedDiffers) {
  ASSERT_EQ(Run(BaseConfig().dump(), "a"), 0) << fStderr;
  ASSERT_EQ(Run(BaseConfig().dump(), "b"), 0) << fStderr;
  // The option overrides the seed 7 of the configuration, which is otherwise the same.
  ASSERT_EQ(Run(BaseConfig().dump(), "c", "--seed 8"), 0) << fStderr;
  const auto a = Files("a");
  EXPECT_EQ(a.size(), 5u); // summary, merge state and the energy, angle and time histograms
  EXPECT_EQ(a, Files("b"));
  EXPECT_NE(a.at("summary.json"), Files("c").at("summary.json"));
}

// The summary against Cerenkov physics: N per mm = 369.81/(eV cm) times the
// integral of 1 - 1/(beta n)^2 over the photon energy (done here on a fine
// grid of the linearly interpolated index), and every angle between
// acos(1/(beta n_min)) and acos(1/(beta n_max)).
TEST_F(ZqxraysProgramTest, SummaryHasItsKeysAndAgreesWithTheCerenkovRelation) {
  // Passed as an option, it overrides the 4 events of BaseConfig(). More events narrow the spread
  // of the mean, which falls with the root of their number.
  constexpr int kEvents = 20;
  ASSERT_EQ(Run(BaseConfig().dump(), "out", "--events " + std::to_string(kEvents)), 0) << fStderr;
  const json summary = json::parse(ReadFile(fDir / "out" / "summary.json"));
  ASSERT_EQ(summary.at("events"), kEvents);
  ASSERT_EQ(summary.at("processes").size(), 1u);
  const json& cerenkov = summary["processes"][0];
  for (const char* key :
       {"name", "events", "photons_total", "photons_per_event_mean", "photons_per_event_rms",
        "energy_min_eV", "energy_max_eV", "energy_histogram", "angle_histogram"}) {
    EXPECT_TRUE(cerenkov.contains(key)) << key;
  }
  EXPECT_EQ(cerenkov["name"], "Cerenkov");

  const double muonMass = 105.6583755; // MeV
  // Total energy over mass: 1 + 10000 / 105.658 = 95.6, which makes beta about 0.99995.
  const double gamma = 1.0 + 10000.0 / muonMass;
  const double beta = std::sqrt(1.0 - 1.0 / (gamma * gamma));
  double integral = 0.0; // eV
  const int steps = 3000;
  for (int i = 0; i < steps; ++i) {
    const double e = 2.0 + 1.5 * (i + 0.5) / steps;
    // Picks the segment of the index table, 0.5 eV wide, for the straight line below. For 2.7 eV
    // it is segment 1, and n = 1.3370 + 0.0052 * 0.2 / 0.5 = 1.33908. The limit of 2 keeps k + 1
    // within the four entries at the upper edge.
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>((e - 2.0) / 0.5), 2);
    const double n = kIndices[k] + (kIndices[k + 1] - kIndices[k]) * (e - kEnergiesEV[k]) / 0.5;
    integral += (1.0 - 1.0 / (beta * beta * n * n)) * 1.5 / steps;
  }
  // Divided by 10 to go from photons per cm to photons per mm. The integral is about 0.665 eV, so
  // some 246 photons are expected per event.
  const double expected = 369.81 / 10.0 * integral * kLayerMm; // photons per event
  const double mean = cerenkov["photons_per_event_mean"];
  // The count of one event has a Poisson spread of sqrt(246) = 15.7, and the mean of 20 events one
  // of 3.5. The check allows five times that and 1 % more, about 20 photons.
  const double sigma = std::sqrt(expected / kEvents);
  EXPECT_NEAR(mean, expected, 5.0 * sigma + 0.01 * expected);
  // Poisson spread per event.
  EXPECT_NEAR(cerenkov["photons_per_event_rms"].get<double>(), std::sqrt(expected),
              0.4 * std::sqrt(expected));

  const long long total = cerenkov["photons_total"];
  // Two entries of the summary that must describe the same photons: the mean times the number of
  // events gives back the total.
  EXPECT_NEAR(mean * kEvents, static_cast<double>(total), 1e-6);
  struct Check {
    const char* file;
    double low, high; // where every photon must lie
  };
  // A larger index gives a larger angle, so the first index sets the lower limit and the last the
  // upper: about 0.722 and 0.736 rad.
  const std::vector<Check> checks = {{"Cerenkov_energy.csv", 2.0, 3.5},
                                     {"Cerenkov_angle.csv",
                                      std::acos(1.0 / (beta * kIndices.front())),
                                      std::acos(1.0 / (beta * kIndices.back()))}};
  for (const Check& check : checks) {
    SCOPED_TRACE(check.file);
    std::istringstream csv(ReadFile(fDir / "out" / check.file));
    std::string line;
    std::getline(csv, line); // header
    long long counted = 0;
    while (std::getline(csv, line)) {
      double low = 0.0, high = 0.0;
      long long count = 0;
      char comma = 0;
      std::istringstream(line) >> low >> comma >> high >> comma >> count;
      // A filled bin must overlap the allowed range but may reach beyond it, since the bin edges
      // need not fall on the limits. Empty bins can lie anywhere. The factors near 1 leave room
      // for rounded edges in the file.
      if (count > 0) {
        EXPECT_LT(low, check.high * (1.0 + 1e-9));
        EXPECT_GT(high, check.low * (1.0 - 1e-9));
      }
      counted += count;
    }
    // The rows hold all photons of the summary, so none escaped the range check above by lying
    // outside the axis.
    EXPECT_EQ(counted, total);
  }
}

} // namespace

// `zqxrays xtr` tabulates one radiator without tracking: the yield of a
// regular foil stack per crossing rises with the Lorentz factor from the
// onset (a few hundred) to saturation, and a radiator that is not in the
// configuration is a configuration error that writes nothing.
TEST_F(ZqxraysProgramTest, XtrTablesOfARegularStackRiseToSaturation) {
  const json config = ZqRegularStackConfig();
  std::ofstream(fDir / "xtr.json") << config.dump();
  // Run() starts the other subcommand and deletes the captured output, so this test builds its own
  // command. The text of standard output stays in the scratch folder and is read at the end.
  const auto xtr = [&](const std::string& extra) {
    const std::string command = "cd " + Quote(fDir) + " && " + Quote(ZQXRAYS_BINARY) +
                                " xtr xtr.json --output tables " + extra +
                                " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The refused call comes first, as the check for a missing folder would mean nothing after a
  // good call had made it.
  ASSERT_EQ(xtr("--process nope"), 2);
  EXPECT_FALSE(fs::exists(fDir / "tables"));
  ASSERT_EQ(xtr(""), 0) << ReadFile(fDir / "stderr.txt");

  std::istringstream csv(ReadFile(fDir / "tables" / "xtr-yield.csv"));
  std::string line;
  std::getline(csv, line);
  EXPECT_EQ(line, "lorentz_factor,photons_per_crossing");
  std::vector<std::pair<double, double>> yields;
  while (std::getline(csv, line)) {
    const std::size_t comma = line.find(',');
    yields.emplace_back(std::stod(line.substr(0, comma)), std::stod(line.substr(comma + 1)));
  }
  ASSERT_EQ(yields.size(), 50u);
  // The first bin is that of a proton with 1e5 MeV of kinetic energy, a Lorentz factor of about
  // 107.6.
  EXPECT_NEAR(yields.front().first, 1.0 + 1e5 / ZqPhysicalConstants::kProtonMass, 1e-6);
  const double saturation = yields.back().second;
  EXPECT_GT(saturation, 0.0);
  EXPECT_LT(yields.front().second, 0.01 * saturation); // below the onset
  for (std::size_t i = 1; i < yields.size(); ++i) {
    // Neighbouring bins may fall by up to 0.1 %, which allows for small numerical ripples where
    // the curve is flat.
    EXPECT_GE(yields[i].second, yields[i - 1].second * (1.0 - 1e-3)) << "bin " << i;
  }
  // The last two bins agree within 1 %, so the table really reaches its plateau and the last yield
  // can stand for saturation.
  EXPECT_NEAR(yields[yields.size() - 2].second, saturation, 0.01 * saturation);
  EXPECT_NO_THROW(json::parse(ReadFile(fDir / "tables" / "xtr-tables.json")));

  // With --reference: the periodic-stack yield at every seventh Lorentz factor
  // beside the four regular kinds, rising like the tables and, at saturation,
  // within 30 % of the radiator's own yield.
  ASSERT_EQ(xtr("--reference"), 0) << ReadFile(fDir / "stderr.txt");
  std::istringstream reference(ReadFile(fDir / "tables" / "xtr-reference.csv"));
  std::getline(reference, line);
  EXPECT_EQ(line,
            "lorentz_factor,reference_photons_per_crossing,"
            "RegularXTRadiator_photons_per_crossing,RegularXTRmodel_photons_per_crossing,"
            "TranspRegXTRadiator_photons_per_crossing,TranspRegXTRmodel_photons_per_crossing");
  std::vector<std::vector<double>> rows;
  while (std::getline(reference, line)) {
    std::vector<double> values;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) {
      values.push_back(std::stod(field));
    }
    rows.push_back(values);
  }
  // Bins 0, 7, 14 and so on up to 49 out of 50 make 8 rows, so the last row is also the last bin
  // of the tables.
  ASSERT_EQ(rows.size(), 8u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_GT(rows[i][1], rows[i - 1][1]) << "row " << i;
  }
  // Column 1 is the reference and column 2 the RegularXTRadiator, the kind that has the radiator's
  // own yield.
  EXPECT_NEAR(rows.back()[1], rows.back()[2], 0.3 * rows.back()[1]);
  EXPECT_NE(ReadFile(fDir / "stdout.txt").find("TranspRegXTRmodel"), std::string::npos);
}

TEST_F(ZqxraysProgramTest, XtrTableBuildsShowProgressWithTheFlagOnly) {
  json config = BaseConfig();
  config["materials"].push_back({{"nist", "Polypropylene"}});
  config["gun"]["particle"] = "e-";
  config["events"] = 1;
  config["layers"][0]["material"] = "Air, Dry (near sea level)";
  config["layers"][0]["thickness_mm"] = 4.3;
  config["processes"] = {{{"type", "RegularXTRadiator"},
                          {"radiator_layer", "layer0"},
                          {"plate_material", "Polypropylene"},
                          {"gas_material", "Air, Dry (near sea level)"},
                          {"plate_thickness_mm", 0.015},
                          {"gas_thickness_mm", 0.2},
                          {"plate_count", 20}}};
  const std::string bar = "50/50 XTR table steps of RegularXTRadiator, ";
  ASSERT_EQ(Run(config.dump(), "quiet"), 0) << fStderr;
  EXPECT_EQ(fStderr.find("XTR table steps"), std::string::npos);
  ASSERT_EQ(Run(config.dump(), "shown", "--progress"), 0) << fStderr;
  EXPECT_NE(fStderr.find(bar), std::string::npos) << fStderr;
  EXPECT_NE(fStderr.find("] 1/1 events\n"), std::string::npos) << fStderr;
  for (const std::string flag : {"", "--progress"}) {
    const std::string command = "cd " + Quote(fDir) + " && " + Quote(ZQXRAYS_BINARY) +
                                " xtr config.json --output tables " + flag + " 2>stderr.txt";
    ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0);
    EXPECT_EQ(ReadFile(fDir / "stderr.txt").find(bar) != std::string::npos, !flag.empty()) << flag;
  }
}

TEST_F(ZqxraysProgramTest, XtrTablesAreKeptBetweenRunsUnlessSwitchedOff) {
  json config = BaseConfig();
  config["materials"].push_back({{"nist", "Polypropylene"}});
  config["gun"]["particle"] = "e-";
  config["events"] = 3;
  config["layers"][0]["material"] = "Air, Dry (near sea level)";
  config["layers"][0]["thickness_mm"] = 4.3;
  config["processes"] = {{{"type", "GammaXTRmodel"},
                          {"radiator_layer", "layer0"},
                          {"plate_material", "Polypropylene"},
                          {"gas_material", "Air, Dry (near sea level)"},
                          {"plate_thickness_mm", 0.015},
                          {"gas_thickness_mm", 0.2},
                          {"plate_count", 20},
                          {"alpha_plate", 20},
                          {"alpha_gas", 5},
                          {"verbose", 0}}};
  // Lists a cache folder. One that does not exist counts as empty, as directory_iterator would
  // throw on it.
  const auto cacheFiles = [](const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  };
  // The result without a cache is the measure for all runs below. Its tables are built on two
  // threads, so the comparisons also show that the number of threads leaves the results unchanged.
  ASSERT_EQ(Run(config.dump(), "off", "--no-table-cache --table-threads 2"), 0) << fStderr;
  // Run() points XDG_CACHE_HOME at the scratch folder, so the default cache would appear here.
  EXPECT_TRUE(cacheFiles(fDir / "zqxrays").empty());
  // By default the tables go to $XDG_CACHE_HOME/zqxrays and come back from there.
  ASSERT_EQ(Run(config.dump(), "built"), 0) << fStderr;
  ASSERT_EQ(Run(config.dump(), "kept"), 0) << fStderr;
  const auto files = cacheFiles(fDir / "zqxrays");
  // One file after two runs: the second run found the tables of the first under the same name and
  // added no other.
  ASSERT_EQ(files.size(), 1u);
  // rfind with position 0 looks at the start of the name alone, so this is a test of the prefix.
  EXPECT_EQ(files[0].rfind("xtr-", 0), 0u) << files[0];
  EXPECT_EQ(Files("kept"), Files("off"));
  EXPECT_EQ(Files("built"), Files("off"));
  // Another folder, and a damaged file there is rebuilt with a warning.
  ASSERT_EQ(Run(config.dump(), "elsewhere", "--table-cache " + Quote(fDir / "tables")), 0);
  ASSERT_EQ(cacheFiles(fDir / "tables").size(), 1u);
  // Replaces the whole content, under the name that the default cache used for the same tables.
  // The run after it must notice, warn and still give the right results.
  std::ofstream(fDir / "tables" / files[0], std::ios::trunc) << "damaged";
  ASSERT_EQ(Run(config.dump(), "repaired", "--table-cache " + Quote(fDir / "tables")), 0);
  EXPECT_NE(fStderr.find("XTR tables rebuilt"), std::string::npos) << fStderr;
  EXPECT_EQ(Files("repaired"), Files("off"));
  // Switching the cache off and naming a folder for it contradict each other, so the pair is
  // refused like any other bad option.
  EXPECT_EQ(Run(config.dump(), "both", "--no-table-cache --table-cache x"), 2);
}

// Every shipped example gives the same result folder, byte for byte, on one
// thread and on three (blocks of one event each, handed out as the threads
// come), with the progress bar drawn from all of them.
#include "support/ZqxraysRun.hh"

namespace {
class ShippedExampleThreadsTest : public ::testing::TestWithParam<const char*> {};
} // namespace

TEST_P(ShippedExampleThreadsTest, ThreeThreadsGiveTheFilesOfOne) {
  const char* source = ZQ_SOURCE_DIR;
  ZqxraysRun run;
  const std::string config =
      ZqShellQuote(fs::path(source) / "examples" / (std::string(GetParam()) + ".json"));
  for (const char* threads : {"1", "3"}) {
    ASSERT_EQ(run.Run("run " + config + " --events 8 --progress --output threads" + threads +
                      " --threads " + threads),
              0)
        << run.Stderr();
    EXPECT_NE(run.Stderr().find("] 8/8 events"), std::string::npos) << run.Stderr();
  }
  // All but run.json, which says how the run went (with its threads), and the
  // library's log.txt.
  auto one = ZqFolderContent(run.Dir() / "threads1");
  auto three = ZqFolderContent(run.Dir() / "threads3");
  EXPECT_EQ(json::parse(one.at("run.json")).at("threads"), 1);
  EXPECT_EQ(json::parse(three.at("run.json")).at("threads"), 3);
  for (const char* file : {"run.json", "log.txt"}) {
    one.erase(file);
    three.erase(file);
  }
  EXPECT_GE(one.size(), 4u);
  EXPECT_EQ(three, one);
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedExampleThreadsTest,
                         ::testing::Values("cerenkov-water", "scintillator-muon",
                                           "synchrotron-vacuum", "forward-xtr", "xtr-regular",
                                           "xtr-foam", "xtr-straw", "trd", "trd-foam",
                                           "cerenkov-counter"),
                         [](const auto& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             c = c == '-' ? '_' : c;
                           }
                           return name;
                         });

// The default thread counts are those of the CPUs the program may use: under
// `taskset` the CPUs of its mask, not the machine's.
TEST(ZqxraysThreadsTest, DefaultThreadsAreTheCpusOfTheAffinityMask) {
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &own)) {
      cpus.push_back(cpu);
    }
  }
  ASSERT_GE(cpus.size(), 1u);
  ZqxraysRun run;
  json config = ZqRegularStackConfig();
  config["events"] = 4;
  run.Write("config.json", config.dump());
  std::vector<std::string> masks = {std::to_string(cpus[0])};
  if (cpus.size() >= 2) {
    masks.push_back(std::to_string(cpus[0]) + "," + std::to_string(cpus[1]));
  }
  for (std::size_t i = 0; i < masks.size(); ++i) {
    SCOPED_TRACE(masks[i]);
    const std::string output = "mask" + std::to_string(i);
    ASSERT_EQ(run.Run("run config.json --no-table-cache --output " + output, "",
                      "taskset -c " + masks[i]),
              0)
        << run.Stderr();
    const json info = json::parse(ZqReadFile(run.Dir() / output / "run.json"));
    EXPECT_EQ(info.at("threads"), i + 1);
    EXPECT_EQ(info.at("table_threads"), i + 1);
  }
}
