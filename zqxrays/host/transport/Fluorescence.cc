#include "zqxrays/host/transport/Fluorescence.hh"

#include <CLHEP/Random/RandomEngine.h>
#include <xraylib.h>

namespace {

constexpr double kKeV = 1.0e-3; // MeV
// xraylib's line macros of each shell: K lines -1 to -29, L1 -30 to -58, L2
// -59 to -85, L3 -86 to -113.
constexpr int kFirstLine[ZqFluorescence::kShells] = {KL1_LINE, L1L2_LINE, L2L3_LINE, L3M1_LINE};
constexpr int kLastLine[ZqFluorescence::kShells] = {KP5_LINE, L1P5_LINE, L2Q1_LINE, L3Q1_LINE};
constexpr int kShellMacro[ZqFluorescence::kShells] = {K_SHELL, L1_SHELL, L2_SHELL, L3_SHELL};

// The L subshell a line leaves its vacancy in, for the lines that end in one.
int NextShell(int line) {
  switch (line) {
  case KL1_LINE:
    return ZqFluorescence::kL1;
  case KL2_LINE:
  case L1L2_LINE:
    return ZqFluorescence::kL2;
  case KL3_LINE:
  case L1L3_LINE:
  case L2L3_LINE:
    return ZqFluorescence::kL3;
  default:
    return ZqFluorescence::kNone;
  }
}

} // namespace

double ZqFluorescence::Emission::Total() const {
  double total = 0.0;
  for (int i = 0; i < count; ++i) {
    total += energy[i];
  }
  return total;
}

ZqFluorescence::ZqFluorescence(int Z) : fZ(Z) {
  for (int shell = 0; shell < kShells; ++shell) {
    fEdge[shell] = EdgeEnergy(Z, kShellMacro[shell], nullptr) * kKeV;
    fYield[shell] = FluorYield(Z, kShellMacro[shell], nullptr);
    for (int line = kFirstLine[shell]; line >= kLastLine[shell]; --line) {
      const double rate = RadRate(Z, line, nullptr);
      const double energy = LineEnergy(Z, line, nullptr) * kKeV;
      if (rate > 0.0 && energy > 0.0) {
        fLines[shell].push_back({line, energy, rate, NextShell(line)});
      }
    }
  }
  fF12 = CosKronTransProb(Z, FL12_TRANS, nullptr);
  fF13 = CosKronTransProb(Z, FL13_TRANS, nullptr);
  fF23 = CosKronTransProb(Z, FL23_TRANS, nullptr);
}

int ZqFluorescence::ChooseShell(double energy, double u) const {
  const double keV = energy / kKeV;
  const double total = CS_Photo(fZ, keV, nullptr);
  if (!(total > 0.0)) {
    return kNone;
  }
  double sum = 0.0;
  for (int shell = 0; shell < kShells; ++shell) {
    if (fEdge[shell] > 0.0 && energy > fEdge[shell]) {
      sum += CS_Photo_Partial(fZ, kShellMacro[shell], keV, nullptr);
      if (u * total < sum) {
        return shell;
      }
    }
  }
  return kNone;
}

ZqFluorescence::Emission ZqFluorescence::operator()(double energy,
                                                    CLHEP::HepRandomEngine& engine) const {
  Emission emission;
  int shell = ChooseShell(energy, engine.flat());
  while (shell != kNone && emission.count < kMaxLines) {
    const double u = engine.flat();
    double radiative = fYield[shell];
    if (u >= radiative) {
      // Coster-Kronig transitions to a higher L subshell, else Auger.
      const double f1 = shell == kL1 ? fF12 : shell == kL2 ? fF23 : 0.0;
      const double f2 = shell == kL1 ? fF13 : 0.0;
      if (u < radiative + f1) {
        shell = shell == kL1 ? kL2 : kL3;
      } else if (u < radiative + f1 + f2) {
        shell = kL3;
      } else {
        shell = kNone;
      }
      continue;
    }
    double total = 0.0;
    for (const Line& line : fLines[shell]) {
      total += line.rate;
    }
    const double pick = engine.flat() * total;
    const Line* chosen = fLines[shell].empty() ? nullptr : &fLines[shell].back();
    double sum = 0.0;
    for (const Line& line : fLines[shell]) {
      sum += line.rate;
      if (pick < sum) {
        chosen = &line;
        break;
      }
    }
    if (chosen == nullptr) {
      break;
    }
    emission.energy[emission.count] = chosen->energy;
    emission.line[emission.count] = chosen->id;
    ++emission.count;
    shell = chosen->next;
  }
  return emission;
}
