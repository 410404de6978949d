// The zqxrays program refuses every input it cannot run soundly before
// anything runs: one table of (change to a shipped example, exit status,
// message fragment) per kind of input, run through the built binary as a user
// runs it. A fatal report that still happens during a run ends the program
// with status 3, naming process, material and key.
#include "zqxrays/app/FatalReportHandler.hh"
#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A path that cannot be opened gives an empty string, not an error. A missing stderr.txt therefore
// shows up as a fragment not found, while a missing JSON file makes json::parse throw in the
// caller.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parses the shipped file anew on each call, so a caller may edit the result without touching what
// the next case starts from.
json Example(const std::string& name) {
  return json::parse(ReadFile(fs::path(ZQ_SOURCE_DIR) / "examples" / name));
}

// Changes the first match only. The patterns are written for dump(), which prints no spaces, so
// the layout of the example file does not matter but its values do: "seed":12345 must still be
// there. If it is not, the EXPECT records a failure and the text goes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class BadInputTest : public ::testing::Test {
protected:
  // The folder name joins test name and process id, so tests running side by side in separate
  // processes never share files. The removal before creation clears what an earlier process with
  // the same id may have left behind.
  void SetUp() override {
    fDir = fs::temp_directory_path() /
           ("zqxrays-bad-input-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(getpid()));
    fs::remove_all(fDir);
    fs::create_directories(fDir);
  }
  void TearDown() override { fs::remove_all(fDir); }

  // Runs `zqxrays ARGS` in the scratch folder; keeps standard error.
  int Zqxrays(const std::string& args) {
    // The paths stand in single quotes because the shell would split them at spaces. The arguments
    // are pasted in as they are, which lets a caller write '' for an empty option. XDG_CACHE_HOME
    // points into the scratch folder, so a cache kept there starts empty and goes away with the
    // test.
    const std::string command = "cd '" + fDir.string() + "' && XDG_CACHE_HOME='" + fDir.string() +
                                "/cache' '" + ZQXRAYS_BINARY + "' " + args +
                                " >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    fStderr = ReadFile(fDir / "stderr.txt");
    fStdout = ReadFile(fDir / "stdout.txt");
    // The status of std::system is a wait status, not an exit code, and has to be decoded. An end
    // by signal gives -1, which equals none of the expected values.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int RunText(const std::string& text, const std::string& command = "run") {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the program opens the file.
    std::ofstream(fDir / "config.json") << text;
    // Only the "run" command gets --events 1, which keeps an accepted configuration short; "xtr"
    // is called without it.
    return Zqxrays(command + " config.json --output out" + (command == "run" ? " --events 1" : ""));
  }

  fs::path fDir;
  // Holds the output of the latest Zqxrays call only; the next call overwrites it, so check it
  // before running again.
  std::string fStderr;
  std::string fStdout;
};

// One row of the table. The row passes when the program exits with the given status and its
// standard error contains the fragment anywhere, so a fragment may be just the telling part of a
// longer message.
struct BadInput {
  const char* what;
  const char* example;
  // Gets its own copy of the example and returns text, not JSON, because some bad inputs cannot
  // exist in a json object: 1e400 exceeds the largest double (about 1.8e308), a key can be held
  // only once, and "1x" is no JSON at all.
  std::function<std::string(json)> change; // the configuration text
  int status;
  const char* fragment; // of standard error
  // Last and with a default, so that rows leave it out unless they need another command than
  // "run".
  const char* command = "run";
};

std::string Dump(const json& config) {
  return config.dump();
}

