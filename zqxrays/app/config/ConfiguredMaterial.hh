// The material of one configuration entry. Materials are host-wide and live
// until the program ends, so a process that builds several set-ups (a Python
// session running one configuration after another) meets the materials of the
// earlier ones again: an entry whose definition (source, formula or element,
// density, state) equals the one a material of that name was built from here
// gets that material back; NIST compounds are looked up by name as the host
// does. A name taken by a material of another definition is refused.
#pragma once

#include "zqxrays/app/config/RunConfig.hh"

#include <string>

class ZqMaterial;

// The material, or null with the reason in `why` (the host's report, when it
// refused the material, is raised through its exception handler).
ZqMaterial* ZqBuildConfiguredMaterial(const ZqMaterialConfig& entry, std::string& why);
