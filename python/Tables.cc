// Transition-radiation tables: the XTR radiators of every kind and forward
// X-ray TR between two media, built from parameters or from a configuration,
// read as photons per crossing against the Lorentz factor, spectra and angle
// tables. The tables are built as `zqxrays xtr` builds them: parameters become
// a configuration of one radiator layer, read and set up by the program's
// reader and factories.
#include "Module.hh"

#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/app/reports/XTRTableReport.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/materials/ProductionCutsTable.hh"
#include "zqxrays/binding/numerics/PhysicalConstants.hh"
#include "zqxrays/binding/particles/ParticleDefinition.hh"
#include "zqxrays/binding/tables/PhysicsLogVector.hh"
#include "zqxrays/binding/tables/PhysicsTable.hh"
#include "zqxrays/transition/ForwardXrayTR.hh"
#include "zqxrays/xtr/VXTRenergyLoss.hh"

#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

namespace zqpy {
namespace {

using ZqPhysicalConstants::kElectronVolt;
// The set-up of tables built from parameters shoots its particle at this
// Lorentz factor, inside the tables' range; the tables do not depend on it.
constexpr double kProbeLorentzFactor = 1.0e4;

using Progress = std::function<void(int done, int total)>;

// The library's progress reports as calls of the Python callable, with the
// interpreter lock held (the build runs without it), after the library's
// lines so far have gone to logging; an interrupt (Ctrl-C) ends the build
// there, with or without a callable.
ZqTableProgress PythonProgress(const std::optional<Progress>& progress, const char* call) {
  return [&progress, call](int done, int total) {
    py::gil_scoped_acquire gil;
    LogLibraryLines();
    if (PyErr_CheckSignals() != 0) {
      throw py::error_already_set();
    }
    if (progress) {
      const CallbackScope callback(call);
      (*progress)(done, total);
    }
  };
}

// Builds and reads the radiator's tables with the interpreter lock released,
// reporting to progress; an exception of the callable abandons the build.
std::vector<ZqXTRTableBin> BuildWithProgress(const ZqRunConfig& config, ZqVXTRenergyLoss& radiator,
                                             const std::optional<Progress>& progress) {
  radiator.SetTableProgress(PythonProgress(progress, "an XTR table build"));
  std::vector<ZqXTRTableBin> bins;
  try {
    py::gil_scoped_release released;
    bins = ZqBuildXTRTables(config, radiator);
  } catch (...) {
    radiator.SetTableProgress({});
    throw;
  }
  radiator.SetTableProgress({});
  return bins;
}

// Turns a configuration that was read successfully into a set-up, or raises ValueError with the
// builder's message. The caller must keep the result for as long as it uses a process taken from
// it.
std::unique_ptr<ZqRunSetup> SetUp(const ZqRunConfig& config) {
  ZqConfigError error;
  std::unique_ptr<ZqRunSetup> setup = ZqRunSetup::Build(config, Factory(), error);
  if (!setup) {
    throw py::value_error(error.What());
  }
  // Warnings are given only for a set-up that exists, after the failure case has left the
  // function.
  WarnOfSetUp(*setup);
  return setup;
}

// The cumulative vectors of a table, as 2-D arrays of abscissae and values.
std::pair<Doubles, Doubles> Cumulative(const std::vector<const ZqPhysicsVector*>& vectors,
                                       double abscissaUnit) {
  // The first vector fixes the number of columns, so the others must have at least as many nodes.
  // No vectors at all give two arrays of shape 0 by 0 rather than an access to front().
  const auto rows = static_cast<py::ssize_t>(vectors.size());
  const auto columns =
      rows > 0 ? static_cast<py::ssize_t>(vectors.front()->GetVectorLength()) : py::ssize_t(0);
  Doubles x({rows, columns}), y({rows, columns});
  // Unchecked access skips the bounds test per element; the loops stay within the rows and columns
  // the arrays were made with.
  auto xs = x.mutable_unchecked<2>();
  auto ys = y.mutable_unchecked<2>();
  for (py::ssize_t i = 0; i < rows; ++i) {
    const ZqPhysicsVector& v = *vectors[static_cast<std::size_t>(i)];
    for (py::ssize_t j = 0; j < columns; ++j) {
      // Only the abscissa is scaled: kKeV turns energies into keV, and 1.0 leaves squared angles
      // as they are. The values are copied unchanged.
      xs(i, j) = v.Energy(static_cast<std::size_t>(j)) / abscissaUnit;
      ys(i, j) = v[static_cast<std::size_t>(j)];
    }
  }
  return {x, y};
}

Doubles Column(const std::vector<double>& values) {
  // The array has its own storage, so the vector passed in may be a temporary of the calling
  // method.
  Doubles array(static_cast<py::ssize_t>(values.size()));
  std::copy(values.begin(), values.end(), array.mutable_data());
  return array;
}

// How tracking reads the tables at a Lorentz factor: linearly between the two
// bins around it (in the kinetic energy, and so in the Lorentz factor), the
// last bin alone from its Lorentz factor on, nothing below the first bin's.
struct Blend {
  bool emits = false; // false below the first bin
  std::size_t lower = 0;
  std::size_t upper = 0;
  double lowerWeight = 0.0;
  double upperWeight = 0.0;
};

Blend BlendAt(const std::vector<double>& gammas, double gamma) {
  if (!(gamma >= 1.0) || !std::isfinite(gamma)) {
    Refuse("lorentz_factor", "must hold finite numbers, 1 or more");
  }
  if (gammas.empty() || gamma < gammas.front()) {
    return {};
  }
  const std::size_t last = gammas.size() - 1;
  if (gamma >= gammas[last]) {
    return {true, last, last, 1.0, 0.0};
  }
  const auto upper = static_cast<std::size_t>(
      std::upper_bound(gammas.begin(), gammas.end(), gamma) - gammas.begin());
  const double low = gammas[upper - 1];
  const double high = gammas[upper];
  return {true, upper - 1, upper, (high - gamma) / (high - low), (gamma - low) / (high - low)};
}

// The Lorentz factors asked for, as a flat list and the shape they came in.
std::pair<std::vector<double>, std::vector<py::ssize_t>>
LorentzFactorArgument(const ArrayLike& argument) {
  const Doubles array = Doubles::ensure(argument.value);
  if (!array) {
    Refuse("lorentz_factor", "must be a number or an array of numbers");
  }
  const py::buffer_info info = array.request();
  return {std::vector<double>(array.data(), array.data() + array.size()), info.shape};
}

// A 2-D array of `rows` copies of a row.
Doubles RepeatedRows(std::size_t rows, const std::vector<double>& row) {
  Doubles array({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(row.size())});
  for (std::size_t i = 0; i < rows; ++i) {
    std::copy(row.begin(), row.end(), array.mutable_data() + i * row.size());
  }
  return array;
}

// Rows of per-bin values (bins, columns) read at each Lorentz factor.
Doubles BlendRows(const std::vector<double>& gammas, const std::vector<double>& gamma,
                  const std::function<double(std::size_t bin, std::size_t column)>& value,
                  std::size_t columns) {
  Doubles rows({static_cast<py::ssize_t>(gamma.size()), static_cast<py::ssize_t>(columns)});
  auto out = rows.mutable_unchecked<2>();
  for (std::size_t i = 0; i < gamma.size(); ++i) {
    const Blend blend = BlendAt(gammas, gamma[i]);
    for (std::size_t j = 0; j < columns; ++j) {
      out(i, j) = blend.emits ? blend.lowerWeight * value(blend.lower, j) +
                                    blend.upperWeight * value(blend.upper, j)
                              : 0.0;
    }
  }
  return rows;
}

// ---------------------------------------------------------------------------
// XTR radiators

struct XTRTables {
  // An object made this way is empty: XTRFromConfig fills in the set-up, then the radiator, then
  // the bins, and the methods count on all three.
  XTRTables() = default;
  // Not copyable, since the set-up has a single owner and the radiator pointer refers into it.
  XTRTables(const XTRTables&) = delete;
  XTRTables& operator=(const XTRTables&) = delete;
  ~XTRTables() {
    // Python may drop the last reference outside any guarded call, so the destructor takes the
    // library lock itself. During a failed build it runs while the binding's guard is still alive,
    // so the lock has to allow nesting on one thread.
    const LibraryLock lock(false);
    // Reset by hand because members are destroyed after the destructor's body, when the local lock
    // would already be gone.
    setup.reset();
  }