TEST_F(BadInputTest, EachBadInputHasItsStatusAndAMessageNamingTheField) {
  const auto scintillator = [](json& c) -> json& { return c["materials"][0]; };
  const std::vector<BadInput> cases = {
      {"number beyond a double", "cerenkov-water.json",
       [](json c) { return Replaced(Dump(c), "\"seed\":12345", "\"seed\":1e400"); }, 2,
       "seed: the number 1e400"},
      {"number beyond a double, xtr", "xtr-regular.json",
       [](json c) { return Replaced(Dump(c), "\"plate_count\":100", "\"plate_count\":-1e999"); }, 2,
       "processes[0].plate_count: the number -1e999", "xtr"},
      {"number beyond a double in an array", "cerenkov-water.json",
       [](json c) {
         return Replaced(Dump(c), "\"direction\":[0,0,1]", "\"direction\":[0,0,1e400]");
       },
       2, "gun.direction[2]: the number 1e400"},
      {"number beyond a double, no field yet", "cerenkov-water.json",
       [](json) { return std::string("[1e400]"); }, 2, "[0]: the number 1e400 at byte"},
      {"syntax error inside a field", "cerenkov-water.json",
       [](json c) { return Replaced(Dump(c), "\"events\":100", "\"events\":1x"); }, 2,
       "events: not valid JSON at byte"},
      {"gun energy beyond the bound", "cerenkov-water.json",
       [](json c) {
         c["gun"]["kinetic_energy_MeV"] = 1.1e20;
         return Dump(c);
       },
       2, "gun.kinetic_energy_MeV: must be at most 1e+20 MeV"},
      {"slow component without YIELDRATIO", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["properties"]["SLOWCOMPONENT"] =
             scintillator(c)["properties"]["FASTCOMPONENT"];
         scintillator(c)["constants"]["SLOWTIMECONSTANT"] = 10;
         scintillator(c)["constants"]["SLOWSCINTILLATIONRISETIME"] = 1;
         return Dump(c);
       },
       2, "materials[0].constants.YIELDRATIO: missing; processes[0] (Scintillation)"},
      {"fast component without SCINTILLATIONYIELD", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["constants"].erase("SCINTILLATIONYIELD");
         return Dump(c);
       },
       2, "materials[0].constants.SCINTILLATIONYIELD: missing"},
      {"rise time without its constant", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["constants"].erase("FASTSCINTILLATIONRISETIME");
         return Dump(c);
       },
       2, "materials[0].constants.FASTSCINTILLATIONRISETIME: missing"},
      {"rise time with a decay time of 0 (would never draw a time)", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["constants"]["FASTTIMECONSTANT"] = 0;
         return Dump(c);
       },
       2, "materials[0].constants.FASTTIMECONSTANT: must be greater than 0 with a rise time"},
      {"rise time 1e10 times the decay time (1e10 tries per photon)", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["constants"]["FASTTIMECONSTANT"] = 0.9e-10;
         return Dump(c);
       },
       2,
       "materials[0].constants.FASTSCINTILLATIONRISETIME: must be at most 100 times "
       "FASTTIMECONSTANT"},
      {"yields by particle type without the electron's", "scintillator-muon.json",
       [&](json c) {
         c["processes"][0]["by_particle_type"] = true;
         c["processes"][0]["birks_saturation"] = false;
         return Dump(c);
       },
       2, "materials[0].properties.ELECTRONSCINTILLATIONYIELD: missing"},
      {"yield factor whose light would carry more energy than the deposit",
       "scintillator-muon.json",
       [](json c) {
         c["processes"][0]["yield_factor"] = 1e6;
         return Dump(c);
       },
       2, "processes[0].yield_factor: SCINTILLATIONYIELD 10000 per MeV x yield_factor 1e+06"},
      {"yield of 1e19 per MeV", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["constants"]["SCINTILLATIONYIELD"] = 1e19;
         return Dump(c);
       },
       2, "materials[0].constants.SCINTILLATIONYIELD: SCINTILLATIONYIELD 1e+19"},
      {"no limit of the Cerenkov photons per step", "cerenkov-water.json",
       [](json c) {
         c["processes"][0]["max_photons_per_step"] = 0;
         return Dump(c);
       },
       2, "processes[0].max_photons_per_step: must be an integer from 1 to 1e+06"},
      {"Cerenkov photons per step beyond the ceiling", "cerenkov-water.json",
       [](json c) {
         c["processes"][0]["max_photons_per_step"] = 1000001;
         return Dump(c);
       },
       2, "processes[0].max_photons_per_step: must be an integer from 1 to 1e+06"},
      {"300-character process name", "cerenkov-water.json",
       [](json c) {
         c["processes"][0]["name"] = std::string(300, 'c');
         return Dump(c);
       },
       2, "processes[0].name: must be at most 100 characters"},
      {"a sensitive layer's name of 300 bytes (a file name beyond the file system's)",
       "cerenkov-water.json",
       [](json c) {
         c["layers"][0]["name"] = std::string(300, 'a');
         c["layers"][0]["sensitive"] = true;
         return Dump(c);
       },
       2, "layers[0].name: makes the output file name \"layer_aaa"},
      {"a photodetector's name of 190 bytes", "cerenkov-water.json",
       [](json c) {
         c["layers"][0]["name"] = std::string(190, 'a');
         c["layers"][0]["photodetector"] = true;
         c["materials"][0]["properties"]["EFFICIENCY"] = {{"energies_eV", {2.0, 3.0}},
                                                          {"values", {0.2, 0.2}}};
         c["transport"] = {{"optical", true}};
         return Dump(c);
       },
       2,
       "a_detected.csv\" of 209 bytes, beyond the 200 bytes of a file name: give a name of "
       "at most 181 bytes"},
      {"zero direction", "cerenkov-water.json",
       [](json c) {
         c["gun"]["direction"] = {0, 0, 0};
         return Dump(c);
       },
       2, "gun.direction: must not be the zero vector"},
      {"one plate in a 21.5 mm envelope", "xtr-regular.json",
       [](json c) {
         c["processes"][0]["plate_count"] = 1;
         return Dump(c);
       },
       2,
       "processes[0].plate_count: plate_count x (plate_thickness_mm + gas_thickness_mm) = 0.215 "
       "mm does not match the 21.5 mm of its radiator_layer \"radiator\" "
       "(layers[0].thickness_mm)"},
      {"1e9 plates", "xtr-regular.json",
       [](json c) {
         c["processes"][0]["plate_count"] = 1000000000;
         return Dump(c);
       },
       2, "= 2.15e+08 mm does not match the 21.5 mm"},
      {"negative yield factor", "scintillator-muon.json",
       [](json c) {
         c["processes"][0]["yield_factor"] = -1;
         return Dump(c);
       },
       2, "processes[0].yield_factor: must be a number of at least 0"},
      {"key given twice", "cerenkov-water.json",
       [](json c) {
         return Replaced(Dump(c), "\"thickness_mm\":1000", "\"thickness_mm\":1,\"thickness_mm\":2");
       },
       2, "layers[0].thickness_mm: given twice in one object"},
      {"field whose square overflows", "cerenkov-water.json",
       [](json c) {
         c["magnetic_field_tesla"] = {1e200, 0, 0};
         return Dump(c);
       },
       2, "magnetic_field_tesla[0]: must be a finite number from -1e+154 to 1e+154"},
      {"one-point RINDEX", "cerenkov-water.json",
       [](json c) {
         c["materials"][0]["properties"]["RINDEX"] = {{"energies_eV", {2.0}}, {"values", {1.33}}};
         return Dump(c);
       },
       2, "materials[0].properties.RINDEX.values: RINDEX needs 2 points at least"},
      {"unknown NIST name", "cerenkov-water.json",
       [](json c) {
         c["materials"].push_back({{"nist", "Watr, Liquid"}});
         return Dump(c);
       },
       2,
       "materials[2].nist: \"Watr, Liquid\" is not a compound of xraylib's NIST list; closest: "
       "\"Water, Liquid\""},
      // The NIST name is the cause, not the layers that name the material as meant.
      {"NIST name misspelt where layers name the compound", "cerenkov-water.json",
       [](json c) {
         c["materials"][0]["nist"] = "Watr";
         return Dump(c);
       },
       2,
       "materials[0].nist: \"Watr\" is not a compound of xraylib's NIST list; closest: "
       "\"Water, Liquid\""},
      {"NIST name shortened to a word", "cerenkov-water.json",
       [](json c) {
         c["materials"][1]["nist"] = "Air";
         return Dump(c);
       },
       2,
       "materials[1].nist: \"Air\" is not a compound of xraylib's NIST list; closest: "
       "\"Air, Dry (near sea level)\""},
      {"material name of a typo", "cerenkov-water.json",
       [](json c) {
         c["layers"][0]["material"] = "Water";
         return Dump(c);
       },
       2,
       "layers[0].material: unknown material \"Water\"; allowed: \"Water, Liquid\", "
       "\"Air, Dry (near sea level)\""},
      {"photon energy of 1e300 eV", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["properties"]["FASTCOMPONENT"]["energies_eV"].back() = 1e300;
         return Dump(c);
       },
       2, "materials[0].properties.FASTCOMPONENT.energies_eV[14]: must be a finite number"},
      {"photon energy of 2 GeV", "scintillator-muon.json",
       [&](json c) {
         scintillator(c)["properties"]["FASTCOMPONENT"]["energies_eV"].back() = 2e9;
         return Dump(c);
       },
       2, "materials[0].properties.FASTCOMPONENT.energies_eV[14]: must be from 0.1 to 100 eV"},
      {"an index over wavelengths in nm", "cerenkov-water.json",
       [](json c) {
         c["materials"][0]["properties"]["RINDEX"] = {{"energies_eV", {354.0, 420.0, 620.0}},
                                                      {"values", {1.33, 1.34, 1.35}}};
         return Dump(c);
       },
       2,
       "materials[0].properties.RINDEX.energies_eV[0]: must be from 0.1 to 100 eV, not 354 eV: "
       "an optical photon carries 1.2-12 eV (1000-100 nm); were wavelengths in nm given?"},
      {"a fast share beyond 1", "scintillator-muon.json",
       [](json c) {
         c["processes"][0]["fast_yield_share"] = 1.5;
         return Dump(c);
       },
       2, "processes[0].fast_yield_share: must be a number from 0 to 1"},
      {"stack mixture without a stack radiator", "xtr-straw.json",
       [](json c) {
         c["layers"][0]["material"] = "stack mixture";
         return Dump(c);
       },
       2,
       "layers[0].material: \"stack mixture\" is the material of an XTR stack radiator's layer, "
       "mixed from its plates and gaps, but no process with plate_count has \"straw\" as its "
       "radiator_layer"},
      {"a material named stack mixture", "xtr-regular.json",
       [](json c) {
         c["materials"].push_back({{"name", "stack mixture"},
                                   {"formula", "C2H4"},
                                   {"density_g_cm3", 0.1},
                                   {"state", "solid"}});
         return Dump(c);
       },
       2, "materials[2].name: \"stack mixture\" is the material a stack radiator's layer takes"},
      {"no such radiator layer", "xtr-regular.json",
       [](json c) {
         c["processes"][0]["radiator_layer"] = "nope";
         return Dump(c);
       },
       2, "processes[0].radiator_layer: no layer named \"nope\"; allowed: \"radiator\""},
      {"no such gas material", "xtr-regular.json",
       [](json c) {
         c["processes"][0]["gas_material"] = "Argon";
         return Dump(c);
       },
       2,
       "processes[0].gas_material: no material named \"Argon\" in materials; allowed: "
       "\"Polypropylene\", \"Air, Dry (near sea level)\""},
      {"read-out W of 0", "trd.json",
       [](json c) {
         c["layers"][1]["readout"] = {{"w_eV", 0}, {"fano", 0.17}};
         return Dump(c);
       },
       2, "layers[1].readout.w_eV: must be greater than 0"},
      {"read-out gain below 0", "trd.json",
       [](json c) {
         c["layers"][1]["readout"] = {
             {"w_eV", 22}, {"fano", 0.17}, {"gain", -5}, {"polya_theta", 0.5}};
         return Dump(c);
       },
       2, "layers[1].readout.gain: must be greater than 0"},
      {"Polya theta of 0", "trd.json",
       [](json c) {
         c["layers"][1]["readout"] = {
             {"w_eV", 22}, {"fano", 0.17}, {"gain", 5000}, {"polya_theta", 0}};
         return Dump(c);
       },
       2, "layers[1].readout.polya_theta: must be greater than 0"},
      {"Fano factor above 1", "trd.json",
       [](json c) {
         c["layers"][1]["readout"] = {{"w_eV", 22}, {"fano", 1.2}};
         return Dump(c);
       },
       2, "layers[1].readout.fano: must be at most 1"},
      {"read-out without W in a mixture", "trd.json",
       [](json c) {
         c["layers"][1]["readout"] = {{"fano", 0.17}};
         return Dump(c);
       },
       2, "layers[1].readout.w_eV: required: the material \"Xe/CO2 85/15\" has no default"},
      {"read-out of a layer that is not sensitive", "trd.json",
       [](json c) {
         c["layers"][0]["readout"] = {{"w_eV", 22}, {"fano", 0.17}};
         return Dump(c);
       },
       2, "layers[0].readout: only for a sensitive layer"},
      {"unknown straggling", "trd.json",
       [](json c) {
         c["layers"][1]["straggling"] = "vavilov";
         return Dump(c);
       },
       2, "layers[1].straggling: must be one of: pai, landau"},
      {"key with a colon", "cerenkov-water.json",
       [](json c) {
         c["gun"]["di:rection"] = c["gun"]["direction"];
         return Dump(c);
       },
       2, "gun.\"di:rection\": unknown key; allowed: particle, ion"},
      {"not an object", "cerenkov-water.json", [](json) { return std::string("7"); }, 2,
       "the configuration: must be an object"},
      {"mirror reflectivity above 1", "rich.json",
       [](json c) {
         c["layers"][1]["surfaces"] = {
             {"back",
              {{"type", "mirror"},
               {"reflectivity", {{"energies_eV", {2.0, 4.0}}, {"values", {0.9, 1.2}}}}}}};
         return Dump(c);
       },
       2, "layers[1].surfaces.back.reflectivity.values[1]: reflectivities must be from 0 to 1"},
      {"photodetector REFLECTIVITY below 0", "rich.json",
       [](json c) {
         c["materials"][1]["properties"]["REFLECTIVITY"] = {{"energies_eV", {2.0, 4.0}},
                                                            {"values", {-0.1, 0.1}}};
         return Dump(c);
       },
       2, "materials[1].properties.REFLECTIVITY.values[0]: reflectivities must be from 0 to 1"},
      {"negative RAYLEIGH length", "rich.json",
       [](json c) {
         c["materials"][0]["properties"]["RAYLEIGH"] = {{"energies_eV", {2.0, 4.0}},
                                                        {"values", {50.0, -5.0}}};
         return Dump(c);
       },
       2, "materials[0].properties.RAYLEIGH.values[1]: scattering lengths (mm) must be greater"},
      {"negative aerogel clarity", "rich.json",
       [](json c) {
         c["materials"][0]["properties"]["RAYLEIGH"]["aerogel_clarity_um4_per_cm"] = -0.005;
         return Dump(c);
       },
       2, "materials[0].properties.RAYLEIGH.aerogel_clarity_um4_per_cm: must be greater than 0"},
      {"ground surface of negative width", "rich.json",
       [](json c) {
         c["layers"][0]["surfaces"] = {{"back", {{"type", "ground"}, {"sigma_alpha_deg", -2}}}};
         return Dump(c);
       },
       2, "layers[0].surfaces.back.sigma_alpha_deg: must be from 0 to 90 (degrees)"},
      {"surface on a face that does not exist", "rich.json",
       [](json c) {
         c["layers"][0]["surfaces"] = {{"side", {{"type", "ground"}, {"sigma_alpha_deg", 2}}}};
         return Dump(c);
       },
       2, "layers[0].surfaces.side: unknown key; allowed: front, back"},
      {"two surfaces on one boundary", "rich.json",
       [](json c) {
         c["layers"][0]["surfaces"] = {{"back", {{"type", "ground"}, {"sigma_alpha_deg", 2}}}};
         c["layers"][1]["surfaces"] = {{"front", {{"type", "ground"}, {"sigma_alpha_deg", 3}}}};
         return Dump(c);
       },
       2, "layers[1].surfaces.front: the boundary already has a surface (layers[0].surfaces.back)"},
      {"surface with straight-line transport", "rich.json",
       [](json c) {
         c["layers"][0]["surfaces"] = {{"back", {{"type", "ground"}, {"sigma_alpha_deg", 2}}}};
         c["transport"]["optical_boundaries"] = false;
         return Dump(c);
       },
       2, "layers[0].surfaces.back: acts on optical photons at boundaries"},
      {"hits without a photodetector", "cerenkov-water.json",
       [](json c) {
         c["output"] = {{"hits", {{"format", "csv"}}}};
         return Dump(c);
       },
       2, "output.hits: records the photons that photodetector layers detect: there is none"},
      {"no bound on a photon's bounces", "rich.json",
       [](json c) {
         c["transport"]["max_optical_bounces"] = 0;
         return Dump(c);
       },
       2, "transport.max_optical_bounces: must be an integer from 1 to 1000000000"},
  };
  for (const BadInput& bad : cases) {
    SCOPED_TRACE(bad.what);
    EXPECT_EQ(RunText(bad.change(Example(bad.example)), bad.command), bad.status);
    EXPECT_NE(fStderr.find(bad.fragment), std::string::npos) << fStderr;
    EXPECT_FALSE(fs::exists(fDir / "out"));
  }
}

