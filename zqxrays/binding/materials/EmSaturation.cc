/*
 * Keeps a Birks constant per material and uses it to reduce a step's ionising deposit to the part
 * that gives light. Materials are keyed by pointer, so two objects with equal composition need
 * separate constants.
 */
#include "zqxrays/binding/materials/EmSaturation.hh"

#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/MaterialCutsCouple.hh"
#include "zqxrays/binding/support/Exception.hh"

#include <cmath>
#include <sstream>

void ZqEmSaturation::SetBirksConstant(const ZqMaterial* material, double birksConstant) {
  // The finiteness test also stops NaN, which would pass the comparison with 0.
  if (material == nullptr || !std::isfinite(birksConstant) || birksConstant < 0.0) {
    std::ostringstream text;
    text << "Birks constant " << birksConstant << " mm/MeV refused"
         << (material ? " for material " + material->GetName() : ZqString(" without a material"))
         << "; it must be a finite value of 0 or more.";
    ZqException("ZqEmSaturation::SetBirksConstant", "sat001", JustWarning, text.str());
    return;
  }
  fBirksConstants[material] = birksConstant;
}

double ZqEmSaturation::GetBirksConstant(const ZqMaterial* material) const {
  // Uses find because operator[] would insert an entry, and readers must not change the map.
  const auto found = fBirksConstants.find(material);
  return found == fBirksConstants.end() ? 0.0 : found->second;
}

double ZqEmSaturation::VisibleEnergyDeposition(const ZqParticleDefinition*,
                                               const ZqMaterialCutsCouple* couple, double length,
                                               double edep, double nonIonisingEdep) const {
  const double ionising = edep - nonIonisingEdep;
  // Written as a negation so that NaN also gives 0.
  if (!(ionising > 0.0)) {
    return 0.0;
  }
  const double birks = couple ? GetBirksConstant(couple->GetMaterial()) : 0.0;
  if (birks == 0.0 || !(length > 0.0)) {
    return ionising;
  }
  // With kB = 0.1 mm/MeV, 2 MeV over 0.2 mm gives 2 / (1 + 0.1 * 2 / 0.2) = 1 MeV.
  return ionising / (1.0 + birks * ionising / length);
}
