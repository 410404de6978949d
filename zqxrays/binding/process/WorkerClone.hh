// CloneForWorker written once. A process class that can run on several
// threads implements it as
//   std::unique_ptr<ZqVProcess> CloneForWorker() const override { return ZqCloneForWorker(*this); }
// and befriends the helper,
//   template <class Process> friend std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process&);
// which makes the worker instance with the class's worker copy constructor
// (protected: only a worker is a copy).
#pragma once

#include "zqxrays/binding/process/VProcess.hh"

#include <memory>
#include <typeinfo>

// Whether `object` is of exactly the class Kind, not of a class derived from it.
template <class Kind, class Object> bool ZqIsExactly(const Object& object) {
  return typeid(object) == typeid(Kind);
}

// The worker instance of a process of exactly the class Process; null for an
// object of a class derived from Process that does not clone itself, since a
// copy as a Process would lose what the derived class adds.
template <class Process> std::unique_ptr<ZqVProcess> ZqCloneForWorker(const Process& process) {
  if (!ZqIsExactly<Process>(process)) {
    return nullptr;
  }
  return std::unique_ptr<ZqVProcess>(new Process(process));
}