TEST_F(BadInputTest, UnreadablePathsAndEmptyOptionsAreBadCommandLines) {
  fs::create_directories(fDir / "folder.json");
  EXPECT_EQ(Zqxrays("run folder.json"), 2);
  EXPECT_NE(fStderr.find("cannot read the configuration file \"folder.json\": it is a folder"),
            std::string::npos)
      << fStderr;
  EXPECT_EQ(Zqxrays("xtr folder.json"), 2);
  EXPECT_NE(fStderr.find("cannot read"), std::string::npos) << fStderr;
  std::ofstream(fDir / "config.json") << Example("cerenkov-water.json").dump();
  // The shell turns '' into an empty argument, so the program sees the option with an empty value
  // and not without one.
  EXPECT_EQ(Zqxrays("run config.json --output ''"), 2);
  EXPECT_NE(fStderr.find("--output: must not be empty"), std::string::npos) << fStderr;
  EXPECT_EQ(Zqxrays("xtr config.json --output ''"), 2);
  // Neither empty option may fall back to writing into a folder of this name.
  EXPECT_FALSE(fs::exists(fDir / "zqxrays-output"));
}

// A huge or tiny direction is the same direction: the run is the one of the
// unit vector, byte for byte (all but the provenance, which records the
// direction as given).
TEST_F(BadInputTest, DirectionsOfAnyFiniteScaleAreNormalised) {
  json config = Example("cerenkov-water.json");
  // Cut from 1000 mm, so that the three runs below have little water to cross.
  config["layers"][0]["thickness_mm"] = 10;
  RunText(config.dump());
  // Reads the summary of the latest run, so call it after a run and before the output folder is
  // removed.
  const auto results = [this] {
    json summary = json::parse(ReadFile(fDir / "out" / "summary.json"));
    summary.erase("provenance");
    return summary.dump();
  };
  const std::string unit = results();
  ASSERT_NE(unit.find("\"photons_total\""), std::string::npos) << fStderr;
  // Both scales break a plain normalisation: 1e200 squared overflows to infinity and 1e-200
  // squared underflows to zero. The runs can be compared exactly because the seed in the
  // configuration stays the same.
  for (const double scale : {1e200, 1e-200}) {
    SCOPED_TRACE(scale);
    // Without this a run that wrote nothing would be compared through the summary of the run
    // before, and pass.
    fs::remove_all(fDir / "out");
    config["gun"]["direction"] = {0, 0, scale};
    ASSERT_EQ(RunText(config.dump()), 0) << fStderr;
    EXPECT_EQ(results(), unit);
  }
}

