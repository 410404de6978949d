// Cerenkov light: the mean number of photons per mm against beta, and the
// photons of one step; scintillation photons of one step for a deposit, with
// Birks saturation. Each call makes its process afresh, so that it tabulates
// the materials with the properties they have at that moment.
#include "Module.hh"

#include "zqxrays/app/config/PropertyChecks.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/binding/materials/EmSaturation.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/process/DynamicParticle.hh"
#include "zqxrays/binding/process/Track.hh"
#include "zqxrays/binding/tables/PhysicsOrderedFreeVector.hh"
#include "zqxrays/host/StepDriver.hh"
#include "zqxrays/optical/Cerenkov.hh"
#include "zqxrays/optical/Scintillation.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <pybind11/stl.h>

#include <cmath>
#include <optional>

namespace zqpy {
namespace {

// Computes Cerenkov yields and generates the photons of single steps. Both step functions follow
// one path: Step checks the shared arguments, the function checks its own and sets up a process, a
// ZqStepDriver runs it, and Photons copies the tracks into numpy arrays. The engine is reseeded
// just before the run, so a refused argument leaves the random sequence untouched. RefractiveIndex
// turns a missing or empty "RINDEX" into a ValueError; PhotonsPerMm uses the vector it returns,
// CerenkovStep only the check.
const ZqPhysicsOrderedFreeVector& RefractiveIndex(const ZqMaterial& material) {
  ZqMaterialPropertiesTable* properties = material.GetMaterialPropertiesTable();
  const ZqPhysicsOrderedFreeVector* rindex =
      properties != nullptr ? properties->GetProperty("RINDEX") : nullptr;
  if (rindex == nullptr || rindex->IsEmpty()) {
    Refuse("material", "\"" + material.GetName() + "\" has no \"RINDEX\" property");
  }
  return *rindex;
}

Doubles PhotonsPerMm(const MaterialLike& materialArgument, const Doubles& beta, double charge) {
  const Material material = MaterialArgument(materialArgument, "material");
  const ZqPhysicsOrderedFreeVector& rindex = RefractiveIndex(*material.material);
  if (!(std::abs(charge) <= ZqRunLimits::kMaxIonZ)) {
    Refuse("charge", "must be a number from -" + std::to_string(ZqRunLimits::kMaxIonZ) + " to " +
                         std::to_string(ZqRunLimits::kMaxIonZ) +
                         " (positron charges; the gun's ions go up to Z = " +
                         std::to_string(ZqRunLimits::kMaxIonZ) + ")");
  }
  const ZqCerenkov cerenkov;
  Doubles photons(beta.request().shape);
  for (py::ssize_t i = 0; i < beta.size(); ++i) {
    const double b = beta.data()[i];
    if (!(b >= 0.0 && b <= 1.0)) {
      Refuse("beta", "must lie in 0 to 1");
    }
    photons.mutable_data()[i] =
        cerenkov.GetAverageNumberOfPhotons(charge, b, material.material, &rindex);
  }
  return photons;
}

// The step of a particle in a material, checked.
struct StepArguments {
  // Borrowed, like the material pointer below: the struct owns neither.
  const ZqParticleDefinition* particle;
  double kineticEnergy; // MeV
  const ZqMaterial* material;
  CLHEP::Hep3Vector start;
  CLHEP::Hep3Vector direction;
  double length; // mm
};

StepArguments Step(const MaterialLike& material, const std::string& particle, double kineticEnergy,
                   double length, const VectorLike& start, const VectorLike& direction) {
  StepArguments step{ParticleArgument(particle),
                     kineticEnergy,
                     MaterialArgument(material, "material").material,
                     VectorArgument(start, "start_mm"),
                     VectorArgument(direction, "direction"),
                     length};
  if (!(kineticEnergy > 0.0) || !std::isfinite(kineticEnergy)) {
    Refuse("kinetic_energy_MeV", "must be a finite number greater than 0");
  }
  if (!(length >= 0.0) || !std::isfinite(length)) {
    Refuse("length_mm", "must be a finite number, 0 or more");
  }
  if (!(step.direction.mag2() > 0.0)) {
    Refuse("direction", "must not be the zero vector");
  }
  return step;
}

// The photons as arrays: energy_eV (n), direction and polarization (n, 3),
// position_mm (n, 3), time_ns (n).
py::dict Photons(const std::vector<std::unique_ptr<ZqTrack>>& tracks) {
  // No photons is an ordinary result: with n = 0 the arrays have shapes (0) and (0, 3), so callers
  // can index the columns without a special case.
  const auto n = static_cast<py::ssize_t>(tracks.size());
  Doubles energy(n), time(n);
  Doubles direction({n, py::ssize_t(3)}), polarization({n, py::ssize_t(3)}),
      position({n, py::ssize_t(3)});
  // These accessors check the number of dimensions once, here, and skip bounds checks on each
  // access, so the loops below must keep to n rows and 3 columns.
  auto d = direction.mutable_unchecked<2>();
  auto p = polarization.mutable_unchecked<2>();
  auto x = position.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < n; ++i) {
    const ZqTrack& track = *tracks[static_cast<std::size_t>(i)];
    // Energies are held in MeV, so 3e-6 becomes 3 eV. Time and position need no factor, as ns and
    // mm are the library's units.
    energy.mutable_data()[i] = track.GetKineticEnergy() / CLHEP::eV;
    time.mutable_data()[i] = track.GetGlobalTime();
    for (int k = 0; k < 3; ++k) {
      d(i, k) = track.GetMomentumDirection()[k];
      p(i, k) = track.GetDynamicParticle()->GetPolarization()[k];
      x(i, k) = track.GetPosition()[k];
    }
  }
  py::dict photons;
  photons["energy_eV"] = energy;
  photons["direction"] = direction;
  photons["polarization"] = polarization;
  photons["position_mm"] = position;
  photons["time_ns"] = time;
  return photons;
}

py::dict CerenkovStep(const MaterialLike& material, const std::string& particle,
                      double kineticEnergy, double length, const VectorLike& start,
                      const VectorLike& direction, double energyLoss, int maxPhotons,
                      const py::object& seed) {
  const StepArguments step = Step(material, particle, kineticEnergy, length, start, direction);
  RefractiveIndex(*step.material);
  if (!(energyLoss >= 0.0 && energyLoss <= kineticEnergy)) {
    Refuse("energy_loss_MeV", "must lie in 0 to kinetic_energy_MeV");
  }
  if (maxPhotons < 0) {
    Refuse("max_photons_per_step", "must be 0 (no limit) or more");
  }
  ZqCerenkov cerenkov;
  cerenkov.SetVerboseLevel(0);
  cerenkov.SetPhotonsPerStepLimit(maxPhotons);
  ZqStepDriver driver(step.particle, step.kineticEnergy, step.material, step.start, step.direction,
                      step.length);
  driver.SetEnergyLoss(energyLoss);
  Seed(seed);
  return Photons(driver.Run(cerenkov));
}

py::dict ScintillationStep(const MaterialLike& material, const std::string& particle,
                           double kineticEnergy, double length, double deposit,
                           const VectorLike& start, const VectorLike& direction,
                           const std::optional<double>& birks, double yieldFactor,
                           const std::optional<double>& fastShare, bool riseTime,
                           bool byParticleType, const std::string& yieldTable,
                           const py::object& seed) {
  const StepArguments step = Step(material, particle, kineticEnergy, length, start, direction);
  if (step.material->GetMaterialPropertiesTable() == nullptr) {
    Refuse("material", "\"" + step.material->GetName() + "\" has no scintillation properties");
  }
  if (!(deposit >= 0.0 && deposit <= kineticEnergy)) {
    Refuse("energy_deposit_MeV", "must lie in 0 to kinetic_energy_MeV");
  }
  if (!(yieldFactor >= 0.0) || !std::isfinite(yieldFactor)) {
    Refuse("yield_factor", "must be a finite number, 0 or more");
  }
  if (fastShare && !(*fastShare >= 0.0 && *fastShare <= 1.0)) {
    Refuse("fast_yield_share", "must be a number from 0 to 1");
  }
  if (birks && !(*birks >= 0.0 && std::isfinite(*birks))) {
    Refuse("birks_mm_MeV", "must be a finite number, 0 or more");
  }
  if (birks && byParticleType) {
    Refuse("birks_mm_MeV", "not with by_particle_type, whose yields already hold the saturation");
  }
  if (yieldTable != "deposit" && yieldTable != "stopping") {
    Refuse("yield_table", "must be \"deposit\" or \"stopping\"");
  }
  ZqEmSaturation saturation;
  ZqScintillation scintillation;
  scintillation.SetVerboseLevel(0);
  scintillation.SetYieldFactor(yieldFactor);
  scintillation.SetFastYieldShare(ZqFastYieldShareSetting(fastShare));
  scintillation.SetUseRiseTime(riseTime);
  scintillation.SetScintillationByParticleType(byParticleType);
  scintillation.SetYieldTable(yieldTable == "stopping" ? ZqScintillation::YieldTable::kStopping
                                                       : ZqScintillation::YieldTable::kStepDeposit);
  if (birks) {
    saturation.SetBirksConstant(step.material, *birks);
    scintillation.SetSaturationModel(&saturation);
  }
  ZqStepDriver driver(step.particle, step.kineticEnergy, step.material, step.start, step.direction,
                      step.length);
  driver.SetEnergyLoss(deposit);
  Seed(seed);
  return Photons(driver.Run(scintillation));
}

// Appended to both step functions' help so that the description of the result is written once; it
// must match the keys and shapes that Photons produces.
constexpr const char* kPhotonsDoc = R"doc(
Returns a dict of arrays, one row per photon: "energy_eV" (n), "direction"
(n, 3, unit vectors), "polarization" (n, 3), "position_mm" (n, 3) and
"time_ns" (n, global time, the step starting at 0).)doc";

} // namespace

