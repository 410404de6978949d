#include "zqxrays/host/transport/LayerResponse.hh"

#include "zqxrays/binding/eloss/StoppingPower.hh"
#include "zqxrays/binding/materials/IonisationParameters.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/particles/StandardParticles.hh"
#include "zqxrays/host/ionisation/PaiTable.hh"

#include <algorithm>
#include <cmath>
#include <stdexcept>

ZqLayerResponse::Straggling ZqLayerResponse::DefaultStraggling(const ZqMaterial& material) {
  return material.GetState() == kStateGas ? Straggling::kPai : Straggling::kLandau;
}

double ZqLayerResponse::ElectronEnergyOfRange(const ZqMaterial& material, double range) {
  const ZqIonisationParameters parameters(&material);
  const ZqStoppingPower power(ZqElectron::Definition(), parameters);
  // The range from a lowest energy, ten times I, where the formula still holds
  // (taken as E / 2 S(E) below it, the range of a loss growing like 1/E),
  // integrated in log E on 50 nodes a decade up to 1e5 MeV.
  const double low = std::max(1.0e-3, 10.0 * parameters.GetMeanExcitationEnergy());
  const double step = std::log(10.0) / 50.0;
  double energy = low;
  double length = 0.5 * low / power.DEDX(low);
  if (!(range > length)) {
    return low;
  }
  while (energy < 1.0e5) {
    const double next = energy * std::exp(step);
    const double piece = 0.5 * (energy / power.DEDX(energy) + next / power.DEDX(next)) * step;
    if (length + piece >= range) {
      return energy * std::exp(step * (range - length) / piece);
    }
    length += piece;
    energy = next;
  }
  return energy;
}

ZqLayerResponse::ZqLayerResponse(const ZqMaterial& material, const Settings& settings,
                                 std::shared_ptr<const ZqPaiTable> pai)
    : fStraggling(settings.straggling.value_or(DefaultStraggling(material))),
      fPai(fStraggling == Straggling::kPai ? std::move(pai) : nullptr),
      fDeltaCut(ElectronEnergyOfRange(material, settings.thickness)) {
  if (fStraggling == Straggling::kPai && !fPai) {
    throw std::invalid_argument("PAI straggling without the material's table");
  }
  if (settings.readout) {
    fReadout.emplace(*settings.readout);
  }
}