  std::unique_ptr<ZqRunSetup> setup; // owns the radiator
  // Not owned: it is valid only while setup is alive, and is set once ZqFindXTRRadiator has
  // succeeded.
  ZqVXTRenergyLoss* radiator = nullptr;
  // Plain results of the build, one per Lorentz-factor bin, in the order that every array given to
  // Python follows.
  std::vector<ZqXTRTableBin> bins;

  std::vector<double> Gammas() const {
    std::vector<double> gamma;
    for (const ZqXTRTableBin& bin : bins) {
      gamma.push_back(bin.gamma);
    }
    return gamma;
  }

  Doubles LorentzFactors() const { return Column(Gammas()); }

  Doubles Photons() const {
    std::vector<double> photons;
    for (const ZqXTRTableBin& bin : bins) {
      photons.push_back(bin.photons);
    }
    return Column(photons);
  }

  Doubles PhotonsAt(const ArrayLike& lorentzFactor) const {
    const auto [gamma, shape] = LorentzFactorArgument(lorentzFactor);
    Doubles photons = BlendRows(
        Gammas(), gamma, [this](std::size_t bin, std::size_t) { return bins[bin].photons; }, 1);
    return photons.reshape(shape);
  }

  // Per bin, or at the Lorentz factors asked for.
  py::dict Spectrum(const std::optional<ArrayLike>& lorentzFactor) const {
    const std::vector<double> gamma =
        lorentzFactor ? LorentzFactorArgument(*lorentzFactor).first : Gammas();
    const std::size_t columns = bins.empty() ? 0 : bins.front().perInterval.size();
    // Every bin has the photon-energy grid of the tables.
    std::vector<double> low;
    std::vector<double> high;
    for (std::size_t j = 0; j < columns; ++j) {
      low.push_back(bins.front().energies[j] / kElectronVolt);
      high.push_back(bins.front().energies[j + 1] / kElectronVolt);
    }
    py::dict spectrum;
    spectrum["lorentz_factor"] = Column(gamma);
    spectrum["energy_low_eV"] = RepeatedRows(gamma.size(), low);
    spectrum["energy_high_eV"] = RepeatedRows(gamma.size(), high);
    spectrum["photons_per_crossing"] = BlendRows(
        Gammas(), gamma,
        [this](std::size_t bin, std::size_t j) { return bins[bin].perInterval[j]; }, columns);
    return spectrum;
  }

