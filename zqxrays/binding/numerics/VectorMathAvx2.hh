// The AVX2 forms of ZqVectorMath's functions, compiled for AVX2 whatever the
// rest of the library targets; ZqVectorMath calls them only on a processor
// that has AVX2 and FMA.
#pragma once

struct ZqVectorMathTable;

// The table of the forms; for processors with AVX2 and FMA only.
const ZqVectorMathTable& ZqVectorMathAvx2();
