// A scan built apart (BUILT_APART in divisors/scans.hpp): compiled once for each vector unit that
// divisors/scans.cmake builds apart for the processor, with that unit's flags, its width as
// SCAN_BITS and its name as SCAN_UNIT.
#include "remainder_scan.hpp"

#define SCAN_BUILT_APART(bits, unit)                                                               \
    DEFINE_VECTOR_SCAN(any_remainder_is_zero_##bits##_##unit, lanes_##bits, )
#define SCAN_OF(bits, unit) SCAN_BUILT_APART(bits, unit)
SCAN_OF(SCAN_BITS, SCAN_UNIT)
