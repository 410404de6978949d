// libFuzzer entry of the configuration fuzzer; fuzz/build.sh builds it and
// fuzz/run.sh runs it on the kept corpus and the shipped examples.
#include "fuzz/ConfigFuzzTarget.hh"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ZqFuzzConfigInput(data, size);
  return 0;
}
