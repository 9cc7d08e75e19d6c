"""A compile job's stand-in: counts itself among the jobs running at once in the folder given,
for a while, and keeps the most it saw there in the file "most"."""

import fcntl
import os
import sys
import time

folder = sys.argv[1]
os.makedirs(folder, exist_ok=True)


def count(change):
    with open(os.path.join(folder, "lock"), "a", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        paths = [os.path.join(folder, name) for name in ("running", "most")]
        running, most = (int(open(path, encoding="utf-8").read()) if os.path.exists(path) else 0
                         for path in paths)
        running += change
        for path, value in zip(paths, (running, max(most, running))):
            with open(path, "w", encoding="utf-8") as file:
                file.write(str(value))


count(1)
time.sleep(1)
count(-1)