  py::dict AngleTables() const {
    const auto& bank = radiator->GetAngleTableBank();
    if (bank.empty()) {
      Refuse("angle_distribution", "the tables were built without angle tables; build them with "
                                   "angle_distribution=True");
    }
    const ZqPhysicsLogVector& energies = *radiator->GetPhotonEnergyGrid();
    std::vector<const ZqPhysicsVector*> vectors;
    for (const auto& table : bank) {
      for (std::size_t j = 0; j < table->size(); ++j) {
        vectors.push_back((*table)[j]);
      }
    }
    auto [theta2, cumulative] = Cumulative(vectors, 1.0);
    const auto perBin = static_cast<py::ssize_t>(bank.front()->size());
    const py::ssize_t nodes = theta2.shape(1);
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(bank.size()), perBin, nodes};
    std::vector<double> energy;
    for (py::ssize_t j = 0; j < perBin; ++j) {
      energy.push_back(energies.Energy(static_cast<std::size_t>(j)) / kElectronVolt);
    }
    py::dict tables;
    tables["lorentz_factor"] = LorentzFactors();
    tables["energy_eV"] = Column(energy);
    tables["theta2_rad2"] = theta2.reshape(shape);
    tables["cumulative"] = cumulative.reshape(shape);
    return tables;
  }
};

// The common end of both ways to get XTR tables. The set-up comes first because the radiator is
// found in it, and it is stored in the result at once so that it outlives the build.
std::unique_ptr<XTRTables> XTRFromConfig(const ZqRunConfig& config, const std::string& process,
                                         const std::optional<Progress>& progress) {
  auto tables = std::make_unique<XTRTables>();
  tables->setup = SetUp(config);
  std::string why;
  tables->radiator = ZqFindXTRRadiator(*tables->setup, process, why);
  // No usable radiator is reported as ValueError, with the reason that the search wrote into why.
  if (tables->radiator == nullptr) {
    throw py::value_error(why);
  }
  tables->bins = BuildWithProgress(config, *tables->radiator, progress);
  return tables;
}

std::unique_ptr<XTRTables> XTRConfigured(const py::object& config,
                                         const std::optional<std::string>& process,
                                         const std::optional<Progress>& progress) {
  // Defaults apply until the configuration has been read into run; after that the path is the same
  // as for tables built from parameters.
  ZqRunConfig run;
  ReadConfig(config, Factory(), run);
  return XTRFromConfig(run, process.value_or(""), progress);
}

// The configuration name of a material entry.
std::string EntryName(const nlohmann::json& entry) {
  // A "nist" key wins over "name" when both are present. An entry with neither makes the second
  // lookup throw.
  return entry.contains("nist") ? entry.at("nist").get<std::string>()
                                : entry.at("name").get<std::string>();
}

// A configuration of one radiator layer in a world of `world`, crossed along z
// by the particle at kProbeLorentzFactor.
nlohmann::json OneLayerConfig(const std::vector<Material>& materials, const Material& world,
                              double thickness, const std::string& particle,
                              nlohmann::json process) {
  // Collects each material once by name: a medium that is also the gas is listed a single time. Of
  // two entries sharing a name, the earlier one in materials is kept.
  nlohmann::json entries = nlohmann::json::array();
  for (const Material& material : materials) {
    const bool listed = std::any_of(entries.begin(), entries.end(), [&](const nlohmann::json& e) {
      return EntryName(e) == EntryName(material.entry);
    });
    if (!listed) {
      entries.push_back(material.entry);
    }
  }
  // Needed because the gun is described by kinetic energy, (gamma - 1) times the mass, while the
  // probe is fixed by its Lorentz factor. For an electron, 9999 * 0.511 MeV is about 5109 MeV.
  const double mass = ParticleArgument(particle)->GetPDGMass();
  // Leaves room around the layer for the gun. A thickness of 20 mm gives a cube of 50 mm with the
  // gun at z = -11 mm, which is 1 mm before the face of a layer centred on z = 0.
  const double size = 2.0 * thickness + 10.0;
  // Ties the process to the layer by name, so this string must equal the layer's name below. The
  // process was passed by value, so the caller's object stays as it was.
  process["radiator_layer"] = "radiator";
  return {
      {"materials", entries},
      {"world", {{"material", EntryName(world.entry)}, {"size_mm", {size, size, size}}}},
      {"layers",
       {{{"name", "radiator"}, {"material", EntryName(world.entry)}, {"thickness_mm", thickness}}}},
      {"gun",
       {{"particle", particle},
        {"kinetic_energy_MeV", (kProbeLorentzFactor - 1.0) * mass},
        {"position_mm", {0.0, 0.0, -0.5 * thickness - 1.0}},
        {"direction", {0.0, 0.0, 1.0}}}},
      {"processes", {process}},
      {"events", 1}};
}

// Generated documents go through the same parser rules as a user's, so a bad parameter surfaces
// here as ValueError with the parser's message.
void ParseOwnConfig(const nlohmann::json& document, ZqRunConfig& run) {
  if (const auto error = ZqParseRunConfig(document, Factory(), run)) {
    throw py::value_error(error->What());
  }
}

std::unique_ptr<XTRTables>
XTRFromParameters(const std::string& kind, const MaterialLike& plate, const MaterialLike& gas,
                  double plateThickness, double gasThickness, const std::optional<int>& plateCount,
                  const std::string& particle, const std::optional<double>& alphaPlate,
                  const std::optional<double>& alphaGas, const std::optional<MaterialLike>& medium,
                  const std::optional<bool>& uniformTracks, bool angleDistribution,
                  const std::optional<bool>& resonanceAngleTables, bool includeCompton,
                  const std::optional<Progress>& progress) {
  const Material plateMaterial = MaterialArgument(plate, "plate_material");
  const Material gasMaterial = MaterialArgument(gas, "gas_material");
  std::vector<Material> materials{plateMaterial, gasMaterial};
  nlohmann::json process = {{"type", kind},
                            {"plate_material", EntryName(plateMaterial.entry)},
                            {"gas_material", EntryName(gasMaterial.entry)},
                            {"plate_thickness_mm", plateThickness},
                            {"gas_thickness_mm", gasThickness},
                            {"angle_distribution", angleDistribution},
                            {"include_compton", includeCompton}};
  if (plateCount) {
    process["plate_count"] = *plateCount;
  }
  if (alphaPlate) {
    process["alpha_plate"] = *alphaPlate;
  }
  if (alphaGas) {
    process["alpha_gas"] = *alphaGas;
  }
  if (medium) {
    materials.push_back(MaterialArgument(*medium, "medium_material"));
    process["medium_material"] = EntryName(materials.back().entry);
  }
  if (uniformTracks) {
    process["uniform_tracks"] = *uniformTracks;
  }
  if (resonanceAngleTables) {
    process["resonance_angle_tables"] = *resonanceAngleTables;
  }
  // The envelope holds the stack exactly; a straw holds one wall and its gas.
  // Parameters that give no envelope get one of 1 mm, so that the reader
  // names them rather than the envelope.
  double thickness = std::max(plateCount.value_or(1), 1) * (plateThickness + gasThickness);
  if (!(thickness > 0.0) || !std::isfinite(thickness)) {
    thickness = 1.0;
  }
  ZqRunConfig run;
  ParseOwnConfig(OneLayerConfig(materials, gasMaterial, thickness, particle, process), run);
  return XTRFromConfig(run, "", progress);
}

// ---------------------------------------------------------------------------
// Forward X-ray TR

struct ForwardTRTables {
  // Starts empty; the two builders below fill in one of the owners, the tables pointer and both
  // material names before the object reaches Python.
  ForwardTRTables() = default;
  ForwardTRTables(const ForwardTRTables&) = delete;
  ForwardTRTables& operator=(const ForwardTRTables&) = delete;
  ~ForwardTRTables() {
    // Taken here because the object can be released outside a guarded call, and held until both
    // owners have been reset explicitly.
    const LibraryLock lock(false);
    // At most one of the two holds the process: a configured object leaves this pointer null, and
    // resetting it then does nothing.
    process.reset();
    setup.reset();
  }

