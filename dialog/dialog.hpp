#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>

// Runs the whole conversation on the standard streams; returns the exit status.
int run_dialog();

// Reads one unsigned decimal number in the classic "C" manner, one character at a time, and
// leaves the first character it does not use in the stream. No value means the read failed;
// the stream then stays failed, and so does a stream whose input has ended.
std::optional<std::uint32_t> read_number(std::istream& in);
std::optional<std::uint32_t> read_number();
