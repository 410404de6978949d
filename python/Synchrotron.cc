// Synchrotron radiation: the inverse of the universal photon-number spectrum,
// photon energies sampled for arrays of Lorentz factors and fields, and the
// spectral and angular functions of the in-matter process.
#include "Module.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/synchrotron/SynchrotronRadiation.hh"
#include "zqxrays/synchrotron/SynchrotronRadiationInMat.hh"

#include <pybind11/stl.h>

#include <cmath>

namespace zqpy {
namespace {

// Multiplies a field given in tesla to get the value handed to the library, so 2 T goes in as
// 0.002.
constexpr double kTesla = 0.001; // internal field units

// Applies f to every element of x (any shape); `check` refuses an element.
template <class F, class Check> Doubles Map(const Doubles& x, F f, Check check) {
  // The flat index below walks both buffers in step, so it works for any number of dimensions but
  // needs x to be contiguous and laid out like result. An empty x gives an empty result without
  // calling check or f.
  Doubles result(x.request().shape);
  for (py::ssize_t i = 0; i < x.size(); ++i) {
    // The check comes right before f on the same element, so a refusal at element 3 comes after f
    // has already run on elements 0 to 2.
    check(x.data()[i]);
    result.mutable_data()[i] = f(x.data()[i]);
  }
  return result;
}

void CheckFinite(double x, const char* argument) {
  if (!std::isfinite(x)) {
    Refuse(argument, "must hold finite numbers");
  }
}

// The xi the in-matter process holds for its angular density: the argument
// of its last spectral call made here.
double& StoredXi() {
  // NaN compares unequal to every number, so the first angular density asked for cannot be
  // mistaken for one whose xi is already in the process.
  static double xi = std::nan("");
  return xi;
}

// One process, made at first use, serves every caller here. The xi left in it by one call is still
// there in the next, which is what StoredXi keeps track of.
ZqSynchrotronRadiationInMat& InMatter() {
  static ZqSynchrotronRadiationInMat process;
  process.SetVerboseLevel(0);
  process.SetPrintLevel(0);
  return process;
}

Doubles InvSynFracInt(const Doubles& x) {
  return Map(x, &ZqSynchrotronRadiation::InvSynFracInt, [](double v) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too; 0 is
    // accepted and 1 is not.
    if (!(v >= 0.0 && v < 1.0)) {
      Refuse("x", "must lie in [0, 1)");
    }
  });
}

Doubles Energies(const ArrayLike& gamma, const ArrayLike& field, const py::object& seed,
                 const std::string& model) {
  if (model != "field" && model != "matter") {
    Refuse("model", "unknown model \"" + model + "\"; allowed: field, matter");
  }
  ZqSynchrotronRadiation inField;
  inField.SetVerboseLevel(0);
  // The Lorentz factors of the gun's particles (electrons up to the gun's
  // bound), the fields of a configuration.
  constexpr double kMaxLorentzFactor =
      1.0 + ZqRunLimits::kMaxGunEnergy / ZqPhysicalConstants::kElectronMass;
  const auto check = [](double g, double b) {
    if (!(g >= 1.0 && g <= kMaxLorentzFactor)) {
      Refuse("lorentz_factor", "must hold numbers from 1 to " + NumberText(kMaxLorentzFactor) +
                                   " (an electron of " + NumberText(ZqRunLimits::kMaxGunEnergy) +
                                   " MeV)");
    }
    if (!(b >= 0.0 && b <= ZqRunLimits::kMaxMagnitude)) {
      Refuse("perpendicular_field_tesla",
             "must hold numbers from 0 to " + NumberText(ZqRunLimits::kMaxMagnitude));
    }
  };
  // Checked before anything is drawn, so that a refusal leaves the engine as it was.
  constexpr const char* kNames = "lorentz_factor, perpendicular_field_tesla";
  ForEachBroadcast(gamma.value, field.value, kNames, check);
  Seed(seed);
  return Broadcast(gamma.value, field.value, kNames, [&](double g, double b) {
    return model == "field" ? inField.GetRandomEnergySR(g, b * kTesla)
                            : InMatter().GetRandomEnergySR(g, b * kTesla);
  });
}

Doubles PowerSpectrum(const Doubles& xi) {
  return Map(
      xi,
      [](double v) {
        // Kept in step with the process: AngularDensity skips its own spectral call when its xi
        // equals this value, so a call that changes one must change the other.
        StoredXi() = v;
        return InMatter().GetEnergyProbSR(v);
      },
      [](double v) { CheckFinite(v, "xi"); });
}

Doubles ProbabilityAbove(const Doubles& xi) {
  return Map(
      xi,
      [](double v) {
        // The integral probability also counts as a spectral call, so it updates the record just
        // as PowerSpectrum does.
        StoredXi() = v;
        return InMatter().GetIntProbSR(v);
      },
      [](double v) { CheckFinite(v, "xi"); });
}

Doubles AngularDensity(const ArrayLike& xi, const ArrayLike& gammaPsi) {
  return Broadcast(xi.value, gammaPsi.value, "xi, gamma_psi", [](double x, double g) {
    CheckFinite(x, "xi");
    CheckFinite(g, "gamma_psi");
    if (!(x > 0.0)) {
      Refuse("xi", "must hold numbers greater than 0");
    }
    if (x != StoredXi()) {
      StoredXi() = x;
      InMatter().GetEnergyProbSR(x); // stores xi for the angular density
    }
    return InMatter().GetAngleNumberAtGammaKsi(g);
  });
}

} // namespace