  std::unique_ptr<ZqRunSetup> setup;        // owns the process when built from a configuration
  std::unique_ptr<ZqForwardXrayTR> process; // or this, when built from parameters
  // Points into whichever owner is set, so the methods read both kinds of object the same way. It
  // must not be used after that owner is reset.
  const ZqForwardXrayTR* tables = nullptr;
  // The names of the materials as the library knows them, used to find their couples again on each
  // request for a direction.
  std::string first;
  std::string second;

  // Table entries of a direction of crossing: k for the crossing from the
  // couple of lower index, fTotBin + k for the opposite one.
  std::vector<const ZqPhysicsVector*> Entries(const ZqPhysicsTable& table,
                                              const std::string& direction) const {
    // Checked up front, since the lookups below treat anything other than "first_to_second" as the
    // opposite direction.
    if (direction != "first_to_second" && direction != "second_to_first") {
      Refuse("direction",
             "unknown direction \"" + direction + "\"; allowed: first_to_second, second_to_first");
    }
    // Looking up by direction swaps the two names: from is the couple the particle leaves, and
    // into the one it enters.
    const int from = ZqProductionCutsTable::GetProductionCutsTable()->FindCoupleIndex(
        direction == "first_to_second" ? first : second);
    const int into = ZqProductionCutsTable::GetProductionCutsTable()->FindCoupleIndex(
        direction == "first_to_second" ? second : first);
    // The table holds both directions one after the other with equal length, so half its size is
    // the number of Lorentz-factor bins.
    const std::size_t bins = table.size() / 2;
    std::vector<const ZqPhysicsVector*> vectors;
    for (std::size_t k = 0; k < bins; ++k) {
      // The half depends on the couple indices, not on which material was named first. With 50
      // bins, first at index 3 and second at index 1, "first_to_second" goes from 3 to 1 and reads
      // entries 50 to 99.
      vectors.push_back(table[from < into ? k : bins + k]);
    }
    return vectors;
  }

