// Holds the field of the world or of a logical volume. Not owning the field.
#pragma once

class ZqMagneticField;

class ZqFieldManager {
public:
  explicit ZqFieldManager(const ZqMagneticField* field = nullptr) : fField(field) {}

  const ZqMagneticField* GetDetectorField() const { return fField; }
  void SetDetectorField(const ZqMagneticField* field) { fField = field; }

private:
  const ZqMagneticField* fField;
};
