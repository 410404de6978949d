// An HDF5 object (file, dataset, type, space, attribute) closed by its own
// close function when the handle goes out of scope.
#pragma once

#include <hdf5.h>

class ZqHdf5Handle {
public:
  ZqHdf5Handle(hid_t id, herr_t (*close)(hid_t)) : fId(id), fClose(close) {}
  ~ZqHdf5Handle() {
    if (fId >= 0) {
      fClose(fId);
    }
  }
  ZqHdf5Handle(const ZqHdf5Handle&) = delete;
  ZqHdf5Handle& operator=(const ZqHdf5Handle&) = delete;
  hid_t get() const { return fId; }
  bool valid() const { return fId >= 0; }

private:
  hid_t fId;
  herr_t (*fClose)(hid_t);
};
