// The signals of one event in the layers that are read out: per sensitive
// layer the energy deposited by ionisation of charged particles and by
// absorbed X-ray photons (MeV), the number of XTR photons absorbed in it and,
// with a read-out, the charge of that deposit (ZqLayerResponse); per photodetector layer the number
// of optical photons detected. Layers are kept in the order they were added; the tallies are
// cleared per event.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class ZqLayerResponse;
class ZqLogicalVolume;

class ZqDetectorSignals {
public:
  struct Sensitive {
    std::string name;
    const ZqLogicalVolume* volume = nullptr;
    double ionisation = 0.0; // MeV
    double photons = 0.0;    // MeV, absorbed X-ray photons less what fluorescence carried away
    long long xtrAbsorbed = 0;
    double charge = 0.0;       // electrons read out (with a read-out)
    double chargeEnergy = 0.0; // MeV: that charge at the mean gain, charge W / G
    std::shared_ptr<const ZqLayerResponse> response;
  };
  struct Photodetector {
    std::string name;
    const ZqLogicalVolume* volume;
    long long detected = 0;
  };

  void AddSensitive(const std::string& name, const ZqLogicalVolume* volume,
                    std::shared_ptr<const ZqLayerResponse> response = nullptr);
  void AddPhotodetector(const std::string& name, const ZqLogicalVolume* volume);
  bool Empty() const { return fSensitive.empty() && fPhotodetectors.empty(); }

  // The layer of a volume, or null when it is not read out (one look-up,
  // whatever the number of layers).
  Sensitive* FindSensitive(const ZqLogicalVolume* volume);
  Photodetector* FindPhotodetector(const ZqLogicalVolume* volume);

  void Clear();
  const std::vector<Sensitive>& GetSensitive() const { return fSensitive; }
  std::vector<Sensitive>& GetSensitive() { return fSensitive; }
  const std::vector<Photodetector>& GetPhotodetectors() const { return fPhotodetectors; }

private:
  std::vector<Sensitive> fSensitive;
  std::vector<Photodetector> fPhotodetectors;
  // The position of each read-out volume's layer in the lists above.
  std::unordered_map<const ZqLogicalVolume*, std::size_t> fSensitiveOf;
  std::unordered_map<const ZqLogicalVolume*, std::size_t> fPhotodetectorOf;
};