// Results that will be empty are announced at set-up, each with its cause.
TEST_F(BadInputTest, SetUpWarnsOfResultsThatWillBeEmpty) {
  json cerenkov = Example("cerenkov-water.json");
  cerenkov["materials"][0].erase("properties");
  EXPECT_EQ(RunText(cerenkov.dump()), 0) << fStderr;
  EXPECT_NE(fStderr.find("warning: processes[0]: no material of the world or the layers has a "
                         "RINDEX property"),
            std::string::npos)
      << fStderr;

  json xtr = Example("xtr-regular.json");
  xtr["gun"]["kinetic_energy_MeV"] = 10; // gamma 20.6 below the tables' 107.6
  fs::remove_all(fDir / "out");
  EXPECT_EQ(RunText(xtr.dump()), 0) << fStderr;
  EXPECT_NE(fStderr.find("warning: processes[0]: the gun's Lorentz factor 20.5695 lies below "
                         "the range of the XTR tables (from 107.579)"),
            std::string::npos)
      << fStderr;
  fs::remove_all(fDir / "out");
  xtr["gun"]["kinetic_energy_MeV"] = 2000;
  EXPECT_EQ(RunText(xtr.dump()), 0) << fStderr;
  EXPECT_EQ(fStderr.find("warning"), std::string::npos) << fStderr;

  json source = Example("fe55-chamber.json");
  source.erase("transport");
  fs::remove_all(fDir / "out");
  EXPECT_EQ(RunText(source.dump()), 0) << fStderr;
  EXPECT_NE(fStderr.find("warning: transport.xrays: is off: the gun's gammas cross the set-up "
                         "untouched"),
            std::string::npos)
      << fStderr;
}

