#pragma once

// The scan of one run of candidates, which share one quotient: for the search, and for the
// files of their own that hold a scan built for a vector unit that the compiler can only target
// file by file: on 64-bit MIPS the 128-bit scan for MSA, on RISC-V the one for its vector
// extension, on LoongArch the 256-bit one for LASX.

#include <cstdint>
#if defined(__linux__) && (defined(__arm__) || defined(__s390x__) || defined(__mips64) ||          \
                           defined(__loongarch64) || defined(__riscv))
#include <sys/auxv.h>
#endif
#if defined(__linux__) && (defined(__mips64) || defined(__loongarch64))
#include <asm/hwcap.h>
#endif

// Each file that includes this has its own copy of all that follows (an anonymous namespace),
// so that the linker can never take the copy built for MSA or LASX where the processor lacks it.
namespace {

// GCC and clang: GNU vector extensions, whose lanes become the target's own vector
// instructions. MSVC lacks them and keeps the scalar scan.
#if defined(__GNUC__)
#define SCAN_IN_VECTOR_LANES 1
#endif

// RISC-V's vector extension (RVV 1.0): GCC 14 and clang 17 on make GNU vector lanes into its
// instructions; older compilers would emulate them, slower than the scalar scan, and keep that.
#if defined(__riscv) && __riscv_xlen == 64 && (__GNUC__ >= 14 || __clang_major__ >= 17)
#define RISCV_VECTOR_LANES 1
#endif

// The 128-bit lanes are real only on a 128-bit vector unit; elsewhere the compiler would
// emulate them, slower than the scalar scan. Where the Debian baseline promises no such unit,
// yet many processors of the architecture have one, the lanes are built for it and chosen when
// the processor has it: NEON on 32-bit ARM (every Raspberry Pi since the second), SSE2 on
// 32-bit x86 (every processor since the Pentium 4), the vector facility on IBM Z (z13 on),
// MSA on 64-bit MIPS (Loongson 3A4000 on), RVV on RISC-V (SpacemiT K1 and Sophgo SG2044 on),
// the last two from a file built with -mmsa or -march=rv64gcv: GCC has no per-function target
// on MIPS, and GCC 14's on RISC-V stops with an internal error on lanes such as these. Everywhere
// else the baseline decides: SSE2 on x86-64, NEON on ARM64, AltiVec on POWER, LSX on LoongArch, and
// on WebAssembly the build (-msimd128), since a module cannot ask: the web page loads the one built
// with SIMD where the browser runs it. 32-bit MIPS keeps the scalar scan (see doc/platforms.md).
#if defined(SCAN_IN_VECTOR_LANES) && defined(__arm__) && !defined(__ARM_NEON) && defined(__linux__)
#define LANES_128_TARGET gnu::target("fpu=neon")
inline bool has_128_bit_vector_unit() {
    return (getauxval(AT_HWCAP) & HWCAP_ARM_NEON) != 0;
}
#elif defined(SCAN_IN_VECTOR_LANES) && defined(__i386__) && !defined(__SSE2__)
#define LANES_128_TARGET gnu::target("sse2")
inline bool has_128_bit_vector_unit() {
    return __builtin_cpu_supports("sse2");
}
#elif defined(SCAN_IN_VECTOR_LANES) && defined(__s390x__) && !defined(__VX__) && defined(__linux__)
#define LANES_128_TARGET gnu::target("arch=z13")
inline bool has_128_bit_vector_unit() {
    return (getauxval(AT_HWCAP) & HWCAP_S390_VX) != 0;
}
#elif defined(SCAN_IN_VECTOR_LANES) && defined(__mips64) && !defined(__mips_msa) &&                \
    defined(__linux__)
#define LANES_128_IN_A_FILE_OF_THEIR_OWN 1
#define LANES_128_TARGET
inline bool has_128_bit_vector_unit() {
    return (getauxval(AT_HWCAP) & HWCAP_MIPS_MSA) != 0;
}
#elif defined(SCAN_IN_VECTOR_LANES) && defined(RISCV_VECTOR_LANES) && !defined(__riscv_vector) &&  \
    defined(__linux__)
#define LANES_128_IN_A_FILE_OF_THEIR_OWN 1
#define LANES_128_TARGET
inline bool has_128_bit_vector_unit() {
    return (getauxval(AT_HWCAP) & (1UL << ('V' - 'A'))) != 0;
}
#elif defined(__SSE2__) || defined(__ARM_NEON) || defined(__ALTIVEC__) || defined(__VX__) ||       \
    defined(__mips_msa) || defined(__loongarch_sx) || defined(__wasm_simd128__) ||                 \
    (defined(__riscv_vector) && defined(RISCV_VECTOR_LANES))
#define LANES_128_TARGET
inline bool has_128_bit_vector_unit() {
    return true;
}
#else
#define LANES_128_TARGET
inline bool has_128_bit_vector_unit() {
    return false;
}
#endif

// The 256-bit lanes on LoongArch: LASX, which the 3A5000 and later have, where the kernel
// reports it, from a file built with -mlasx, since GCC has no per-function target there either.
#if defined(SCAN_IN_VECTOR_LANES) && defined(__loongarch64) && !defined(__loongarch_asx) &&        \
    defined(__linux__)
#define LANES_256_IN_A_FILE_OF_THEIR_OWN 1
inline bool has_256_bit_vector_unit() {
    return (getauxval(AT_HWCAP) & HWCAP_LOONGARCH_LASX) != 0;
}
#endif

inline bool any_remainder_is_zero_plainly(std::uint32_t first, std::uint32_t step,
                                          std::uint32_t from, std::uint32_t count) {
    bool found = false;
    for (std::uint32_t i = from; i < count; ++i) {
        found |= first - i * step == 0;
    }
    return found;
}

#ifdef SCAN_IN_VECTOR_LANES

// Rows of lanes where no three-input OR is at hand: enough independent rows to keep every
// vector port busy, few enough that rows, their accumulators and the step stay in registers.
// Seven fill the sixteen of SSE2, AVX2 and 32-bit NEON. 32-bit x86 has eight: three rows.
// WebAssembly (emscripten): the browser's compiler keeps fewer vectors in registers than the
// processor under it has (Firefox spills from six rows on, and then runs at a third of the
// speed); five rows run in every engine as fast as seven in the best.
#if defined(__wasm__)
constexpr unsigned rows_of_two_input_lanes = 5;
#elif defined(__i386__)
constexpr unsigned rows_of_two_input_lanes = 3;
#else
constexpr unsigned rows_of_two_input_lanes = 7;
#endif

using lanes_512 = std::uint32_t __attribute__((vector_size(64)));
using lanes_256 = std::uint32_t __attribute__((vector_size(32)));
using lanes_128 = std::uint32_t __attribute__((vector_size(16)));

// Whether any of the remainders first, first - step, first - 2 * step, ... (count of them) is
// 0. Rows of lanes take neighbouring candidates side by side, each row a step of its own ahead
// of the last, so that no chain of dependent subtractions holds the vector unit back.
//
// Every remainder r in a run is below 2^31: r < d, and r <= n - d since q >= 1, so 2r < n + 1
// <= 2^32. Hence r is 0 exactly when r - 1, in 32 bits, has its top bit set. The lanes hold
// r - 1 for each candidate and OR it into an accumulator; the top bits of the accumulators tell
// at the end whether any candidate was a divisor.
//
// The template takes the 128-bit lanes' target itself and holds plain arrays: GCC on IBM Z
// inlines nothing across a change of target, not even std::array's operator[].
template <typename lanes>
[[gnu::always_inline, LANES_128_TARGET]] inline bool
any_remainder_is_zero_in_lanes(std::uint32_t first, std::uint32_t step, std::uint32_t count) {
    constexpr std::uint32_t lane_count = sizeof(lanes) / sizeof(std::uint32_t);
    // AVX-512 ORs two rows into an accumulator with one three-input instruction; elsewhere each
    // row has an accumulator of its own, since the compiler turns two ORs into one accumulator
    // into an OR of the rows first, which costs a register copy on two-operand SSE2.
    constexpr bool three_input_or = sizeof(lanes) == 64;
    constexpr unsigned rows = three_input_or ? 8 : rows_of_two_input_lanes;
    constexpr unsigned accumulators = three_input_or ? rows / 2 : rows;
    constexpr std::uint32_t stride = rows * lane_count;
    lanes offsets{};
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        offsets[lane] = lane;
    }
    const std::uint32_t row_step = lane_count * step;
    const std::uint32_t stride_step = stride * step;
    lanes less_one[rows]{};
    less_one[0] = (first - 1) - offsets * step;
#pragma GCC unroll 16
    for (unsigned row = 1; row < rows; ++row) {
        less_one[row] = less_one[row - 1] - row_step;
    }
    lanes zero_seen[accumulators]{};
    std::uint32_t left = count;
    for (; left >= stride; left -= stride) {
#pragma GCC unroll 16
        for (unsigned row = 0; row < rows; ++row) {
            zero_seen[row * accumulators / rows] |= less_one[row];
        }
#pragma GCC unroll 16
        for (unsigned row = 0; row < rows; ++row) {
            less_one[row] -= stride_step;
        }
    }
    lanes any_zero_seen{};
#pragma GCC unroll 16
    for (unsigned k = 0; k < accumulators; ++k) {
        any_zero_seen |= zero_seen[k];
    }
    std::uint32_t top_bits = 0;
    for (std::uint32_t lane = 0; lane < lane_count; ++lane) {
        top_bits |= any_zero_seen[lane];
    }
    return (top_bits >> 31) != 0 || any_remainder_is_zero_plainly(first, step, count - left, count);
}

#endif

} // namespace

// The 128- and 256-bit scans, where they are built in a file of their own.
bool any_remainder_is_zero_128_apart(std::uint32_t first, std::uint32_t step, std::uint32_t count);
bool any_remainder_is_zero_256_apart(std::uint32_t first, std::uint32_t step, std::uint32_t count);
