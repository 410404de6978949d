// What the stand-in host does with the photons the processes make, beyond
// recording them where they are created. Everything is off by default: then
// every photon is recorded and dropped, as without transport.
#pragma once

// How a scattering of X-ray photons is treated.
enum class ZqScattering {
  kFollowed, // the photon scatters and is followed on
  kRemoved,  // the scattering ends the photon: counted as removed, nothing deposited
  kOff       // the scattering is left out of the attenuation
};

struct ZqTransportSettings {
  static constexpr long kDefaultMaxOpticalBounces = 1000;

  bool xrays = false;                             // follow gammas (X-ray photons)
  ZqScattering compton = ZqScattering::kFollowed; // incoherent scattering
  ZqScattering rayleigh = ZqScattering::kFollowed;
  bool fluorescence = false; // K- and L-shell fluorescence photons emitted and followed
  bool optical = false;      // follow optical photons to the photodetectors
  // Optical photons refract and reflect at boundaries (false: they cross
  // every boundary in a straight line).
  bool opticalBoundaries = true;
  // Reflections, transmissions and scatterings of one optical photon before
  // it is given up.
  long maxOpticalBounces = kDefaultMaxOpticalBounces;
};
