// Prints a value with the unit of its category that gives a mantissa between 1
// and 1000, e.g. Zqcout << ZqBestUnit(0.0123, "Length") prints "12.3 um".
// Categories: "Length" (internal mm), "Energy" (MeV), "Time" (ns).
#pragma once

#include "zqxrays/binding/support/Types.hh"

#include <ostream>

class ZqBestUnit {
public:
  ZqBestUnit(double value, const ZqString& category);

  friend std::ostream& operator<<(std::ostream& out, const ZqBestUnit& best);

private:
  double fValue;
  ZqString fCategory;
};
