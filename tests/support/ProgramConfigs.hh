// Small configurations of the zqxrays program that several tests run: a
// Cerenkov water slab and a regular foil stack. A test changes what it needs
// in the returned JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

// 10 GeV muons through 10 mm of water with a four-point index table, at most
// 300 photons a step, 2 events, seed 7.
inline nlohmann::json ZqCerenkovSlabConfig() {
  return {{"materials",
           {{{"nist", "Water, Liquid"},
             {"properties",
              {{"RINDEX",
                {{"energies_eV", {2.0, 2.5, 3.0, 3.5}},
                 {"values", {1.3330, 1.3370, 1.3422, 1.3492}}}}}}},
            {{"nist", "Air, Dry (near sea level)"}}}},
          {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {200, 200, 200}}}},
          {"layers", {{{"material", "Water, Liquid"}, {"thickness_mm", 10}}}},
          {"gun",
           {{"particle", "mu-"},
            {"kinetic_energy_MeV", 10000},
            {"position_mm", {0, 0, -50}},
            {"direction", {0, 0, 1}}}},
          {"processes", {{{"type", "Cerenkov"}, {"max_photons_per_step", 300}}}},
          {"events", 2},
          {"seed", 7}};
}

// 2 GeV particles (electrons unless named) through a regular stack of 20
// polypropylene foils of 15 um with 200 um air gaps filling the 4.3 mm layer
// "radiator", in a 1 m world.
inline nlohmann::json ZqRegularStackConfig(const std::string& particle = "e-") {
  return {
      {"materials", {{{"nist", "Polypropylene"}}, {{"nist", "Air, Dry (near sea level)"}}}},
      {"world", {{"material", "Air, Dry (near sea level)"}, {"size_mm", {1000, 1000, 1000}}}},
      {"layers",
       {{{"name", "radiator"}, {"material", "Air, Dry (near sea level)"}, {"thickness_mm", 4.3}}}},
      {"gun",
       {{"particle", particle},
        {"kinetic_energy_MeV", 2000},
        {"position_mm", {0, 0, -400}},
        {"direction", {0, 0, 1}}}},
      {"processes",
       {{{"type", "RegularXTRadiator"},
         {"radiator_layer", "radiator"},
         {"plate_material", "Polypropylene"},
         {"gas_material", "Air, Dry (near sea level)"},
         {"plate_thickness_mm", 0.015},
         {"gas_thickness_mm", 0.2},
         {"plate_count", 20}}}}};
}
