// The AVX-512 forms of ZqVectorMath's functions, compiled for AVX-512F whatever
// the rest of the library targets; ZqVectorMath calls them only on a processor
// that has it. SLEEF gives the same numbers at every register width.
#pragma once

struct ZqVectorMathTable;

// The table of the forms; for processors with AVX-512F only.
const ZqVectorMathTable& ZqVectorMathAvx512();