  std::vector<double> Gammas() const {
    std::vector<double> gamma;
    const std::size_t bins = tables->GetEnergyIntegralTable()->size() / 2;
    for (std::size_t k = 0; k < bins; ++k) {
      gamma.push_back(1.0 +
                      tables->GetProtonEnergyGrid()->Energy(k) / ZqPhysicalConstants::kProtonMass);
    }
    return gamma;
  }

  Doubles LorentzFactors() const { return Column(Gammas()); }

  Doubles PhotonsAt(const ArrayLike& lorentzFactor, const std::string& direction) const {
    const auto [gamma, shape] = LorentzFactorArgument(lorentzFactor);
    const std::vector<const ZqPhysicsVector*> entries =
        Entries(*tables->GetEnergyIntegralTable(), direction);
    Doubles photons = BlendRows(
        Gammas(), gamma, [&entries](std::size_t bin, std::size_t) { return (*entries[bin])[0]; },
        1);
    return photons.reshape(shape);
  }

  py::dict Photons() const {
    py::dict photons;
    // Both directions are returned, each in the bin order of LorentzFactors.
    for (const char* direction : {"first_to_second", "second_to_first"}) {
      std::vector<double> values;
      for (const ZqPhysicsVector* v : Entries(*tables->GetEnergyIntegralTable(), direction)) {
        // The vectors are cumulative from each node upwards, so the first node holds the photons
        // above the lowest energy, which is the total per crossing.
        values.push_back((*v)[0]);
      }
      photons[direction] = Column(values);
    }
    return photons;
  }

