// The zqxrays Python module: materials, Cerenkov and scintillation photons of
// one step, synchrotron spectra, transition-radiation tables and whole runs of
// a configuration, with numpy arrays in and out and the units in the names.
#include "Module.hh"

#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"
#include "zqxrays/binding/particles/ParticleTable.hh"
#include "zqxrays/binding/support/Ios.hh"

#include <CLHEP/Random/Random.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace zqpy {

// Holds what the Bind functions share, and the module's entry point that calls them. Refuse is the
// common way out for a bad argument: it throws, so the argument helpers carry on below it without
// a return check. LibraryLock rests on one process-wide recursive mutex and a depth counter, which
// is touched only by the thread that owns the mutex and tells the outermost lock from nested ones.
// ReadConfig brings a dict to JSON text and leaves the checking of its content to the same library
// that reads files.
void Refuse(const std::string& argument, const std::string& why) {
  throw py::value_error(argument + ": " + why);
}

std::string NumberText(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", x);
  return text;
}

const ZqParticleDefinition* ParticleArgument(const std::string& name) {
  const ZqParticleDefinition* particle = ZqParticleTable::Instance().Find(name);
  if (particle == nullptr) {
    Refuse("particle",
           "unknown particle \"" + name + "\"; allowed: " + ZqParticleTable::StandardNames());
  }
  return particle;
}

CLHEP::Hep3Vector VectorArgument(const VectorLike& numbers, const std::string& argument) {
  const Doubles array = Doubles::ensure(numbers.value);
  if (!array || array.ndim() != 1 || array.size() != 3) {
    Refuse(argument, "must be three numbers (x, y, z)");
  }
  const CLHEP::Hep3Vector vector(array.at(0), array.at(1), array.at(2));
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(vector[i])) {
      Refuse(argument, "must be finite");
    }
  }
  return vector;
}

std::optional<long> SeedArgument(const py::object& seed) {
  if (seed.is_none()) {
    return std::nullopt;
  }
  const py::int_ lowest(0), highest(2147483647L);
  // The type test comes first, so only integers are compared. The bounds are Python integers, so
  // 2**40 is refused by value before the cast to long could overflow.
  if (!py::isinstance<py::int_>(seed) || seed < lowest || seed > highest) {
    Refuse("seed", "must be None or an integer from 0 to 2147483647");
  }
  return seed.cast<long>();
}

void Seed(const py::object& seed) {
  // The test is on the optional, not on the number: seed 0 does reseed the engine, while None
  // leaves it where the last draw left it.
  if (const std::optional<long> value = SeedArgument(seed)) {
    CLHEP::HepRandom::setTheSeed(*value);
  }
}

namespace {
// The call under way whose progress callable this thread runs, or null.
thread_local const char* gCallback = nullptr;
} // namespace

CallbackScope::CallbackScope(const char* call) : fPrevious(gCallback) {
  gCallback = call;
}

CallbackScope::~CallbackScope() {
  gCallback = fPrevious;
}

namespace {

// Two arrays broadcast against each other: the broadcast shape, and each
// array's step along every axis of it (0 where it has size 1 or lacks it).
struct Broadcasting {
  Doubles x, y;
  std::vector<py::ssize_t> shape, xStep, yStep;
  py::ssize_t total = 1;

  Broadcasting(const py::handle& a, const py::handle& b, const char* names)
      : x(py::reinterpret_borrow<py::object>(a)), y(py::reinterpret_borrow<py::object>(b)) {
    const auto ndim = static_cast<std::size_t>(std::max(x.ndim(), y.ndim()));
    shape.assign(ndim, 1);
    xStep.assign(ndim, 0);
    yStep.assign(ndim, 0);
    py::ssize_t xSize = 1, ySize = 1;
    const auto size = [ndim](const Doubles& array, std::size_t k) {
      const auto lacking = ndim - static_cast<std::size_t>(array.ndim());
      return k < lacking ? py::ssize_t(1) : array.shape(static_cast<py::ssize_t>(k - lacking));
    };
    for (std::size_t k = ndim; k-- > 0;) {
      const py::ssize_t n = size(x, k);
      const py::ssize_t m = size(y, k);
      if (n != m && n != 1 && m != 1) {
        Refuse(names, "the shapes do not broadcast against each other");
      }
      shape[k] = std::max(n, m);
      xStep[k] = n == 1 ? 0 : xSize;
      yStep[k] = m == 1 ? 0 : ySize;
      xSize *= n;
      ySize *= m;
      total *= shape[k];
    }
  }

  // f(element, x, y) in the order of a C array of the broadcast shape.
  template <class F> void Walk(F f) const {
    std::vector<py::ssize_t> index(shape.size(), 0);
    py::ssize_t i = 0, j = 0;
    for (py::ssize_t element = 0; element < total; ++element) {
      f(element, x.data()[i], y.data()[j]);
      for (std::size_t k = shape.size(); k-- > 0;) {
        i += xStep[k];
        j += yStep[k];
        if (++index[k] < shape[k]) {
          break;
        }
        i -= xStep[k] * shape[k];
        j -= yStep[k] * shape[k];
        index[k] = 0;
      }
    }
  }
};

} // namespace

