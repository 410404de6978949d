// A named region of the geometry: a set of logical volumes that processes can
// single out (for instance the radiator of a transition-radiation model).
#pragma once

#include "zqxrays/binding/support/Types.hh"

class ZqRegion {
public:
  explicit ZqRegion(const ZqString& name) : fName(name) {}
  ZqRegion(const ZqRegion&) = delete;
  ZqRegion& operator=(const ZqRegion&) = delete;

  const ZqString& GetName() const { return fName; }

private:
  ZqString fName;
};
