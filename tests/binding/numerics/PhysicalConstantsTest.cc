#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/synchrotron/SynchrotronEmission.hh"

#include <CLHEP/Units/PhysicalConstants.h>
#include <CLHEP/Units/SystemOfUnits.h>
#include <gtest/gtest.h>

#include <cmath>

namespace zc = ZqPhysicalConstants;

// The header writes CLHEP's values out: each must be CLHEP's to the last bit.
TEST(PhysicalConstantsTest, EqualClhepsValues) {
  struct Case {
    const char* name;
    double ours, clhep;
  } cases[] = {
      {"pi", zc::kPi, CLHEP::pi},
      {"2 pi", zc::kTwoPi, CLHEP::twopi},
      {"c", zc::kSpeedOfLight, CLHEP::c_light},
      {"hbar c", zc::kHbarc, CLHEP::hbarc},
      {"hbar", zc::kHbar, CLHEP::hbar_Planck},
      {"alpha", zc::kFineStructure, CLHEP::fine_structure_const},
      {"m_e", zc::kElectronMass, CLHEP::electron_mass_c2},
      {"m_p", zc::kProtonMass, CLHEP::proton_mass_c2},
      {"m_n", zc::kNeutronMass, CLHEP::neutron_mass_c2},
      {"r_e", zc::kElectronRadius, CLHEP::classic_electr_radius},
      {"N_A", zc::kAvogadro, CLHEP::Avogadro},
      {"eV", zc::kElectronVolt, CLHEP::eV},
      {"keV", zc::kKeV, CLHEP::keV},
      {"tesla", zc::kTesla, CLHEP::tesla},
      {"metre", zc::kMetre, CLHEP::m},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ours, c.clhep) << c.name;
  }
}

// The values the processes' formulas are written with, and the derived
// constants they state, follow from the header's constants.
TEST(PhysicalConstantsTest, GiveTheProcessesConstants) {
  EXPECT_EQ(zc::kSpeedOfLight, 299.792458);
  EXPECT_EQ(zc::kHbarc, 1.973269631254185e-10);
  EXPECT_EQ(zc::kProtonMass, 938.272013);
  EXPECT_EQ(zc::kElectronMass, 0.51099891);
  EXPECT_EQ(2.0 * zc::kHbarc, 3.94653926250837e-10);
  EXPECT_EQ(4.0 * zc::kHbarc, 7.89307852501674e-10);
  EXPECT_EQ(2.0 * zc::kPi * zc::kHbarc, 1.2398418754199976e-9);
  EXPECT_EQ(4.0 * zc::kPi * zc::kHbarc, 2.479683750839995e-9);
  EXPECT_EQ(zc::kHbarc * zc::kHbarc, 3.8937930376300274e-20);
  EXPECT_EQ(zc::kFineStructure / zc::kPi, 0.002322819455430674);
  EXPECT_EQ(4.0 * zc::kPi * zc::kElectronRadius * zc::kHbarc * zc::kHbarc, zc::kPlasmaCof);
  EXPECT_EQ(zc::kPlasmaCof, 1.3788420335043557e-30);
  // Synchrotron radiation: sqrt(3) m_e / (2.5 alpha c) and 1.5 hbar c^2 / m_e.
  EXPECT_EQ(ZqSynchrotronEmission::kLambdaConst,
            std::sqrt(3.0) * zc::kElectronMass / (2.5 * zc::kFineStructure * zc::kSpeedOfLight));
  EXPECT_NEAR(ZqSynchrotronEmission::kEnergyConst,
              1.5 * zc::kHbar * zc::kSpeedOfLight * zc::kSpeedOfLight / zc::kElectronMass,
              1e-15 * ZqSynchrotronEmission::kEnergyConst);
  // Definitions: hbar = hbar c / c, r_e = alpha hbar c / m_e.
  EXPECT_EQ(zc::kHbar, zc::kHbarc / zc::kSpeedOfLight);
  EXPECT_EQ(zc::kElectronRadius, zc::kFineStructure * zc::kHbarc / zc::kElectronMass);
}

// Against the published CODATA 2006 values (m_n: CODATA 2002), within their
// standard uncertainties.
TEST(PhysicalConstantsTest, AgreeWithPublishedValues) {
  struct Case {
    const char* name;
    double ours, published, relative;
  } cases[] = {
      {"hbar c", zc::kHbarc, 197.3269631e-12, 2.5e-8},
      {"1 / alpha", 1.0 / zc::kFineStructure, 137.035999679, 6.8e-10},
      {"m_e", zc::kElectronMass, 0.510998910, 2.5e-8},
      {"m_p", zc::kProtonMass, 938.272013, 2.5e-8},
      {"m_n", zc::kNeutronMass, 939.565360, 8.6e-8},
      {"r_e", zc::kElectronRadius, 2.8179402894e-12, 2.1e-9},
      {"N_A", zc::kAvogadro, 6.02214179e23, 5.0e-8},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.ours, c.published, c.relative * c.published) << c.name;
  }
}
