#include "console/keys.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct key_case {
    std::string bytes; // the complete key as a terminal sends it
    const char* name;
};

// Each key must count as whole only once its last byte is there, so that no byte of it is
// left behind in the terminal.
std::vector<key_case> key_cases() {
    return {
        {"a", "letter"},
        {"\r", "Enter"},
        {"\x03", "Ctrl-C"},
        {"\x7f", "Backspace"},
        {"\t", "Tab"},
        {"\xc3\xa4", "a-umlaut"},
        {"\xe2\x82\xac", "euro sign"},
        {"\xf0\x9f\x98\x80", "emoji"},
        {"\x1b[A", "Up"},
        {"\x1b[1;5D", "Ctrl-Left"},
        {"\x1bOA", "Up in application mode"},
        {"\x1b[H", "Home"},
        {"\x1b[4~", "End"},
        {"\x1b[5~", "Page Up"},
        {"\x1b[2~", "Insert"},
        {"\x1b[3;2~", "Shift-Delete"},
        {"\x1bOP", "F1"},
        {"\x1b[[A", "F1 on the Linux console"},
        {"\x1b[15;2~", "Shift-F5"},
        {"\x1b[24;7~", "Ctrl-Alt-F12"},
        {"\x1b[1;2P", "Shift-F1"},
        {"\x1b"
         "a",
         "Alt-a"},
        {"\x1b\xc3\xb6", "Alt-o-umlaut"},
        {"\x1b\x1b[A", "Alt-Up"},
    };
}

TEST(IsWholeKey, OnlyOnceTheLastByteIsThere) {
    for (const key_case& key : key_cases()) {
        EXPECT_TRUE(is_whole_key(key.bytes)) << key.name;
        for (std::size_t size = 0; size < key.bytes.size(); ++size) {
            EXPECT_FALSE(is_whole_key(key.bytes.substr(0, size))) << key.name << ", " << size;
        }
    }
}

TEST(IsWholeKey, EscapeAloneWaitsForWhatMayFollow) {
    EXPECT_FALSE(is_whole_key("\x1b"));
}

} // namespace
