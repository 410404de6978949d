#include "zqxrays/binding/tables/PhysicsTable.hh"

#include "zqxrays/binding/tables/PhysicsVector.hh"

void ZqPhysicsTable::insertAt(std::size_t index, ZqPhysicsVector* vector) {
  if (index >= fVectors.size()) {
    fVectors.resize(index + 1, nullptr);
  }
  // A vector already in this slot is not deleted.
  fVectors[index] = vector;
}

void ZqPhysicsTable::clearAndDestroy() {
  // Empty slots are null, which delete ignores; a vector held in two slots would be deleted twice.
  for (ZqPhysicsVector* vector : fVectors) {
    delete vector;
  }
  fVectors.clear();
}

void ZqTableDeleter::operator()(ZqPhysicsTable* table) const {
  table->clearAndDestroy();
  delete table;
}

std::shared_ptr<ZqPhysicsTable> ZqMakeSharedPhysicsTable(std::size_t capacity) {
  return std::shared_ptr<ZqPhysicsTable>(new ZqPhysicsTable(capacity), ZqTableDeleter());
}
