// Published stopping powers and ranges that the loss tables are held to, by
// the test suite and by `zqxrays validate` alike: values typed from the NIST
// PSTAR (protons) and ESTAR (electrons) tables for liquid water, and the
// minimum of the muon stopping power from the PDG tables of atomic and
// nuclear properties. Stopping powers in MeV cm2/g, CSDA ranges in g/cm2.
#pragma once

enum class ZqPublishedQuantity {
  StoppingPower,          // total (protons) from the loss tables
  CollisionStoppingPower, // electrons, the collision part alone
  CsdaRange,
};

struct ZqPublishedLoss {
  const char* particle; // a standard particle name
  double kineticEnergy; // MeV
  ZqPublishedQuantity quantity;
  double value;     // MeV cm2/g or g/cm2
  double tolerance; // relative
};

// In liquid water ("Water, Liquid"). Below 10 MeV the proton stopping power
// has no shell corrections: 5 % at 1 MeV.
inline constexpr ZqPublishedLoss kZqPublishedWaterLosses[] = {
    {"proton", 1.0, ZqPublishedQuantity::StoppingPower, 260.8, 0.05},
    {"proton", 10.0, ZqPublishedQuantity::StoppingPower, 45.67, 0.02},
    {"proton", 10.0, ZqPublishedQuantity::CsdaRange, 0.1230, 0.02},
    {"proton", 100.0, ZqPublishedQuantity::StoppingPower, 7.289, 0.02},
    {"proton", 100.0, ZqPublishedQuantity::CsdaRange, 7.718, 0.02},
    {"proton", 1000.0, ZqPublishedQuantity::StoppingPower, 2.211, 0.02},
    {"e-", 1.0, ZqPublishedQuantity::CollisionStoppingPower, 1.849, 0.02},
    {"e-", 10.0, ZqPublishedQuantity::CollisionStoppingPower, 1.968, 0.02},
    {"e-", 1.0, ZqPublishedQuantity::CsdaRange, 0.4367, 0.02},
};

// The minimum of the muon stopping power (MeV cm2/g), within 2 % (PDG, Atomic
// and Nuclear Properties of Materials: "Water (liquid)", "Polystyrene",
// "Air (dry, 1 atm)", "Bismuth germanate (BGO)").
struct ZqPublishedMinimumIonisation {
  const char* material; // a NIST compound name
  double value;
};
inline constexpr ZqPublishedMinimumIonisation kZqPublishedMuonMinima[] = {
    {"Water, Liquid", 1.992},
    {"Polystyrene", 1.936},
    {"Air, Dry (near sea level)", 1.815},
    {"Bismuth Germanium oxide", 1.251},
};
inline constexpr double kZqPublishedMinimumTolerance = 0.02;
