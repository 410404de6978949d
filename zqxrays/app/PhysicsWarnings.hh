// The set-up's warnings of physics that a run of a configuration leaves out
// or makes depend on its steps, each with the field it concerns:
// - electromagnetic showers: a gun of e-, e+ or gammas above the critical
//   energy of a material whose path through it exceeds 0.1 radiation length
//   ("showers are not simulated: ..."): bremsstrahlung and pair production are
//   not followed, so that the particle's radiative loss leaves the set-up;
// - photons above 800 keV with transport.xrays: the X-ray transport's cross
//   sections end there and such photons cross everything without interacting;
//   a process whose one-in-a-million hardest photons of the run lie above, or
//   a gun of such gammas;
// - yields by particle type read at each step's deposit: the light then
//   depends on the step size (`"yield_table": "stopping"` does not).
#pragma once

#include "zqxrays/app/config/RunConfig.hh"

#include <map>
#include <string>
#include <vector>

class ZqMaterial;
class ZqProcessFactory;

// Radiation lengths of a material along the gun's path above which a shower
// is called not simulated.
inline constexpr double kZqShowerRadiationLengths = 0.1;

// The warnings of a checked configuration whose layers are built: the
// materials of the layers by their names, and the world's material.
std::vector<ZqConfigError> ZqPhysicsWarnings(const ZqRunConfig& config,
                                             const ZqProcessFactory& factory,
                                             const std::map<std::string, const ZqMaterial*>& layers,
                                             const ZqMaterial* world);

// The critical energy (MeV) of electrons in a material: the kinetic energy at
// which their radiative stopping power equals their collision stopping power.
double ZqCriticalEnergy(const ZqMaterial& material);
