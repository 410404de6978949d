// The material "stack mixture" of an XTR stack radiator's layer: its plates
// and gaps mixed by mass at the stack's mean density. Plates of thickness tp
// and density rho_p with gaps of tg and rho_g weigh rho_p tp + rho_g tg per
// period, so the mixture has the density (rho_p tp + rho_g tg) / (tp + tg) and
// the plate's elements with the share rho_p tp / (rho_p tp + rho_g tg) of the
// mass, the gas's with the rest; its state is the plate's. A photon crossing a
// whole number of periods meets as many atoms as in the stack, so that the
// mixture absorbs it as the stack does, and the radiator's particle loses
// the stack's energy in it. Its name says what it is made of, e.g. "stack
// mixture of 0.015 mm Polyethylene and 0.235 mm Air, Dry (near sea level)".
#pragma once

#include "zqxrays/app/config/RunConfig.hh"

#include <string>

class ZqMaterial;

std::string ZqStackMixtureName(const ZqStackMixtureConfig& mixture);

// The plate's share of the mixture's mass, rho_p tp / (rho_p tp + rho_g tg).
double ZqStackMixturePlateShare(const ZqStackMixtureConfig& mixture, const ZqMaterial& plate,
                                const ZqMaterial& gas);

// The mixture of the two materials, or null with the reason. Materials live as
// long as the program: a mixture met again (another set-up of the same
// radiator) is the same material.
ZqMaterial* ZqBuildStackMixture(const ZqStackMixtureConfig& mixture, const ZqMaterial& plate,
                                const ZqMaterial& gas, std::string& why);
