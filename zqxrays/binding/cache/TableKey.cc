#include "zqxrays/binding/cache/TableKey.hh"

#include "zqxrays/binding/materials/Element.hh"
#include "zqxrays/binding/materials/Material.hh"
#include "zqxrays/binding/materials/SandiaTable.hh"

#include <xxhash.h>

#include <cstdio>
#include <new>

namespace {
XXH3_state_t* State(void* state) {
  return static_cast<XXH3_state_t*>(state);
}
} // namespace

ZqTableKey::ZqTableKey() : fState(XXH3_createState()) {
  if (fState == nullptr) {
    throw std::bad_alloc();
  }
  XXH3_128bits_reset(State(fState));
}

ZqTableKey::~ZqTableKey() {
  XXH3_freeState(State(fState));
}

void ZqTableKey::AddBytes(const void* data, std::size_t size) {
  XXH3_128bits_update(State(fState), data, size);
}

ZqTableKey& ZqTableKey::Add(double value) {
  AddBytes(&value, sizeof value);
  return *this;
}

ZqTableKey& ZqTableKey::Add(long long value) {
  AddBytes(&value, sizeof value);
  return *this;
}

ZqTableKey& ZqTableKey::Add(const std::string& text) {
  Add(static_cast<long long>(text.size()));
  AddBytes(text.data(), text.size());
  return *this;
}

ZqTableKey& ZqTableKey::Add(const ZqMaterial& material) {
  Add(material.GetName()).Add(material.GetDensity()).Add(material.GetElectronDensity());
  const std::size_t elements = material.GetNumberOfElements();
  Add(static_cast<long long>(elements));
  for (std::size_t i = 0; i < elements; ++i) {
    const ZqElement& element = *material.GetElement(i);
    Add(element.GetZ()).Add(element.GetA());
    Add(material.GetFractionVector()[i]).Add(material.GetVecNbOfAtomsPerVolume()[i]);
  }
  if (const ZqSandiaTable* sandia = material.GetSandiaTable()) {
    const std::size_t intervals = sandia->GetNumberOfIntervals();
    Add(static_cast<long long>(intervals));
    for (std::size_t i = 0; i <= intervals; ++i) {
      const double energy = sandia->GetIntervalEnergy(i);
      Add(energy);
      // The coefficients of the interval (of the high tail at the last node)
      // and of the low tail below the table.
      AddBytes(sandia->GetSandiaCofForMaterial(energy), 4 * sizeof(double));
    }
    AddBytes(sandia->GetSandiaCofForMaterial(0.5 * ZqSandiaTable::kMinEnergy), 4 * sizeof(double));
  }
  return *this;
}

ZqTableKey::Digest ZqTableKey::GetDigest() const {
  const XXH128_hash_t hash = XXH3_128bits_digest(State(fState));
  return {hash.low64, hash.high64};
}

std::string ZqTableKey::Digest::Hex() const {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(high),
                static_cast<unsigned long long>(low));
  return text;
}

std::string ZqTableKey::Hex() const {
  return GetDigest().Hex();
}
