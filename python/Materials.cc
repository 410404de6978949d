// Materials from xraylib's data, by NIST name, chemical formula or element,
// with their electron density, plasma energy and photo-absorption, and the
// optical properties the Cerenkov and scintillation processes read.
#include "Module.hh"

#include "zqxrays/app/config/ConfiguredMaterial.hh"
#include "zqxrays/app/config/PropertyChecks.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialPropertiesTable.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"

#include <CLHEP/Units/SystemOfUnits.h>

#include <pybind11/stl.h>

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace zqpy {
namespace {

// Gives Python its Material objects and the means to define, inspect and extend them. Nist,
// Formula and Element each fill a ZqMaterialConfig and, beside it, the JSON entry that describes
// the same material; Make builds from the first, keeps the second, and files the result in the
// Made() map, where MaterialArgument looks before it tries the NIST list. The property setters
// write to the table attached to the ZqMaterial itself, so each Python handle on that material
// sees the change. Densities and energies are multiplied by their CLHEP unit on the way in and
// divided by it on the way out.
const double kGramPerCm3 = CLHEP::g / CLHEP::cm3;

// One table serves both directions: StateArgument searches it by key and StateName by value, so a
// state added here is accepted and reported alike. The error text in StateArgument spells out the
// allowed names separately and must be kept in step.
const std::map<std::string, ZqState>& States() {
  static const std::map<std::string, ZqState> states = {
      {"solid", kStateSolid}, {"liquid", kStateLiquid}, {"gas", kStateGas}};
  return states;
}

// The returned pointer refers to a key of the static map, which is never changed after it is
// built, so it stays valid for the caller. A state that is not in the map falls through to
// "undefined".
const char* StateName(ZqState state) {
  for (const auto& [name, value] : States()) {
    if (value == state) {
      return name.c_str();
    }
  }
  return "undefined";
}

// The match is exact and case-sensitive: "gas" gives kStateGas, "Gas" is refused. Refuse does not
// return, so the iterator is dereferenced only when it points to an entry.
ZqState StateArgument(const std::string& state) {
  const auto it = States().find(state);
  if (it == States().end()) {
    Refuse("state", "unknown state \"" + state + "\"; allowed: gas, liquid, solid");
  }
  return it->second;
}

double DensityArgument(double density) {
  // The comparison is negated so that NaN, for which every comparison is false, is refused
  // together with zero and negative values; infinity needs the second test.
  if (!(density > 0.0) || !std::isfinite(density)) {
    Refuse("density_g_cm3", "must be a finite number greater than 0");
  }
  return density * kGramPerCm3;
}

// The materials made through the module, by their name.
std::map<std::string, Material>& Made() {
  // Copies of a Material share the ZqMaterial pointer, so an entry found here and the object
  // Python got earlier act on the same library material.
  static std::map<std::string, Material> made;
  return made;
}

Material Make(const ZqMaterialConfig& config, const nlohmann::json& entry) {
  // The module's names are one session's: one definition each.
  if (const auto it = Made().find(config.name);
      it != Made().end() && config.source != ZqMaterialSource::Nist && it->second.entry != entry) {
    throw py::value_error("a material named \"" + config.name +
                          "\" exists already with another definition (materials live as long "
                          "as the process)");
  }
  std::string why;
  ZqMaterial* material = nullptr;
  {
    ReportCapture reports;
    material = ZqBuildConfiguredMaterial(config, why);
    why = reports.Last(why);
  }
  if (material == nullptr) {
    throw py::value_error(why);
  }
  Material made{material, entry};
  Made()[config.source == ZqMaterialSource::Nist ? material->GetName() : config.name] = made;
  return made;
}

Material Nist(const std::string& name, const std::optional<std::string>& state) {
  ZqMaterialConfig config;
  config.source = ZqMaterialSource::Nist;
  config.name = name;
  nlohmann::json entry = {{"nist", name}};
  // The state goes into the entry only when the caller gave one, so an entry made without it
  // leaves the state to be inferred again when it is replayed.
  if (state) {
    config.state = StateArgument(*state);
    entry["state"] = *state;
  }
  return Make(config, entry);
}

Material Formula(const std::string& name, const std::string& formula, double density,
                 const std::string& state) {
  ZqMaterialConfig config;
  config.source = ZqMaterialSource::Formula;
  config.name = name;
  config.formula = formula;
  // The config takes the density in library units, but the entry below keeps the caller's number,
  // because its key says g/cm3. Storing the converted value there would scale it twice on replay.
  config.density = DensityArgument(density);
  config.state = StateArgument(state);
  return Make(config,
              {{"name", name}, {"formula", formula}, {"density_g_cm3", density}, {"state", state}});
}

Material Element(const std::string& name, const std::string& symbol, const std::string& state,
                 const std::optional<double>& density) {
  ZqMaterialConfig config;
  config.source = ZqMaterialSource::Element;
  config.name = name;
  config.formula = symbol;
  config.state = StateArgument(state);
  nlohmann::json entry = {{"name", name}, {"element", symbol}, {"state", state}};
  // Without a density both config and entry stay silent about it, so that the builder's default
  // applies now and on replay.
  if (density) {
    config.density = DensityArgument(*density);
    entry["density_g_cm3"] = *density;
  }
  return Make(config, entry);
}

// Creates the table on first use, so a material without properties has a null table until a setter
// runs. After clear_properties the pointer is null again and the next setter starts from an empty
// table.
ZqMaterialPropertiesTable& Properties(ZqMaterial& material) {
  if (material.GetMaterialPropertiesTable() == nullptr) {
    material.SetMaterialPropertiesTable(new ZqMaterialPropertiesTable());
  }
  return *material.GetMaterialPropertiesTable();
}

std::vector<double> ToVector(const Doubles& array, const std::string& argument) {
  if (array.ndim() != 1) {
    Refuse(argument, "must be a one-dimensional array");
  }
  return {array.data(), array.data() + array.size()};
}

// A property vector over the abscissa of `argument` ("energy_eV" or
// "energy_MeV"), checked as the configuration reader checks it.
void AddVector(Material& m, const std::string& key, const Doubles& energies,
               const std::string& argument, const Doubles& values) {
  std::vector<double> x = ToVector(energies, argument);
  const std::vector<double> y = ToVector(values, "values");
  const auto known = ZqPropertyVectorKeys().find(key);
  const bool photon = argument == "energy_eV";
  if (known != ZqPropertyVectorKeys().end() &&
      (std::string(known->second) == "energies_eV") != photon) {
    Refuse(key, photon ? "a yield over deposited energy: give it with set_yield_property"
                       : "a property over photon energy: give it with set_property");
  }
  if (const auto problem = ZqCheckPropertyVector(key, x, y)) {
    Refuse(problem->where.empty() ? key : key + "." + problem->where, problem->message);
  }
  for (double& energy : x) {
    energy *= photon ? CLHEP::eV : CLHEP::MeV;
  }
  ReportCapture reports;
  if (Properties(*m.material).AddProperty(key, x, y) == nullptr) {
    throw py::value_error(reports.Last("the property vector is refused"));
  }
}

} // namespace

Material MaterialArgument(const MaterialLike& argument, const std::string& name) {
  const py::object& value = argument.value;
  if (py::isinstance<Material>(value)) {
    return value.cast<Material>();
  }
  if (!py::isinstance<py::str>(value)) {
    Refuse(name, "must be a Material or a material name");
  }
  const std::string material = value.cast<std::string>();
  const auto it = Made().find(material);
  return it != Made().end() ? it->second : Nist(material, std::nullopt);
}

void BindMaterials(py::module_& m) {
  py::class_<Material>(m, "Material", R"doc(A material of the library (it lives as long as the
Python process). Made by nist_material, formula_material or element_material.)doc")
      .def_property_readonly(
          "name", [](const Material& self) { return self.material->GetName(); },
          "The material's name (the NIST list's name for a NIST compound).")
      .def_property_readonly(
          "state", [](const Material& self) { return StateName(self.material->GetState()); },
          "\"solid\", \"liquid\", \"gas\" or \"undefined\".")
      .def_property_readonly(
          "density_g_cm3",
          [](const Material& self) { return self.material->GetDensity() / kGramPerCm3; },
          "Density in g/cm3.")
      .def_property_readonly(
          "electron_density_per_mm3",
          [](const Material& self) { return self.material->GetElectronDensity(); },
          "Electrons per mm3.")
      .def_property_readonly(
          "plasma_energy_eV",
          [](const Material& self) {
            return ZqIonisationParameters(self.material).GetPlasmaEnergy() / CLHEP::eV;
          },
          "Plasma energy hbar omega_p = hbar c sqrt(4 pi n_e r_e) in eV.")
      .def_property_readonly(
          "config_entry", [](const Material& self) { return ToPython(self.entry); },
          "The entry of a configuration's \"materials\" that makes this material.")
      .def(
          "photo_absorption_per_mm",
          [](const Material& self, const Doubles& energy) {
            const ReadingLock lock;
            Doubles mu(energy.request().shape);
            const ZqSandiaTable& table = *self.material->GetSandiaTable();
            for (py::ssize_t i = 0; i < energy.size(); ++i) {
              const double e = energy.data()[i] * CLHEP::eV;
              if (!(e >= ZqRunLimits::kMinPhotonEnergy && e <= ZqRunLimits::kMaxPhotonEnergy)) {
                Refuse("energy_eV",
                       "photon energies must be from " +
                           NumberText(ZqRunLimits::kMinPhotonEnergy / CLHEP::eV) + " to " +
                           NumberText(ZqRunLimits::kMaxPhotonEnergy / CLHEP::eV) + " eV");
              }
              mu.mutable_data()[i] = table.GetLinearAbsorption(e);
            }
            return mu;
          },
          py::arg("energy_eV"),
          R"doc(The linear photo-absorption coefficient (1/mm) at photon energies in eV (any
array shape), from the material's fitted four-term table of xraylib's cross
sections (0.1 to 800 keV; a power law beyond).)doc")
      .def(
          "set_property",
          [](Material& self, const std::string& key, const Doubles& energy, const Doubles& values) {
            const LibraryLock lock;
            AddVector(self, key, energy, "energy_eV", values);
          },
          py::arg("key"), py::arg("energy_eV"), py::arg("values"),
          R"doc(Sets (or replaces) a property over photon energy, e.g. "RINDEX",
"FASTCOMPONENT", "SLOWCOMPONENT", "ABSLENGTH", "EFFICIENCY": energies in eV
(0.1 to 100 eV: an optical photon carries 1.2 to 12 eV), strictly increasing,
and the values in the property's unit, refused where a configuration's
property would be. Processes made after this call see it.)doc")
      .def(
          "set_yield_property",
          [](Material& self, const std::string& key, const Doubles& energy, const Doubles& values) {
            const LibraryLock lock;
            AddVector(self, key, energy, "energy_MeV", values);
          },
          py::arg("key"), py::arg("energy_MeV"), py::arg("values"),
          R"doc(Sets a scintillation yield by particle type over the deposited energy, e.g.
"ELECTRONSCINTILLATIONYIELD": deposits in MeV, strictly increasing, and the
photons of such a deposit.)doc")
      .def(
          "set_constant",
          [](Material& self, const std::string& key, double value) {
            const LibraryLock lock;
            if (const auto problem = ZqCheckConstantProperty(key, value)) {
              Refuse(key, problem->message);
            }
            Properties(*self.material).AddConstProperty(key, value);
          },
          py::arg("key"), py::arg("value"),
          R"doc(Sets a constant property in the library's units: "SCINTILLATIONYIELD"
(photons per MeV), "RESOLUTIONSCALE", "YIELDRATIO", and the time constants
"FASTTIMECONSTANT", "SLOWTIMECONSTANT", "FASTSCINTILLATIONRISETIME",
"SLOWSCINTILLATIONRISETIME" in ns; every value finite and 0 or more.)doc")
      .def(
          "clear_properties",
          [](Material& self) {
            const LibraryLock lock;
            self.material->SetMaterialPropertiesTable(nullptr);
          },
          "Removes every property and constant of the material.")
      .def("__repr__", [](const Material& self) {
        return "<zqxrays.Material \"" + self.material->GetName() + "\">";
      });

  m.def("nist_names", &ZqMaterial::GetNistNames, py::call_guard<ReadingLock>(),
        "The compound names of xraylib's NIST list, in its order.");
  m.def("nist_material", &Nist, py::call_guard<LibraryLock>(), py::arg("name"),
        py::arg("state") = py::none(),
        R"doc(The compound of xraylib's NIST list of this name ("Water, Liquid") or synonym
("Mylar"), at the list's density; state "solid", "liquid" or "gas" (inferred
when None). The same material is returned for the same name.)doc");
  m.def("formula_material", &Formula, py::call_guard<LibraryLock>(), py::arg("name"),
        py::arg("formula"), py::arg("density_g_cm3"), py::arg("state"),
        R"doc(A compound of a chemical formula ("C2H4", "Ca(OH)2") at a density in g/cm3.
Made again with the same arguments it is the same material; a name taken by
another definition is refused.)doc");
  m.def("element_material", &Element, py::call_guard<LibraryLock>(), py::arg("name"),
        py::arg("symbol"), py::arg("state"), py::arg("density_g_cm3") = py::none(),
        R"doc(A pure element by symbol ("Xe"), at a density in g/cm3 (xraylib's density
of the element when None).)doc");
}

} // namespace zqpy
