// The pieces of the zqxrays Python module: one Bind function per concern, and
// the helpers they share for arguments, arrays and configurations.
#pragma once

#include <pybind11/iostream.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "zqxrays/binding/support/VExceptionHandler.hh"

#include <nlohmann/json.hpp>

#include <CLHEP/Vector/ThreeVector.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

class ZqMaterial;
class ZqParticleDefinition;
class ZqProcessFactory;
class ZqRunSetup;
struct ZqRunConfig;

namespace zqpy {

namespace py = pybind11;

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Arguments that the module checks itself, passed on as they come: their
// type in the signatures Python shows (and in the stubs, zqxrays.pyi) says
// what they accept.
struct MaterialLike { // a Material or a material name
  static constexpr auto kPythonType = py::detail::const_name("Material | str");
  py::object value;
};
struct VectorLike { // three numbers (x, y, z)
  static constexpr auto kPythonType = py::detail::const_name("Sequence[float]");
  py::object value;
};
struct ArrayLike { // numbers of any array shape
  static constexpr auto kPythonType = py::detail::const_name("numpy.typing.ArrayLike");
  py::object value;
};

// An argument that cannot be used: raised as ValueError with "name: why".
[[noreturn]] void Refuse(const std::string& argument, const std::string& why);

// A number as the program's messages print it (%g).
std::string NumberText(double x);

// A failure of the library met outside a report: raised as FatalError.
[[noreturn]] void RaiseFatal(const std::string& why);

// Keeps the library's reports raised during its lifetime instead of passing
// them on, so that a refusal becomes the text of a ValueError.
class ReportCapture : public ZqVExceptionHandler {
public:
  ReportCapture();
  ~ReportCapture() override;
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  bool Notify(const char* origin, const char* code, ZqExceptionSeverity severity,
              const char* description) override;
  // The last report, or the fallback when there was none.
  std::string Last(const std::string& fallback) const;

private:
  ZqVExceptionHandler* fPrevious;
  std::string fLast;
};

// The set-up's warnings of results that will be empty, as RuntimeWarning
// with the program's text.
void WarnOfSetUp(const ZqRunSetup& setup);

// A material made through the module, with the configuration entry that makes
// it again (so that tables and runs built from parameters can name it).
struct Material {
  ZqMaterial* material;
  nlohmann::json entry;
};

// The material a parameter names: a Material, or the name of one made
// through the module, or else a NIST compound name.
Material MaterialArgument(const MaterialLike& argument, const std::string& name);

// The particle type of a standard particle name.
const ZqParticleDefinition* ParticleArgument(const std::string& name);

// A 3-vector from a sequence of three finite numbers.
CLHEP::Hep3Vector VectorArgument(const VectorLike& numbers, const std::string& argument);

// A seed: None, or an integer from 0 to 2147483647.
std::optional<long> SeedArgument(const py::object& seed);
// Reseeds the library's random engine unless the seed is None.
void Seed(const py::object& seed);

// Held by every call into the library: one call at a time, whichever Python
// thread makes it. A thread that must wait lets go of the interpreter lock
// meanwhile, so that a call which released it (a table build, a run) can take
// it back for its callbacks and warnings. The same thread may enter again,
// but not from a progress callable (see CallbackScope). While it is held, the
// calling thread's Zqcerr writes to Python's sys.stderr (so that a notebook
// shows it), and when the outermost lock is let go the library's console
// lines go to Python's logging (LogLibraryLines), unless the lock is taken
// without the console (by destructors, which may run while the interpreter
// shuts down).
class LibraryLock {
public:
  // `reading`: a call that only reads (a pure function, a material's data),
  // which may be made from a progress callable too; every other call is
  // refused there (see CallbackScope).
  explicit LibraryLock(bool console = true, bool reading = false);
  ~LibraryLock();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;

private:
  std::unique_ptr<py::scoped_ostream_redirect> fErr; // by the outermost lock only
};

// Calls f(x, y) for every pair of elements of a and b (arrays or numbers)
// broadcast against each other as numpy broadcasts them, without copying
// either to the broadcast shape: numpy's own error (MemoryError, TypeError)
// when one cannot be read as an array of numbers, ValueError naming the
// arguments when the shapes do not broadcast.
void ForEachBroadcast(const py::handle& a, const py::handle& b, const char* names,
                      const std::function<void(double, double)>& f);
// The array of f(x, y) over the broadcast shape; MemoryError when it cannot
// be allocated.
Doubles Broadcast(const py::handle& a, const py::handle& b, const char* names,
                  const std::function<double(double, double)>& f);

// Marks the time a progress callable given to the module runs, called from a
// run or a table build that is under way: the module refuses calls that would
// change what the call under way uses (its thread's geometry and random
// engine, the materials) meanwhile, with a RuntimeError naming the call under
// way; calls that only read (ReadingLock) go on.
class CallbackScope {
public:
  explicit CallbackScope(const char* call);
  ~CallbackScope();
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

private:
  const char* fPrevious;
};

// The lock of a call that only reads.
struct ReadingLock : LibraryLock {
  ReadingLock() : LibraryLock(true, true) {}
};

// Hands the library's console lines (Zqcout of every thread) written since
// the last call to the logger "zqxrays" at level INFO. With the interpreter
// lock held.
void LogLibraryLines();

// The checked run description of a configuration: a dict, or the path of a
// JSON file (str or os.PathLike). ValueError with the reader's message.
void ReadConfig(const py::object& config, const ZqProcessFactory& factory, ZqRunConfig& out);

// A JSON value as the Python object json.loads would give.
py::object ToPython(const nlohmann::json& value);

// The process-wide registry of process types.
const ZqProcessFactory& Factory();

void BindErrors(py::module_& m);
void BindLogging(py::module_& m);
void BindMaterials(py::module_& m);
void BindOptical(py::module_& m);
void BindSynchrotron(py::module_& m);
void BindTables(py::module_& m);
void BindRun(py::module_& m);
void BindRecords(py::module_& m);

} // namespace zqpy

namespace pybind11::detail {
template <class T>
struct type_caster<
    T, enable_if_t<std::is_same_v<T, zqpy::MaterialLike> || std::is_same_v<T, zqpy::VectorLike> ||
                   std::is_same_v<T, zqpy::ArrayLike>>> {
  PYBIND11_TYPE_CASTER(T, T::kPythonType);
  bool load(handle source, bool) {
    value.value = reinterpret_borrow<object>(source);
    return true;
  }
  static handle cast(const T& argument, return_value_policy, handle) {
    return argument.value.inc_ref();
  }
};
} // namespace pybind11::detail
