// CLHEP's Hep3Vector::rotateUz, inline: v, given in the frame whose z axis is
// the unit vector u, turned into the global frame. The same arithmetic as
// CLHEP's, so the same results bit for bit, without the call into the shared
// library (the optical generators turn two vectors per photon).
#pragma once

#include <CLHEP/Vector/ThreeVector.h>

#include <cmath>

inline void ZqRotateUz(CLHEP::Hep3Vector& v, const CLHEP::Hep3Vector& u) {
  const double u1 = u.x();
  const double u2 = u.y();
  const double u3 = u.z();
  double up = u1 * u1 + u2 * u2;
  if (up > 0) {
    up = std::sqrt(up);
    const double px = v.x();
    const double py = v.y();
    const double pz = v.z();
    v.set((u1 * u3 * px - u2 * py) / up + u1 * pz, (u2 * u3 * px + u1 * py) / up + u2 * pz,
          -up * px + u3 * pz);
  } else if (u3 < 0.) {
    v.set(-v.x(), v.y(), -v.z()); // u along -z: a turn by pi about y
  }
}
