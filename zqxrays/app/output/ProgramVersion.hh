// The version of this build of the program, as every output records it: what
// `git describe --always --dirty` said of the source tree when the build was
// configured, or the project's version when the source is no git checkout.
#pragma once

#include <string>

const std::string& ZqProgramVersion();