  // Serves the energy and the angle tables alike; the caller supplies the key for the abscissa and
  // the unit to divide it by.
  py::dict Table(const ZqPhysicsTable& table, const std::string& direction, const char* abscissa,
                 double unit) const {
    // Entries refuses an unknown direction before any array is made. The rows follow the bins of
    // the chosen half, matching the Lorentz factors added below.
    auto [x, cumulative] = Cumulative(Entries(table, direction), unit);
    py::dict result;
    result["lorentz_factor"] = LorentzFactors();
    result[abscissa] = x;
    result["photons_above"] = cumulative;
    return result;
  }

  // The spectrum at the Lorentz factors asked for: every bin has the
  // photon-energy nodes of the first.
  py::dict SpectrumAt(const ArrayLike& lorentzFactor, const std::string& direction) const {
    const std::vector<double> gamma = LorentzFactorArgument(lorentzFactor).first;
    const std::vector<const ZqPhysicsVector*> entries =
        Entries(*tables->GetEnergyIntegralTable(), direction);
    const std::size_t nodes = entries.empty() ? 0 : entries.front()->GetVectorLength();
    py::dict result;
    result["lorentz_factor"] = Column(gamma);
    std::vector<double> energies;
    for (std::size_t j = 0; j < nodes; ++j) {
      energies.push_back(entries.front()->Energy(j) / kElectronVolt);
    }
    result["energy_eV"] = RepeatedRows(gamma.size(), energies);
    result["photons_above"] = BlendRows(
        Gammas(), gamma, [&entries](std::size_t bin, std::size_t j) { return (*entries[bin])[j]; },
        nodes);
    return result;
  }
};

// Both tables must exist because the methods dereference them without a test of their own.
void CheckTablesBuilt(const ZqForwardXrayTR& process) {
  if (process.GetEnergyIntegralTable() == nullptr || process.GetAngleIntegralTable() == nullptr) {
    throw py::value_error("the forward X-ray TR tables could not be built");
  }
}

std::unique_ptr<ForwardTRTables> ForwardFromParameters(const MaterialLike& first,
                                                       const MaterialLike& second,
                                                       const std::optional<Progress>& progress) {
  const Material a = MaterialArgument(first, "first_material");
  const Material b = MaterialArgument(second, "second_material");
  if (a.material == b.material) {
    Refuse("second_material", "must differ from first_material");
  }
  ZqProductionCutsTable* couples = ZqProductionCutsTable::GetProductionCutsTable();
  couples->GetCouple(a.material);
  couples->GetCouple(b.material);
  auto tables = std::make_unique<ForwardTRTables>();
  tables->first = a.material->GetName();
  tables->second = b.material->GetName();
  {
    ReportCapture reports;
    {
      py::gil_scoped_release released;
      tables->process = std::make_unique<ZqForwardXrayTR>(
          tables->first, tables->second, "ForwardXrayTR",
          PythonProgress(progress, "a forward X-ray TR table build"));
    }
    tables->process->SetTableProgress({});
    tables->tables = tables->process.get();
    if (tables->tables->GetEnergyIntegralTable() == nullptr) {
      throw py::value_error(reports.Last("the forward X-ray TR tables could not be built"));
    }
  }
  CheckTablesBuilt(*tables->tables);
  return tables;
}

// The tables come into being with the set-up, so this way has no build step of its own and takes
// no progress callable.
std::unique_ptr<ForwardTRTables> ForwardConfigured(const py::object& config,
                                                   const std::optional<std::string>& process) {
  ZqRunConfig run;
  ReadConfig(config, Factory(), run);
  auto tables = std::make_unique<ForwardTRTables>();
  tables->setup = SetUp(run);
  const ZqProcessConfig* chosen = nullptr;
  int found = 0;
  for (std::size_t i = 0; i < run.processes.size(); ++i) {
    // Relies on the set-up holding its processes in the order of the configuration, so that index
    // i means the same process in both. The cast gives null for a process of another type.
    const auto* tr = dynamic_cast<const ZqForwardXrayTR*>(tables->setup->GetProcesses()[i].get());
    if (tr != nullptr && (!process || run.processes[i].name == *process)) {
      // Each match replaces the one before, which does no harm: the pointers are used only when
      // exactly one was found.
      tables->tables = tr;
      chosen = &run.processes[i];
      ++found;
    }
  }
  // None and several are both refused, with different messages. Past this point chosen is not
  // null, which the loop below depends on.
  if (found != 1) {
    Refuse(found == 0 ? "process" : "processes",
           found == 0 ? "no ForwardXrayTR process" + (process ? " named \"" + *process + "\"" : "")
                      : "several ForwardXrayTR processes; choose one with process=NAME");
  }
  // Fills both names from the chosen process's settings. Each goes through the material itself, so
  // that the stored name is the one the material reports and not the spelling in the
  // configuration.
  for (auto [key, name] : {std::pair{"first_material", &tables->first},
                           std::pair{"second_material", &tables->second}}) {
    *name = ZqMaterial::GetMaterial(chosen->settings.at(key).get<std::string>(), false)->GetName();
  }
  CheckTablesBuilt(*tables->tables);
  return tables;
}

constexpr const char* kBetweenBinsDoc =
    R"doc(Between two bins the values are interpolated linearly in the
Lorentz factor, as tracking reads the tables; from the last bin on they are
the last bin's, and below the first bin 0 (no emission).)doc";

// Appended to the texts of the functions that take progress. It begins with a line break, which
// separates it from the text before it.
constexpr const char* kProgressDoc = R"doc(
progress, when given, is called as progress(done, total) while the tables are
built; the build releases the interpreter lock meanwhile, and an interrupt
(Ctrl-C) or an exception of progress ends it.)doc";

} // namespace

