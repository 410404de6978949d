// The signals of one event in the layers that are read out: per sensitive
// layer the energy deposited by ionisation of charged particles and by
// absorbed X-ray photons (MeV), and the number of XTR photons absorbed in it;
// per photodetector layer the number of optical photons detected. Layers are
// kept in the order they were added; the tallies are cleared per event.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

class ZqLogicalVolume;

class ZqDetectorSignals {
public:
  struct Sensitive {
    std::string name;
    const ZqLogicalVolume* volume;
    double ionisation = 0.0; // MeV
    double photons = 0.0;    // MeV, absorbed X-ray photons less what fluorescence carried away
    long long xtrAbsorbed = 0;
  };
  struct Photodetector {
    std::string name;
    const ZqLogicalVolume* volume;
    long long detected = 0;
  };

  void AddSensitive(const std::string& name, const ZqLogicalVolume* volume);
  void AddPhotodetector(const std::string& name, const ZqLogicalVolume* volume);
  bool Empty() const { return fSensitive.empty() && fPhotodetectors.empty(); }

  // The layer of a volume, or null when it is not read out (one look-up,
  // whatever the number of layers).
  Sensitive* FindSensitive(const ZqLogicalVolume* volume);
  Photodetector* FindPhotodetector(const ZqLogicalVolume* volume);

  void Clear();
  const std::vector<Sensitive>& GetSensitive() const { return fSensitive; }
  const std::vector<Photodetector>& GetPhotodetectors() const { return fPhotodetectors; }

private:
  std::vector<Sensitive> fSensitive;
  std::vector<Photodetector> fPhotodetectors;
  // The position of each read-out volume's layer in the lists above.
  std::unordered_map<const ZqLogicalVolume*, std::size_t> fSensitiveOf;
  std::unordered_map<const ZqLogicalVolume*, std::size_t> fPhotodetectorOf;
};
