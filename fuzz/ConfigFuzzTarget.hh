// What the configuration fuzzer does with one input, shared by the libFuzzer
// program (fuzz/ConfigFuzzer.cc) and by the test that replays the kept corpus
// and regression inputs (tests/fuzz/ConfigCorpusTest.cc): the input is read as
// a run configuration; a refused one must name its field (or the byte
// position), and an accepted one is built into a run set-up, which must either
// succeed or name its field too. A broken promise aborts, so that the fuzzer
// keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>

void ZqFuzzConfigInput(const std::uint8_t* data, std::size_t size);
