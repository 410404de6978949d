// The vector forms a test can compare on this processor, and a guard that
// computes in one of them for its lifetime.
#pragma once

#include "zqxrays/binding/numerics/VectorForms.hh"

#include <string>
#include <vector>

// Every form the processor runs, the baseline first. Without fused
// multiply-adds the baseline's SLEEF functions are other code (their last
// bits may differ), so it is left out where wider forms would be compared to it.
inline std::vector<ZqVectorForm> ComparableVectorForms() {
  std::vector<ZqVectorForm> forms;
  for (ZqVectorForm form : {ZqVectorForm::kBaseline, ZqVectorForm::kAvx2, ZqVectorForm::kAvx512}) {
    if (ZqVectorForms::Runs(form) && (form != ZqVectorForm::kBaseline || ZqVectorForms::HasFma())) {
      forms.push_back(form);
    }
  }
  return forms;
}

inline std::string VectorFormName(ZqVectorForm form) {
  switch (form) {
  case ZqVectorForm::kAvx512:
    return "AVX-512F";
  case ZqVectorForm::kAvx2:
    return "AVX2";
  case ZqVectorForm::kBaseline:
    break;
  }
  return "baseline";
}

class UsingVectorForm {
public:
  explicit UsingVectorForm(ZqVectorForm form) : fPrevious(ZqVectorForms::Active()) {
    ZqVectorForms::Use(form);
  }
  ~UsingVectorForm() { ZqVectorForms::Use(fPrevious); }
  UsingVectorForm(const UsingVectorForm&) = delete;
  UsingVectorForm& operator=(const UsingVectorForm&) = delete;

private:
  ZqVectorForm fPrevious;
};