void BindTables(py::module_& m) {
  py::class_<XTRTables>(m, "XTRTables", R"doc(The tables of one XTR radiator, built for a particle
type: per Lorentz-factor bin (the tables' 50 bins, proton-equivalent Lorentz
factors 107 to 1.07e5) the mean number of XTR photons per crossing of the
whole radiator and its photon-energy spectrum, as `zqxrays xtr` writes them.)doc")
      .def_property_readonly(
          "process", [](const XTRTables& t) { return t.radiator->GetProcessName(); },
          "The radiator's process name.")
      .def_property_readonly("lorentz_factor", &XTRTables::LorentzFactors,
                             "The Lorentz factor of each bin.")
      .def_property_readonly("photons_per_crossing", &XTRTables::Photons,
                             "Mean XTR photons per crossing of the radiator in each bin.")
      .def_property_readonly(
          "radiator_thickness_mm",
          [](const XTRTables& t) { return t.radiator->GetRadiatorThickness(); },
          "Thickness of the radiator (mm).")
      .def("photons_per_crossing_at", &XTRTables::PhotonsAt, py::arg("lorentz_factor"),
           (std::string("Mean XTR photons per crossing at these Lorentz factors (any array "
                        "shape). ") +
            kBetweenBinsDoc)
               .c_str())
      .def("spectrum", &XTRTables::Spectrum, py::arg("lorentz_factor") = py::none(),
           (std::string(R"doc(The photon-energy spectrum per crossing: a dict of
"lorentz_factor" and 2-D arrays (Lorentz factors, intervals) "energy_low_eV",
"energy_high_eV" and "photons_per_crossing" of each energy interval, at the
tables' bins (lorentz_factor None) or at the Lorentz factors given. )doc") +
            kBetweenBinsDoc)
               .c_str())
      .def("angle_tables", &XTRTables::AngleTables, R"doc(The angle tables (built with
angle_distribution=True): "lorentz_factor" (bins), "energy_eV" (photon-energy
nodes), and 3-D arrays (bins, energies, nodes) "theta2_rad2" of squared angles
and "cumulative", the angular density integrated from each node to the last.)doc");

  m.def("xtr_tables_from_config", &XTRConfigured, py::call_guard<LibraryLock>(), py::arg("config"),
        py::arg("process") = py::none(), py::arg("progress") = py::none(),
        (std::string(
             R"doc(Builds the tables of one XTR radiator of a configuration (a dict or the path
of a JSON file) for its gun's particle type, as `zqxrays xtr CONFIG
[--process NAME]` does; process may be None when there is one radiator.)doc") +
         kProgressDoc)
            .c_str());
  m.def("xtr_tables", &XTRFromParameters, py::call_guard<LibraryLock>(), py::arg("kind"),
        py::arg("plate_material"), py::arg("gas_material"), py::arg("plate_thickness_mm"),
        py::arg("gas_thickness_mm"), py::arg("plate_count") = py::none(), py::kw_only(),
        py::arg("particle") = "e-", py::arg("alpha_plate") = py::none(),
        py::arg("alpha_gas") = py::none(), py::arg("medium_material") = py::none(),
        py::arg("uniform_tracks") = py::none(), py::arg("angle_distribution") = false,
        py::arg("resonance_angle_tables") = py::none(), py::arg("include_compton") = false,
        py::arg("progress") = py::none(),
        (std::string(
             R"doc(Builds the tables of an XTR radiator from its parameters. kind is a radiator
type of the configuration ("RegularXTRadiator", "RegularXTRmodel",
"TranspRegXTRadiator", "TranspRegXTRmodel", "GammaXTRadiator",
"GammaXTRmodel", "StrawTubeXTRadiator"); the materials are Material objects
or names; plate_count plates of plate_thickness_mm with gaps of
gas_thickness_mm (the straw: one wall and its gas, and medium_material,
uniform_tracks); the gamma kinds also alpha_plate and alpha_gas; the four
regular kinds also resonance_angle_tables (None: the configuration's
default, True: angles from the stack's interference resonances). Settings
are checked as in a configuration, and messages name them as its
processes[0] entry.)doc") +
         kProgressDoc)
            .c_str());

  py::class_<ForwardTRTables>(m, "ForwardTRTables", R"doc(The forward X-ray TR tables of the
interface between two media, for both directions of crossing
("first_to_second", "second_to_first"): per Lorentz-factor bin the photons
per crossing above each photon energy and above each squared angle. The
process emits only at crossings between media of different states (not solid
against liquid).)doc")
      .def_property_readonly(
          "first_material", [](const ForwardTRTables& t) { return t.first; }, "First medium.")
      .def_property_readonly(
          "second_material", [](const ForwardTRTables& t) { return t.second; }, "Second medium.")
      .def_property_readonly("lorentz_factor", &ForwardTRTables::LorentzFactors,
                             "The Lorentz factor of each bin.")
      .def_property_readonly("photons_per_crossing", &ForwardTRTables::Photons,
                             "Mean photons per crossing in each bin, by direction of crossing.")
      .def("photons_per_crossing_at", &ForwardTRTables::PhotonsAt, py::arg("lorentz_factor"),
           py::arg("direction") = "first_to_second",
           (std::string("Mean photons per crossing at these Lorentz factors (any array shape). ") +
            kBetweenBinsDoc)
               .c_str())
      .def(
          "spectrum",
          [](const ForwardTRTables& t, const std::string& direction,
             const std::optional<ArrayLike>& lorentzFactor) {
            return lorentzFactor ? t.SpectrumAt(*lorentzFactor, direction)
                                 : t.Table(*t.tables->GetEnergyIntegralTable(), direction,
                                           "energy_eV", kElectronVolt);
          },
          py::arg("direction") = "first_to_second", py::arg("lorentz_factor") = py::none(),
          (std::string(
               R"doc("lorentz_factor" and 2-D arrays (Lorentz factors, nodes) "energy_eV" and
"photons_above", the photons per crossing above each photon energy, at the
tables' bins (lorentz_factor None) or at the Lorentz factors given. )doc") +
           kBetweenBinsDoc)
              .c_str())
      .def(
          "angle_table",
          [](const ForwardTRTables& t, const std::string& direction) {
            return t.Table(*t.tables->GetAngleIntegralTable(), direction, "theta2_rad2", 1.0);
          },
          py::arg("direction") = "first_to_second",
          R"doc("lorentz_factor" (bins) and 2-D arrays (bins, nodes) "theta2_rad2" and
"photons_above", the photons per crossing above each squared angle.)doc");

  m.def("forward_tr_tables", &ForwardFromParameters, py::call_guard<LibraryLock>(),
        py::arg("first_material"), py::arg("second_material"), py::arg("progress") = py::none(),
        (std::string("Builds the forward X-ray TR tables between two materials (Material objects "
                     "or names).") +
         kProgressDoc)
            .c_str());
  m.def("forward_tr_tables_from_config", &ForwardConfigured, py::call_guard<LibraryLock>(),
        py::arg("config"), py::arg("process") = py::none(),
        "Builds the forward X-ray TR tables of a ForwardXrayTR process of a configuration "
        "(a dict or a path); process may be None when there is one.");
}

} // namespace zqpy
