#include "zqxrays/binding/numerics/VectorForms.hh"

#include <atomic>
#include <stdexcept>

namespace {
bool Supports(ZqVectorForm form) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  switch (form) {
  case ZqVectorForm::kAvx512:
    return __builtin_cpu_supports("avx512f") != 0;
  case ZqVectorForm::kAvx2:
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
  case ZqVectorForm::kBaseline:
    return true;
  }
  return false;
#else
  return form == ZqVectorForm::kBaseline;
#endif
}

ZqVectorForm Widest() {
  for (ZqVectorForm form : {ZqVectorForm::kAvx512, ZqVectorForm::kAvx2}) {
    if (Supports(form)) {
      return form;
    }
  }
  return ZqVectorForm::kBaseline;
}

std::atomic<ZqVectorForm>& Chosen() {
  static std::atomic<ZqVectorForm> chosen{Widest()};
  return chosen;
}
} // namespace

ZqVectorForm ZqVectorForms::Active() {
  return Chosen().load(std::memory_order_relaxed);
}

bool ZqVectorForms::Runs(ZqVectorForm form) {
  return Supports(form);
}

bool ZqVectorForms::HasFma() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma") != 0;
#else
  return false;
#endif
}

void ZqVectorForms::Use(ZqVectorForm form) {
  if (!Supports(form)) {
    throw std::invalid_argument("ZqVectorForms::Use: the processor does not run this form");
  }
  Chosen().store(form, std::memory_order_relaxed);
}
