// Shared handle to a touchable: tracks, step points and secondaries share one
// touchable object, released with the last handle.
#pragma once

#include "zqxrays/binding/geometry/VTouchable.hh"

#include <memory>

class ZqTouchableHandle {
public:
  ZqTouchableHandle() = default;
  explicit ZqTouchableHandle(std::shared_ptr<const ZqVTouchable> touchable)
      : fTouchable(std::move(touchable)) {}

  const ZqVTouchable* operator()() const { return fTouchable.get(); }
  const ZqVTouchable* operator->() const { return fTouchable.get(); }
  explicit operator bool() const { return fTouchable != nullptr; }

private:
  std::shared_ptr<const ZqVTouchable> fTouchable;
};
