#include "fuzz/ConfigFuzzTarget.hh"

#include "zqxrays/app/RunSetup.hh"
#include "zqxrays/app/config/RunConfig.hh"
#include "zqxrays/app/factories/ProcessFactory.hh"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A message the program would print with status 2 must say where the fault is.
void RequireField(const ZqConfigError& error) {
  if (error.field.empty() && error.message.find(" at byte ") == std::string::npos &&
      error.message.find("cannot read") == std::string::npos) {
    std::fprintf(stderr, "configuration error without a field: %s\n", error.What().c_str());
    std::abort();
  }
}

// The gamma-distributed and straw radiators take seconds to tabulate: they are
// read and checked, but not built, so that the fuzzer keeps its pace.
bool QuickToBuild(const ZqRunConfig& config) {
  for (const ZqProcessConfig& process : config.processes) {
    if (process.type.find("Gamma") != std::string::npos ||
        process.type.find("Straw") != std::string::npos) {
      return false;
    }
  }
  return true;
}

} // namespace

void ZqFuzzConfigInput(const std::uint8_t* data, std::size_t size) {
  static const ZqProcessFactory factory;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ZqRunConfig config;
  if (const auto error = ZqParseRunConfigText(text, "fuzz input", factory, config)) {
    RequireField(*error);
    return;
  }
  if (!QuickToBuild(config)) {
    return;
  }
  ZqConfigError error;
  if (!ZqRunSetup::Build(config, factory, error)) {
    RequireField(error);
  }
}
