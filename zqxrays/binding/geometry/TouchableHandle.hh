// Shared handle to a touchable: tracks, step points and secondaries share one
// touchable object, released with the last handle.
//
// Threads: a handle and its copies belong to one thread (the thread whose
// navigator made the touchable, which tracks the particles holding them). The
// count of the copies is a plain integer, not an atomic one: the optical
// processes copy the handle of a step into each of its thousands of photon
// tracks, and an atomic count would cost a locked instruction per copy and per
// release. A handle made from the same shared pointer on another thread has a
// count of its own.
#pragma once

#include "zqxrays/binding/geometry/VTouchable.hh"

#include <memory>
#include <utility>

class ZqTouchableHandle {
public:
  ZqTouchableHandle() = default;
  explicit ZqTouchableHandle(std::shared_ptr<const ZqVTouchable> touchable)
      : fShared(touchable != nullptr ? new Shared{std::move(touchable), 1} : nullptr) {}
  ZqTouchableHandle(const ZqTouchableHandle& other) : fShared(other.fShared) { Acquire(); }
  ZqTouchableHandle(ZqTouchableHandle&& other) noexcept
      : fShared(std::exchange(other.fShared, nullptr)) {}
  ZqTouchableHandle& operator=(const ZqTouchableHandle& other) {
    if (fShared != other.fShared) {
      Release();
      fShared = other.fShared;
      Acquire();
    }
    return *this;
  }
  ZqTouchableHandle& operator=(ZqTouchableHandle&& other) noexcept {
    if (this != &other) {
      Release();
      fShared = std::exchange(other.fShared, nullptr);
    }
    return *this;
  }
  ~ZqTouchableHandle() { Release(); }

  const ZqVTouchable* operator()() const { return fShared ? fShared->touchable.get() : nullptr; }
  const ZqVTouchable* operator->() const { return (*this)(); }
  explicit operator bool() const { return fShared != nullptr; }

private:
  // The touchable and the number of handles to it.
  struct Shared {
    std::shared_ptr<const ZqVTouchable> touchable;
    long handles;
  };
  void Acquire() {
    if (fShared != nullptr) {
      ++fShared->handles;
    }
  }
  void Release() {
    if (fShared != nullptr && --fShared->handles == 0) {
      delete fShared;
    }
    fShared = nullptr;
  }

  Shared* fShared = nullptr;
};
