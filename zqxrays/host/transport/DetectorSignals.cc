#include "zqxrays/host/transport/DetectorSignals.hh"

void ZqDetectorSignals::AddSensitive(const std::string& name, const ZqLogicalVolume* volume,
                                     std::shared_ptr<const ZqLayerResponse> response) {
  Sensitive layer;
  layer.name = name;
  layer.volume = volume;
  layer.response = std::move(response);
  fSensitive.push_back(std::move(layer));
}

void ZqDetectorSignals::AddPhotodetector(const std::string& name, const ZqLogicalVolume* volume) {
  fPhotodetectors.push_back({name, volume});
}

ZqDetectorSignals::Sensitive* ZqDetectorSignals::FindSensitive(const ZqLogicalVolume* volume) {
  for (Sensitive& layer : fSensitive) {
    if (layer.volume == volume) {
      return &layer;
    }
  }
  return nullptr;
}

ZqDetectorSignals::Photodetector*
ZqDetectorSignals::FindPhotodetector(const ZqLogicalVolume* volume) {
  for (Photodetector& layer : fPhotodetectors) {
    if (layer.volume == volume) {
      return &layer;
    }
  }
  return nullptr;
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
