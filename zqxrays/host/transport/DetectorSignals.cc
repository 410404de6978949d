#include "zqxrays/host/transport/DetectorSignals.hh"

void ZqDetectorSignals::AddSensitive(const std::string& name, const ZqLogicalVolume* volume,
                                     std::shared_ptr<const ZqLayerResponse> response) {
  fSensitiveOf.emplace(volume, fSensitive.size()); // the first layer of a volume counts
  Sensitive layer;
  layer.name = name;
  layer.volume = volume;
  layer.response = std::move(response);
  fSensitive.push_back(std::move(layer));
}

void ZqDetectorSignals::AddPhotodetector(const std::string& name, const ZqLogicalVolume* volume) {
  fPhotodetectorOf.emplace(volume, fPhotodetectors.size());
  fPhotodetectors.push_back({name, volume});
}

ZqDetectorSignals::Sensitive* ZqDetectorSignals::FindSensitive(const ZqLogicalVolume* volume) {
  const auto it = fSensitiveOf.find(volume);
  return it != fSensitiveOf.end() ? &fSensitive[it->second] : nullptr;
}

ZqDetectorSignals::Photodetector*
ZqDetectorSignals::FindPhotodetector(const ZqLogicalVolume* volume) {
  const auto it = fPhotodetectorOf.find(volume);
  return it != fPhotodetectorOf.end() ? &fPhotodetectors[it->second] : nullptr;
}

void ZqDetectorSignals::Clear() {
  for (Sensitive& layer : fSensitive) {
    layer.ionisation = layer.photons = layer.charge = layer.chargeEnergy = 0.0;
    layer.xtrAbsorbed = 0;
  }
  for (Photodetector& layer : fPhotodetectors) {
    layer.detected = 0;
  }
}
