// `zqxrays merge OUT DIR...`: merges the result folders of `zqxrays run` over
// ranges of events of one run (same program version, configuration and seed)
// into the result folder of their joint range, byte for byte the folder of
// one run of those events. The folders may be given in any order; their
// ranges must neither overlap nor leave events out between them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Returns the exit status: 0 written, 1 the output could not be written (it
// keeps its previous content), 2 folders that cannot be merged, or an output
// that may not be replaced, with the cause on `err` (nothing written).
int ZqMergeResultFolders(const std::string& output, const std::vector<std::string>& inputs,
                         std::ostream& out, std::ostream& err);
