#include "zqxrays/binding/particles/Deuteron.hh"

// Mass in MeV and charge in units of the positron charge (current PDG values).
ZqDeuteron::ZqDeuteron()
    : ZqParticleDefinition("deuteron", 1875.61294257, +1.0, 1000010020, "nucleus") {}

ZqDeuteron* ZqDeuteron::Definition() {
  static ZqDeuteron* instance = new ZqDeuteron();
  return instance;
}
