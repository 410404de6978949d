// Fluorescence after photo-absorption, shell by shell: the share of
// absorptions that emit a line of each shell against xraylib's own line cross
// sections with Coster-Kronig transitions and the radiative cascade from the
// K shell (CS_FluorLine_Kissel_Radiative_Cascade over CS_Photo), below the K
// edge of xenon and lead, where only the L shells emit (lead at 50 keV: 29 %
// of the absorptions give an L line of 9 to 16 keV), and above it.
#include "zqxrays/host/transport/Fluorescence.hh"

#include <CLHEP/Random/MTwistEngine.h>
#include <gtest/gtest.h>
#include <xraylib.h>

#include <array>
#include <cmath>
#include <string>

namespace {

int ShellOf(int line) {
  return line >= KP5_LINE ? 0 : line >= L1P5_LINE ? 1 : line >= L2Q1_LINE ? 2 : 3;
}

} // namespace

TEST(FluorescenceTest, LineSharesPerShellAreXraylibsCascade) {
  struct Case {
    int Z;
    double keV;
  };
  for (const Case c : {Case{54, 20.0}, Case{54, 40.0}, Case{82, 50.0}, Case{82, 100.0}}) {
    SCOPED_TRACE("Z " + std::to_string(c.Z) + " at " + std::to_string(c.keV) + " keV");
    const ZqFluorescence fluorescence(c.Z);
    std::array<double, ZqFluorescence::kShells> expected{};
    for (int shell = 0; shell < ZqFluorescence::kShells; ++shell) {
      for (const ZqFluorescence::Line& line : fluorescence.GetLines(shell)) {
        expected[shell] += CS_FluorLine_Kissel_Radiative_Cascade(c.Z, line.id, c.keV, nullptr) /
                           CS_Photo(c.Z, c.keV, nullptr);
      }
    }
    CLHEP::MTwistEngine engine(17);
    const int n = 200000;
    std::array<double, ZqFluorescence::kShells> lines{};
    double meanEnergy = 0.0;
    for (int i = 0; i < n; ++i) {
      const ZqFluorescence::Emission emission = fluorescence(c.keV * 1e-3, engine);
      for (int k = 0; k < emission.count; ++k) {
        lines[ShellOf(emission.line[k])] += 1.0;
        meanEnergy += emission.energy[k] / n;
      }
    }
    for (int shell = 0; shell < ZqFluorescence::kShells; ++shell) {
      const double share = lines[shell] / n;
      EXPECT_NEAR(share, expected[shell], 5.0 * std::sqrt(expected[shell] / n) + 1e-4)
          << "shell " << shell;
    }
    if (c.keV * 1e-3 < fluorescence.GetEdge(ZqFluorescence::kK)) {
      EXPECT_EQ(lines[0], 0.0);
      EXPECT_GT(lines[1] + lines[2] + lines[3], 0.05 * n);
    }
    EXPECT_LT(meanEnergy, c.keV * 1e-3);
  }
}