TEST_F(BadInputTest, MaterialsListsTheNistNames) {
  ASSERT_EQ(Zqxrays("materials"), 0);
  // The line breaks on both sides demand the name as a whole line, not as part of a longer one.
  EXPECT_NE(fStdout.find("\nWater, Liquid\n"), std::string::npos);
  EXPECT_NE(fStdout.find("\nAir, Dry (near sea level)\n"), std::string::npos);
}

// A constant that goes missing after the checks (here taken from the built
// material) still ends the run: status 3, with the process, the material and
// the key, and nothing printed of a result.
TEST(FatalDuringRunTest, ExitsWithThreeNamingProcessMaterialAndKey) {
  const ZqProcessFactory factory;
  ZqRunConfig config;
  const std::string path = std::string(ZQ_SOURCE_DIR) + "/examples/scintillator-muon.json";
  // The reader returns an error object on failure, so a false result means success.
  ASSERT_FALSE(ZqReadRunConfig(path, factory, config));
  ZqConfigError error;
  const auto setup = ZqRunSetup::Build(config, factory, error);
  ASSERT_TRUE(setup) << error.What();
  const std::string name = "Plastic Scintillator (Vinyltoluene based)";
  // Must follow Build, whose checks need the constant in place. The material is looked up by name,
  // not through the setup, and it stays changed for the rest of this test process.
  ZqMaterial::GetMaterial(name)->GetMaterialPropertiesTable()->RemoveConstProperty(
      "FASTTIMECONSTANT");
  // The block runs in a child process, so the exit ends the child and not the test program. The
  // handler is created before Run and lives until the block ends, so it is in place when the
  // missing constant is asked for. The expected text is a regular expression matched against
  // standard error, hence the escaped brackets.
  EXPECT_EXIT(
      {
        const ZqFatalReportHandler handler(setup.get());
        setup->Run(1, 1, nullptr);
      },
      ::testing::ExitedWithCode(ZqFatalReportHandler::kExitStatus),
      "fatal error during the run in process \"Scintillation\", material \"Plastic Scintillator "
      "\\(Vinyltoluene based\\)\": ZqMaterialPropertiesTable::GetConstProperty\\(\\) \\[mat202\\]: "
      "Constant Material Property not found: \"FASTTIMECONSTANT\"");
}

} // namespace