void ForEachBroadcast(const py::handle& a, const py::handle& b, const char* names,
                      const std::function<void(double, double)>& f) {
  Broadcasting(a, b, names).Walk([&f](py::ssize_t, double x, double y) { f(x, y); });
}

Doubles Broadcast(const py::handle& a, const py::handle& b, const char* names,
                  const std::function<double(double, double)>& f) {
  const Broadcasting both(a, b, names);
  Doubles result(both.shape); // MemoryError when it cannot be had
  double* out = result.mutable_data();
  both.Walk([&](py::ssize_t k, double x, double y) { out[k] = f(x, y); });
  return result;
}

namespace {
std::recursive_mutex& LibraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Locks held by the thread that owns the mutex.
int& LockDepth() {
  static int depth = 0;
  return depth;
}
} // namespace

LibraryLock::LibraryLock(bool console, bool reading) {
  if (console && !reading && gCallback != nullptr) {
    throw std::runtime_error(std::string("zqxrays was called from the progress callable of ") +
                             gCallback +
                             ", which is still under way: the module takes one call at a time; "
                             "call it after " +
                             gCallback + " has returned");
  }
  if (!LibraryMutex().try_lock()) {
    py::gil_scoped_release released;
    LibraryMutex().lock();
  }
  if (LockDepth()++ == 0 && console) {
    const py::module_ sys = py::module_::import("sys");
    fErr = std::make_unique<py::scoped_ostream_redirect>(Zqcerr, sys.attr("stderr"));
  }
}

LibraryLock::~LibraryLock() {
  if (fErr) {
    fErr.reset();
    LogLibraryLines();
  }
  --LockDepth();
  LibraryMutex().unlock();
}

void ReadConfig(const py::object& config, const ZqProcessFactory& factory, ZqRunConfig& out) {
  std::optional<ZqConfigError> error;
  if (py::isinstance<py::dict>(config)) {
    std::string text;
    // numpy numbers and arrays in a configuration count as their Python values.
    const py::cpp_function plain([](const py::object& value) -> py::object {
      if (py::hasattr(value, "tolist")) {
        return value.attr("tolist")();
      }
      throw py::type_error("a value of type " +
                           py::type::of(value).attr("__name__").cast<std::string>() +
                           " is not a JSON value");
    });
    try {
      // With allow_nan off, NaN and infinity raise ValueError here instead of yielding text that
      // is not JSON. The default hook runs only for values that json cannot encode itself.
      text = py::module_::import("json")
                 .attr("dumps")(config, py::arg("allow_nan") = false, py::arg("default") = plain)
                 .cast<std::string>();
    } catch (const py::error_already_set& e) {
      // Only the errors that json raises for unfit content become a refusal; others, such as
      // KeyboardInterrupt, pass through unchanged.
      if (!e.matches(PyExc_ValueError) && !e.matches(PyExc_TypeError)) {
        throw;
      }
      Refuse("config", "not a JSON document: " + py::str(e.value()).cast<std::string>());
    }
    error = ZqParseRunConfigText(text, "config", factory, out);
  } else {
    // A value that is neither str, bytes nor path-like makes fspath raise TypeError, which reaches
    // the caller as it is.
    const py::object path = py::module_::import("os").attr("fspath")(config);
    error = ZqReadRunConfig(path.cast<std::string>(), factory, out);
  }
  if (error) {
    throw py::value_error(error->What());
  }
}

py::object ToPython(const nlohmann::json& value) {
  return py::module_::import("json").attr("loads")(value.dump());
}

const ZqProcessFactory& Factory() {
  static const ZqProcessFactory factory;
  return factory;
}

} // namespace zqpy

PYBIND11_MODULE(zqxrays, m) {
  m.doc() = R"doc(Photon-emitting physics processes for detector design.

Materials from xraylib's data; Cerenkov and scintillation photons of one
step; the synchrotron spectrum and its sampled energies; forward X-ray TR and
XTR radiator tables (photons per crossing against the Lorentz factor, spectra,
angle tables); whole runs of a zqxrays configuration with their summary and
histograms. Arguments and results are numpy arrays where they are many
numbers, with the unit in every name (energy_eV, thickness_mm, field_tesla).

Bad arguments and configurations raise ValueError with the message of the
zqxrays program; a fatal report of the library raises zqxrays.FatalError (a
RuntimeError) with the library's text, and its warnings come as
RuntimeWarning. The library's other messages go to Python's logging (logger
"zqxrays", level INFO), from every thread, not to standard output. Materials, like in the library, live as long as the Python
process. Random numbers come from the library's one engine: functions that
draw take seed=None (go on with the engine) or an integer (reseed it first),
so that a seed reproduces a result.)doc";
  m.attr("__version__") = ZQXRAYS_VERSION;
  zqpy::BindErrors(m);
  zqpy::BindLogging(m);
  zqpy::BindMaterials(m);
  zqpy::BindOptical(m);
  zqpy::BindSynchrotron(m);
  zqpy::BindTables(m);
  zqpy::BindRun(m);
  zqpy::BindRecords(m);
}
