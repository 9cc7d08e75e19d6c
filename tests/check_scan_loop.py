"""Checks the inner loop of each vector scan as the compiler made it, from the disassembly of
the object that holds it (read as scripts/show-scan-loops prints it): there, and at most as
many instructions as the table of targets says, none of which reads or writes the stack. A scan with more rows of
lanes than the processor has vector registers spills them there, and runs slower than the
scalar scan, though every list stays right.

Usage: check_scan_loop.py OBJDUMP EXPECTED OBJECT...
EXPECTED is the table's loop column: width:instructions, comma-separated, as 128:17. A loop
shorter than that passes: a newer compiler may well save an instruction.
"""

import importlib.machinery
import importlib.util
import os
import re
import subprocess
import sys

PRINTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                       "show-scan-loops")
_loader = importlib.machinery.SourceFileLoader("show_scan_loops", PRINTER)
_spec = importlib.util.spec_from_loader("show_scan_loops", _loader)
show_scan_loops = importlib.util.module_from_spec(_spec)
_loader.exec_module(show_scan_loops)

# An operand addressed through the stack or frame pointer: x86's esp, rsp, ebp and rbp; ARM's
# and RISC-V's sp; POWER's r1, also as an indexed form's base or index, or added to; MIPS's and
# LoongArch's sp; IBM Z's r15.
STACK = re.compile(r"\(%[er][sb]p\)|\(%[er][sb]p,|\[sp\b|\(r1\)|,r1(,|$|\s)|\(\$?sp\)|\$sp\b"
                   r"|\(%r15\)|,%r15\)")


def faults(listings, wanted):
    """The scans' loops found in the disassembly listings, by width, and what is wrong with
    them against the widths and the most instructions wanted."""
    loops = {}
    for listing in listings:
        for name, instructions in show_scan_loops.functions(listing).items():
            # The scan of a width, the low halves' (any_remainder_is_zero_256_avx2), not the
            # 32-bit scan that it calls (any_remainder_is_zero_256_avx2_in_whole_lanes).
            if match := re.search(r"any_remainder_is_zero_(\d+)(_[a-z0-9]+)?\(", name):
                loop = show_scan_loops.first_loop(instructions)
                if int(match.group(1)) in wanted and loop:
                    loops[int(match.group(1))] = loop
    wrong = []
    for width, count in sorted(wanted.items(), reverse=True):
        loop = loops.get(width, [])
        if not loop:
            wrong.append(f"no {width}-bit loop")
        elif len(loop) > count:
            wrong.append(f"the {width}-bit loop has {len(loop)} instructions, more than {count}")
        if any(STACK.search(text) for text in loop):
            wrong.append(f"the {width}-bit loop uses the stack")
    return loops, wrong


def main():
    objdump, expected, *objects = sys.argv[1:]
    wanted = {int(width): int(count) for width, count in
              (item.split(":") for item in expected.split(","))}
    listings = [subprocess.run([objdump, "-d", "--no-show-raw-insn", "-C", path], check=True,
                               capture_output=True, text=True).stdout for path in objects]
    loops, wrong = faults(listings, wanted)
    for width in sorted(wanted, reverse=True):
        loop = loops.get(width, [])
        print(f"{width} bits: {len(loop)} instructions")
        for text in loop:
            print("   ", text)
    for line in wrong:
        print(line)
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