void BindOptical(py::module_& m) {
  m.def("cerenkov_photons_per_mm", &PhotonsPerMm, py::call_guard<LibraryLock>(),
        py::arg("material"), py::arg("beta"), py::arg("charge") = 1.0,
        R"doc(The mean number of Cerenkov photons per mm of a particle of the given charge
(units of the positron charge) at speeds beta (any array shape, 0 to 1) in a
material with a "RINDEX" property, as the Cerenkov process computes it.
material is a Material or a material name.)doc");
  m.def("cerenkov_step", &CerenkovStep, py::call_guard<LibraryLock>(), py::arg("material"),
        py::arg("particle"), py::arg("kinetic_energy_MeV"), py::arg("length_mm"),
        py::arg("start_mm") = std::vector<double>{0, 0, 0},
        py::arg("direction") = std::vector<double>{0, 0, 1}, py::arg("energy_loss_MeV") = 0.0,
        py::arg("max_photons_per_step") = 0, py::arg("seed") = py::none(),
        (std::string(
             R"doc(The Cerenkov photons of one straight step of a particle ("mu-", "e-", ...) of
a kinetic energy through a material with a "RINDEX" property: from start_mm
along direction (normalised) for length_mm, losing energy_loss_MeV on the way.
max_photons_per_step caps the mean photon count (0: no cap).)doc") +
         kPhotonsDoc)
            .c_str());
  m.def("scintillation_step", &ScintillationStep, py::call_guard<LibraryLock>(),
        py::arg("material"), py::arg("particle"), py::arg("kinetic_energy_MeV"),
        py::arg("length_mm"), py::arg("energy_deposit_MeV"),
        py::arg("start_mm") = std::vector<double>{0, 0, 0},
        py::arg("direction") = std::vector<double>{0, 0, 1}, py::arg("birks_mm_MeV") = py::none(),
        py::arg("yield_factor") = 1.0, py::arg("fast_yield_share") = py::none(),
        py::arg("use_rise_time") = false, py::arg("by_particle_type") = false,
        py::arg("yield_table") = "deposit", py::arg("seed") = py::none(),
        (std::string(R"doc(The scintillation photons of one straight step that deposits
energy_deposit_MeV in a scintillating material (its "SCINTILLATIONYIELD",
"FASTCOMPONENT", ... properties). birks_mm_MeV: the Birks constant for the
saturation of the deposit (None: no saturation). yield_factor scales the
yield; fast_yield_share is the fast component's share, 0 to 1 (None: the
material's "YIELDRATIO"); use_rise_time adds the rise times; by_particle_type takes the
yields by particle type instead of the constant yield; yield_table says what
those vectors give: "deposit", the photons of the step's deposit (read at
energy_deposit_MeV), or "stopping", the photons of a particle stopping from a
kinetic energy (the vector at kinetic_energy_MeV less the vector at
kinetic_energy_MeV - energy_deposit_MeV).)doc") +
         kPhotonsDoc)
            .c_str());
}

} // namespace zqpy
