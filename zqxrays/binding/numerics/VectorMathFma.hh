// The one-number-at-a-time forms of ZqVectorMath's functions with SLEEF's
// fused multiply-add code, the numbers of the AVX2 and AVX-512 forms; compiled
// for FMA whatever the rest of the library targets, and called only on a
// processor that has it.
#pragma once

struct ZqVectorMathTable;

// The table of the forms; for processors with FMA only.
const ZqVectorMathTable& ZqVectorMathFma();
