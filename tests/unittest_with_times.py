"""Runs tests as `python3 -m unittest` does, with the same arguments, and writes each case's
time after its result, so that a log shows which case took long on a busy machine."""

import sys
import time
import unittest


class ResultWithTimes(unittest.TextTestResult):
    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def stopTest(self, test):
        super().stopTest(test)
        self.stream.writeln(f"    ({time.monotonic() - self.started:.1f} s)")
        self.stream.flush()


class RunnerWithTimes(unittest.TextTestRunner):
    resultclass = ResultWithTimes


if __name__ == "__main__":
    sys.argv[0] = "python3 -m unittest"
    unittest.main(module=None, testRunner=RunnerWithTimes)
