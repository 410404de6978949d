// What became of the optical photons that the host's transport followed in an
// event (or a run: counts add up), and how often they met something on their
// way. Every followed photon ends in exactly one of the first seven counts.
#pragma once

struct ZqOpticalTransportCounts {
  long long photons = 0;                  // followed
  long long detected = 0;                 // by a photodetector layer
  long long undetected = 0;               // entered a photodetector layer, not detected
  long long absorbedInBulk = 0;           // by the material's ABSLENGTH
  long long absorbedAtSurface = 0;        // by a mirror, or at a material without RINDEX
  long long escaped = 0;                  // left the world
  long long killedBouncing = 0;           // given up after the most bounces a photon may make
  long long reflections = 0;              // at interfaces, mirrors and photodetectors
  long long totalInternalReflections = 0; // among the reflections
  long long transmissions = 0;            // crossings into the next medium
  long long rayleighScatterings = 0;

  void Add(const ZqOpticalTransportCounts& other) {
    photons += other.photons;
    detected += other.detected;
    undetected += other.undetected;
    absorbedInBulk += other.absorbedInBulk;
    absorbedAtSurface += other.absorbedAtSurface;
    escaped += other.escaped;
    killedBouncing += other.killedBouncing;
    reflections += other.reflections;
    totalInternalReflections += other.totalInternalReflections;
    transmissions += other.transmissions;
    rayleighScatterings += other.rayleighScatterings;
  }
};
