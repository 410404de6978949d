// The fluorescence of an atom after it photo-absorbs an X-ray: the shell that
// absorbed (K, L1, L2 or L3 by xraylib's partial photo-ionisation cross
// sections; an outer shell emits nothing that is followed), then its vacancy:
// filled radiatively with the shell's fluorescence yield, by a line chosen by
// its radiative rate; an L1 or L2 vacancy may first move to a higher L
// subshell by a Coster-Kronig transition (f12, f13, f23); otherwise an Auger
// electron takes the energy (absorbed where it is). A K line that leaves its
// vacancy in an L subshell (K-L2, K-L3) goes on with that vacancy, so that a K
// absorption can emit a K and an L line (the radiative cascade; vacancies an
// Auger electron leaves are not followed). Yields, Coster-Kronig
// probabilities, rates and line energies are xraylib's.
//
// Built once per element; immutable. Draws come from the engine given.
#pragma once

#include <array>
#include <vector>

namespace CLHEP {
class HepRandomEngine;
}

class ZqFluorescence {
public:
  enum Shell { kK = 0, kL1 = 1, kL2 = 2, kL3 = 3, kShells = 4, kNone = -1 };
  static constexpr int kMaxLines = 3; // K, then L2 or L3 after a K-L line, then L3 after L2-L3

  struct Line {
    int id = 0;        // xraylib's line macro (negative, e.g. KL3_LINE)
    double energy = 0; // MeV
    double rate = 0;   // radiative rate, within the shell's lines
    int next = kNone;  // the shell the line leaves the vacancy in, when followed
  };
  struct Emission {
    int count = 0;
    std::array<double, kMaxLines> energy{}; // MeV
    std::array<int, kMaxLines> line{};      // xraylib line macros
    double Total() const;
  };

  explicit ZqFluorescence(int Z);

  // The shell whose vacancy a photo-absorption at `energy` (MeV) leaves, from
  // a uniform number u: K, L1, L2, L3 by their shares of the absorption, or
  // kNone (an outer shell).
  int ChooseShell(double energy, double u) const;
  // The lines emitted after the absorption of a photon of `energy` (MeV).
  Emission operator()(double energy, CLHEP::HepRandomEngine& engine) const;

  int GetZ() const { return fZ; }
  double GetEdge(int shell) const { return fEdge[shell]; } // MeV
  const std::vector<Line>& GetLines(int shell) const { return fLines[shell]; }

private:
  int fZ;
  std::array<double, kShells> fEdge{};  // MeV, 0 where the shell does not exist
  std::array<double, kShells> fYield{}; // fluorescence yields
  double fF12 = 0.0, fF13 = 0.0, fF23 = 0.0;
  std::array<std::vector<Line>, kShells> fLines;
};
