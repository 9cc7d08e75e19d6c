"""Fails if Windows object files keep 256- or 512-bit vectors on the stack, where an aligned
access would crash: Windows aligns the stack to 16 bytes only.

Usage: wide_vectors_on_stack.py OBJDUMP OBJECT...
"""

import re
import subprocess
import sys

# Relative to the stack or frame pointer, of 64-bit Windows (rsp, rbp) or of 32-bit (esp, ebp).
WIDE_VECTOR_ON_STACK = re.compile(r"%[yz]mm\d+.*\(%[re][sb]p\)|\(%[re][sb]p\).*%[yz]mm\d+")


def main():
    objdump, *objects = sys.argv[1:]
    found = []
    for path in objects:
        listing = subprocess.run([objdump, "-d", "--no-show-raw-insn", path], check=True,
                                 capture_output=True, text=True).stdout
        found += [f"{path}: {line.strip()}" for line in listing.splitlines()
                  if WIDE_VECTOR_ON_STACK.search(line)]
    print("\n".join(found) or f"no wide vector on the stack in {len(objects)} object files")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
