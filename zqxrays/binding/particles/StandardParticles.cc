/*
 * Expands the table of standard particles three times: into constructors and Definition()
 * functions, into calls that create every type, and into one string of names.
 */
#include "zqxrays/binding/particles/StandardParticles.hh"

#define ZQ_DEFINE_STANDARD_PARTICLE(Class, Accessor, name, mass, charge, pdg, kind)                \
  Class::Class() : ZqParticleDefinition(name, mass, charge, pdg, kind) {}                          \
  Class* Class::Definition() {                                                                     \
    static Class* instance = new Class();                                                          \
    return instance;                                                                               \
  }
ZQ_STANDARD_PARTICLES(ZQ_DEFINE_STANDARD_PARTICLE)
#undef ZQ_DEFINE_STANDARD_PARTICLE

void ZqCreateStandardParticles() {
#define ZQ_CREATE_STANDARD_PARTICLE(Class, ...) Class::Definition();
  // Types that already exist are not made again, so repeated calls are harmless.
  ZQ_STANDARD_PARTICLES(ZQ_CREATE_STANDARD_PARTICLE)
#undef ZQ_CREATE_STANDARD_PARTICLE
}

const char* ZqStandardParticleNames() {
#define ZQ_STANDARD_PARTICLE_NAME(Class, Accessor, name, ...) ", " name
  // Adjacent literals join into ", gamma, opticalphoton, e-" and so on; + 2 skips the leading
  // comma and space.
  static const char* names = ZQ_STANDARD_PARTICLES(ZQ_STANDARD_PARTICLE_NAME) + 2;
#undef ZQ_STANDARD_PARTICLE_NAME
  return names;
}
