// The material "stack mixture" of a radiator layer, and the radiator kinds
// that count their photons where they are made and leave the absorption in
// the stack to the transport through it. The mixture absorbs a photon as the
// plates and gaps do; in it, with X-ray transport, such a kind lets out the
// photons of the exact periodic stack (a regular stack: gamma shapes
// 10000/1000) and of the gamma model with the absorption in its stack factor
// (a foam); a set-up that leaves the absorption out, or counts it twice, is
// warned of; the summary names the mixture.
#include "zqxrays/app/config/StackMixture.hh"

#include "support/ZqxraysRun.hh"
#include "zqxrays/app/reports/PeriodicStackYield.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/host/transport/XrayCrossSections.hh"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <CLHEP/Units/SystemOfUnits.h>

#include <cmath>
#include <string>

using json = nlohmann::json;

namespace {

constexpr double kElectronMass = 0.51099895; // MeV
const char* const kAir = "Air, Dry (near sea level)";

// 200 polyethylene foils of 15 um with 235 um air gaps filling the layer
// "foam", then 10 mm of lead that photo-absorbs every photon leaving it:
// its absorbed XTR photons are those the stack lets out. Only photo-absorption
// is transported, as the references hold only that.
json Stack(const std::string& kind, double alphaPlate, double alphaGas, double gamma,
           const std::string& material = "stack mixture", bool xrays = true) {
  json radiator = {
      {"type", kind},         {"radiator_layer", "foam"},    {"plate_material", "Polyethylene"},
      {"gas_material", kAir}, {"plate_thickness_mm", 0.015}, {"gas_thickness_mm", 0.235},
      {"plate_count", 200}};
  if (kind.rfind("Gamma", 0) == 0) {
    radiator["alpha_plate"] = alphaPlate;
    radiator["alpha_gas"] = alphaGas;
  }
  return {
      {"materials",
       {{{"nist", "Polyethylene"}},
        {{"nist", kAir}},
        {{"name", "Lead"}, {"element", "Pb"}, {"state", "solid"}}}},
      {"world", {{"material", kAir}, {"size_mm", {1000, 1000, 1000}}}},
      {"layers",
       {{{"name", "foam"}, {"material", material}, {"thickness_mm", 50}},
        {{"name", "catcher"}, {"material", "Lead"}, {"thickness_mm", 10}, {"sensitive", true}}}},
      {"gun",
       {{"particle", "e-"},
        {"kinetic_energy_MeV", (gamma - 1.0) * kElectronMass},
        {"position_mm", {0, 0, -400}},
        {"direction", {0, 0, 1}}}},
      {"processes", {radiator}},
      {"transport", {{"xrays", xrays}, {"compton", "off"}, {"rayleigh", "off"}}},
      {"events", 2000}};
}

// The photons per crossing that leave the stack, and the summary.
double Leaving(const json& config, json* summary = nullptr) {
  ZqxraysRun run;
  run.Write("config.json", config.dump());
  EXPECT_EQ(run.Run("run config.json --output out --threads 2"), 0) << run.Stderr();
  const json result = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
  if (summary != nullptr) {
    *summary = result;
  }
  return result.at("layers").at("sensitive").at(0).at("xtr_absorbed_per_event_mean");
}

// A photon crossing a whole number of periods is absorbed by the mixture as by
// the plates and gaps: mu_mix (tp + tg) = mu_p tp + mu_g tg at every energy.
TEST(StackMixtureTest, AbsorbsAsThePlatesAndGaps) {
  const ZqMaterial& plate = *ZqMaterial::BuildNist("Polyethylene");
  const ZqMaterial& gas = *ZqMaterial::BuildNist(kAir);
  const ZqStackMixtureConfig config{"Polyethylene", kAir, 0.015, 0.235, "processes[0]"};
  std::string why;
  const ZqMaterial* mixture = ZqBuildStackMixture(config, plate, gas, why);
  ASSERT_NE(mixture, nullptr) << why;
  EXPECT_EQ(mixture->GetName(),
            "stack mixture of 0.015 mm Polyethylene and 0.235 mm Air, Dry (near sea level)");
  EXPECT_EQ(ZqBuildStackMixture(config, plate, gas, why), mixture); // met again
  const ZqXrayCrossSections mixed(*mixture), plates(plate), gaps(gas);
  for (const double energy : {1.5e-3, 4.0e-3, 10.0e-3, 30.0e-3}) {
    const auto photo = ZqXrayCrossSections::kPhoto;
    EXPECT_NEAR(mixed.Coefficient(photo, energy) * 0.25,
                plates.Coefficient(photo, energy) * 0.015 + gaps.Coefficient(photo, energy) * 0.235,
                1e-9 * plates.Coefficient(photo, energy) * 0.015)
        << energy << " MeV";
  }
  EXPECT_NEAR(mixture->GetDensity(), (plate.GetDensity() * 0.015 + gas.GetDensity() * 0.235) / 0.25,
              1e-12 * mixture->GetDensity());
}

// The gamma radiator with regular shapes lets out within 15 % of the exact
// periodic stack with absorption (the reference of `zqxrays xtr --reference`)
// what it makes unabsorbed, 3.5 times as many; in air it would let out nearly
// all of them.
TEST(StackMixtureTest, RegularGammaRadiatorLetsOutTheExactStacksPhotons) {
  const ZqPeriodicStackYield exact(*ZqMaterial::BuildNist("Polyethylene"),
                                   *ZqMaterial::BuildNist(kAir), 0.015, 0.235, 200);
  for (const double gamma : {2000.0, 5000.0}) {
    SCOPED_TRACE(gamma);
    json summary;
    const double leaving = Leaving(Stack("GammaXTRadiator", 10000, 1000, gamma), &summary);
    const double reference = exact.Photons(gamma, 1.0e-3, 0.1);
    EXPECT_NEAR(leaving / reference, 1.0, 0.15) << leaving << " against " << reference;
    EXPECT_GT(summary.at("processes").at(0).at("photons_per_event_mean").get<double>(),
              2.5 * reference);
  }
}

// The foam's gamma radiator in its stack mixture lets out within 25 % of the
// gamma model, whose stack factor holds the absorption.
TEST(StackMixtureTest, FoamGammaRadiatorLetsOutTheGammaModelsPhotons) {
  const double gamma = 5102.0;
  const double radiator = Leaving(Stack("GammaXTRadiator", 10, 5, gamma));
  const double model = Leaving(Stack("GammaXTRmodel", 10, 5, gamma, kAir, true));
  EXPECT_NEAR(radiator / model, 1.0, 0.25) << radiator << " against " << model;
}

// The summary names the mixture; a set-up that leaves the absorption to
// nothing, or counts it twice, is warned of at set-up.
TEST(StackMixtureTest, SummaryNamesTheMixtureAndSetUpsThatMissTheAbsorptionAreWarned) {
  struct Case {
    json config;
    const char* warning; // "" for none
  };
  const Case cases[] = {
      {Stack("GammaXTRadiator", 10, 5, 5102), ""},
      {Stack("TranspRegXTRadiator", 0, 0, 5102, kAir), "TranspRegXTRadiator counts its photons"},
      {Stack("GammaXTRadiator", 10, 5, 5102, kAir),
       "processes[0]: GammaXTRadiator counts its photons where they are made and leaves their "
       "absorption in the stack to the transport through its layer, but the material of "
       "layers[0] is \"Air"},
      {Stack("GammaXTRadiator", 10, 5, 5102, "stack mixture", false), "transport.xrays is off"},
      {Stack("RegularXTRadiator", 0, 0, 5102), "absorbs its photons a second time"},
      {Stack("RegularXTRadiator", 0, 0, 5102, kAir), ""},
      {Stack("GammaXTRmodel", 10, 5, 5102), ""}};
  for (const Case& c : cases) {
    json config = c.config;
    config["events"] = 1;
    SCOPED_TRACE(config["processes"][0]["type"].get<std::string>() + " in " +
                 config["layers"][0]["material"].get<std::string>());
    ZqxraysRun run;
    run.Write("config.json", config.dump());
    ASSERT_EQ(run.Run("run config.json --output out"), 0) << run.Stderr();
    const std::string warnings = run.Stderr();
    if (*c.warning == '\0') {
      // The lead catcher's shower is warned of in every case.
      EXPECT_EQ(warnings.find("warning: processes"), std::string::npos) << warnings;
    } else {
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
    }
    const json summary = json::parse(ZqReadFile(run.Dir() / "out" / "summary.json"));
    if (config["layers"][0]["material"] == "stack mixture") {
      const json& mixture = summary.at("stack_mixtures").at(0);
      EXPECT_EQ(mixture.at("layer"), "foam");
      EXPECT_EQ(mixture.at("material"),
                "stack mixture of 0.015 mm Polyethylene and 0.235 mm Air, Dry (near sea level)");
      // 0.015 mm of polyethylene (0.94 g/cm3) and 0.235 mm of air: 0.0575 g/cm3.
      EXPECT_NEAR(mixture.at("density_g_cm3").get<double>(), 0.05753, 1e-4);
    } else {
      EXPECT_FALSE(summary.contains("stack_mixtures"));
    }
  }
}

} // namespace
