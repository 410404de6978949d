// The material of one configuration entry. A configuration's names are its
// own: each set-up maps them to the host's materials (ZqRunSetup), so a
// second configuration in one process (a Python session running one
// configuration after another) may define a material of an earlier name
// anew. The host's materials live until the program ends, so an entry whose
// name and definition (source, formula or element, density, state) equal
// those a material was built from here gets that material back; an entry of
// another definition gets a material of its own, under a free host name
// ("name (2)", ...). NIST compounds are looked up by name as the host does.
#pragma once

#include "zqxrays/app/config/RunConfig.hh"

#include <string>

class ZqMaterial;

// The material, or null with the reason in `why` (the host's report, when it
// refused the material, is raised through its exception handler).
ZqMaterial* ZqBuildConfiguredMaterial(const ZqMaterialConfig& entry, std::string& why);
