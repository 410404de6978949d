#include "zqxrays/app/output/ProgramVersion.hh"

const std::string& ZqProgramVersion() {
  static const std::string version = ZQ_PROGRAM_VERSION;
  return version;
}
