#pragma once

// Every width the search can scan at, for each processor: one block each, widest first. An
// entry says how the processor is asked whether it runs that width, and how the scan is built:
//
//   IN_BASELINE(bits, unit)               the build's baseline has the unit: built here, always run
//   FOR_TARGET(bits, unit, target, asked) built here for the function target `target`, run where
//                                         `asked` is true
//   BUILT_APART(bits, unit, asked)        built from divisors/scan_apart.cpp, compiled once for
//                                         the unit with its flags (divisors/scans.cmake), where the
//                                         compiler cannot build it function by function with the
//                                         shared scan inlined; run where `asked` is true
//
// `unit` names the vector unit that the processor is asked for as Linux names it in /proc/cpuinfo,
// or as the processor's architecture names it where Linux reports no such thing (RISC-V's
// vector length); IN_BASELINE's asks nothing, and its `unit` only names the scan. The scalar scan,
// 32 bits, ends every list; cmake/targets.txt gives each target's widths, and a test checks they
// agree. Units that many processors of an architecture have, yet its Debian baseline does not
// promise, are built apart or for a target and chosen where the processor has them.

#include <cstdint>
#if defined(__linux__) && (defined(__arm__) || defined(__s390x__) || defined(__mips64) ||          \
                           defined(__loongarch64) || defined(__riscv))
#include <sys/auxv.h>
#endif
#if defined(__linux__) && (defined(__mips64) || defined(__loongarch64))
#include <asm/hwcap.h>
#endif

// GCC and clang only: the scans are GNU vector extensions, whose lanes become the target's own
// vector instructions. Other compilers keep the scalar scan.
#if !defined(__GNUC__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)

// x86-64: AVX-512 and AVX2 where cpuid says so, so that one program serves every processor.
#elif defined(__x86_64__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    FOR_TARGET(512, avx512bw, gnu::target("avx512bw"), __builtin_cpu_supports("avx512bw"))         \
    FOR_TARGET(256, avx2, gnu::target("avx2"), __builtin_cpu_supports("avx2"))                     \
    IN_BASELINE(128, sse2)

// 32-bit x86: SSE2, which every processor since the Pentium 4 has.
#elif defined(__i386__) && !defined(__SSE2__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    FOR_TARGET(128, sse2, gnu::target("sse2"), __builtin_cpu_supports("sse2"))

// 32-bit ARM: NEON, which every Raspberry Pi since the second has.
#elif defined(__arm__) && !defined(__ARM_NEON) && defined(__linux__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    FOR_TARGET(128, neon, gnu::target("fpu=neon"), getauxval(AT_HWCAP) & HWCAP_ARM_NEON)

// IBM Z: the vector facility, z13 on. GCC on IBM Z inlines nothing across a change of target.
#elif defined(__s390x__) && !defined(__VX__) && defined(__linux__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    BUILT_APART(128, vx, getauxval(AT_HWCAP) & HWCAP_S390_VX)

// 64-bit MIPS: MSA, Loongson 3A4000 on. GCC has no function target on MIPS.
#elif defined(__mips64) && !defined(__mips_msa) && defined(__linux__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    BUILT_APART(128, msa, getauxval(AT_HWCAP) & HWCAP_MIPS_MSA)

// 64-bit RISC-V: the vector extension (RVV 1.0), SpacemiT K1 and Sophgo SG2044 on, from GCC 14
// and clang 17, which make GNU vector lanes into its instructions (older ones would emulate
// them, slower than the scalar scan). GCC 14's function target stops with an internal error on
// lanes such as these. Where the vector registers hold 256 bits or more (Zvl256b, as the K1's
// and M1's do), 256-bit lanes, each vector one register; 128-bit lanes elsewhere.
#elif defined(__riscv) && __riscv_xlen == 64 && !defined(__riscv_vector) && defined(__linux__) &&  \
    (__GNUC__ >= 14 || __clang_major__ >= 17)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    BUILT_APART(256, zvl256b, riscv_vector_register_bytes() >= 32)                                 \
    BUILT_APART(128, v, riscv_vector_register_bytes() >= 16)

// The bytes of a vector register, 0 without the vector extension. Linux reports the extension,
// not the registers' length: that is the processor's vlenb, read only where Linux says the
// extension is there (on any other processor the read is an illegal instruction), and by its
// number, 0xc22, which an assembler knows no name for without the extension.
inline unsigned long riscv_vector_register_bytes() {
    if ((getauxval(AT_HWCAP) & (1UL << ('V' - 'A'))) == 0) {
        return 0;
    }
    unsigned long bytes = 0;
    __asm__ volatile("csrr %0, 0xc22" : "=r"(bytes));
    return bytes;
}

// LoongArch: LASX, 3A5000 on, where the kernel reports it (no function target there either),
// and LSX, which Debian's baseline has.
#elif defined(__loongarch64) && !defined(__loongarch_asx) && defined(__linux__)
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)                                    \
    BUILT_APART(256, lasx, getauxval(AT_HWCAP) & HWCAP_LOONGARCH_LASX)                             \
    IN_BASELINE(128, lsx)

// Where the baseline has a 128-bit unit: NEON on ARM64, AltiVec on POWER, and a build for it
// elsewhere. On WebAssembly the build decides (-msimd128), since a module cannot ask: the web
// page loads the one built with SIMD where the browser runs it.
#elif defined(__SSE2__) || defined(__ARM_NEON) || defined(__ALTIVEC__) || defined(__VX__) ||       \
    defined(__mips_msa) || defined(__loongarch_sx) || defined(__wasm_simd128__) ||                 \
    (defined(__riscv_vector) && (__GNUC__ >= 14 || __clang_major__ >= 17))
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART) IN_BASELINE(128, baseline)

// Elsewhere the scalar scan alone: 32-bit MIPS (see doc/platforms.md), RISC-V before GCC 14.
#else
#define EVERY_VECTOR_SCAN(IN_BASELINE, FOR_TARGET, BUILT_APART)
#endif