void BindSynchrotron(py::module_& m) {
  m.def("inv_syn_frac_int", &InvSynFracInt, py::call_guard<ReadingLock>(), py::arg("x"),
        R"doc(The photon energy, in units of the critical energy, below which a fraction x
(0 <= x < 1, any array shape) of synchrotron photons lie: the inverse of the
cumulative universal photon-number spectrum, from its Chebyshev fits.)doc");
  m.def("synchrotron_energies_MeV", &Energies, py::call_guard<LibraryLock>(),
        py::arg("lorentz_factor"), py::arg("perpendicular_field_tesla"),
        py::arg("seed") = py::none(), py::arg("model") = "field",
        R"doc(One sampled synchrotron photon energy (MeV) per element of lorentz_factor
and perpendicular_field_tesla (the field across the direction of motion),
broadcast against each other. model "field" samples the universal spectrum
of the process in a field (Chebyshev fits), "matter" the table of the
in-matter process.)doc");
  m.def("synchrotron_power_spectrum", &PowerSpectrum, py::call_guard<ReadingLock>(), py::arg("xi"),
        R"doc(The normalised power spectrum (9 sqrt 3 / 8 pi) xi int_xi^inf K_5/3 at
xi = E / Ecr (any array shape); its integral over xi is 1, and it is 1 for
xi <= 0.)doc");
  m.def("synchrotron_probability_above", &ProbabilityAbove, py::call_guard<ReadingLock>(),
        py::arg("xi"),
        R"doc(The probability that a synchrotron photon's E / Ecr exceeds xi: (3 / 5 pi)
int_xi^inf int_x^inf K_5/3 (1 for xi <= 0).)doc");
  m.def("synchrotron_angular_density", &AngularDensity, py::call_guard<ReadingLock>(),
        py::arg("xi"), py::arg("gamma_psi"),
        R"doc(The angular density of the energy radiated at xi = E / Ecr (> 0) at
g = gamma psi, psi the angle out of the orbit plane (broadcast against each
other): xi^2 (1 + g^2)^2 [K_2/3(eta)^2 + g^2 / (1 + g^2) K_1/3(eta)^2] with
eta = xi (1 + g^2)^(3/2) / 2, whose integral over g is (2 pi / sqrt 3) F(xi),
F(xi) = xi int_xi^inf K_5/3.)doc");
}

} // namespace zqpy
