/*
 * Checks two tests for a finished key press: one on the bytes a terminal sends, one on the fields
 * of a Windows console key event. Each has a table of cases built by a function and a loop that
 * puts every row to the function under test. Both are plain calls on made-up values, so no console
 * or keyboard is needed. A failed row is reported by its name and the loop goes on to the next.
 */
#include "console/keys.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct key_case {
    // Filled from a string literal, so it would end early at a zero byte; a key that sends one
    // needs an explicit length.
    std::string bytes; // the complete key as a terminal sends it
    const char* name;
};

// Each key must count as whole only once its last byte is there, so that no byte of it is
// left behind in the terminal; the keys that begin with Escape show that an Escape alone waits
// for what may follow.
std::vector<key_case> key_cases() {
    // Alt-a is written as two adjoining literals because a hex escape takes in every hex digit
    // after it, and the letter a is one. In the Linux console's F1 the second bracket must not
    // count as the end, although a bracket lies in the range of bytes that can end such a
    // sequence.
    return {
        {"a", "letter"},
        {"\r", "Enter"},
        {"\x03", "Ctrl-C"},
        {"\x7f", "Backspace"},
        {"\t", "Tab"},
        {"\xc2\xa7", "section sign"},
        {"\xc3\xa4", "a-umlaut"},
        {"\xdf\xbf", "the last two-byte character"},
        {"\xe0\xa0\x80", "the first three-byte character"},
        {"\xe2\x82\xac", "euro sign"},
        {"\xef\xbf\xbd", "the last three-byte character"},
        {"\xf0\x90\x80\x80", "the first four-byte character"},
        {"\xf0\x9f\x98\x80", "emoji"},
        {"\xf4\x8f\xbf\xbf", "the last character"},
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
        // Tries every proper prefix, the empty one included: for Up these are nothing, Escape
        // alone, and Escape with the bracket.
        for (std::size_t size = 0; size < key.bytes.size(); ++size) {
            EXPECT_FALSE(is_whole_key(key.bytes.substr(0, size))) << key.name << ", " << size;
        }
    }
}

// Synthetic Windows console key events: (key down, virtual-key code, character).
struct console_event_case {
    const char* name;
    bool key_down;
    unsigned short virtual_key;
    // '\0' stands for a key that gives no character, so the virtual-key code has to decide.
    char character;
    bool ends_wait;
};

// Keys that give no character and must not end the wait; f13 is the code right after F12, so it
// catches a range of function keys that reaches one too far.
constexpr unsigned short shift = 0x10, control = 0x11, alt = 0x12, caps_lock = 0x14,
                         num_lock = 0x90, scroll_lock = 0x91, left_windows = 0x5B, pause = 0x13,
                         f13 = 0x7C;

// The released rows repeat the code and character of a pressed row, so key_down alone accounts for
// the different answer.
std::vector<console_event_case> console_event_cases() {
    return {
        {"letter", true, 'A', 'a', true},
        {"digit", true, '7', '7', true},
        {"Space", true, 0x20, ' ', true},
        {"Enter", true, 0x0D, '\r', true},
        {"Escape", true, 0x1B, '\x1b', true},
        {"Backspace", true, 0x08, '\b', true},
        {"Tab", true, 0x09, '\t', true},
        {"Ctrl-C", true, 'C', '\x03', true},
        {"F1", true, virtual_key_f1, '\0', true},
        {"F12", true, virtual_key_f12, '\0', true},
        {"Up", true, virtual_key_up, '\0', true},
        {"Down", true, virtual_key_down, '\0', true},
        {"Left", true, virtual_key_left, '\0', true},
        {"Right", true, virtual_key_right, '\0', true},
        {"Home", true, virtual_key_home, '\0', true},
        {"End", true, virtual_key_end, '\0', true},
        {"Page Up", true, virtual_key_page_up, '\0', true},
        {"Page Down", true, virtual_key_page_down, '\0', true},
        {"Insert", true, virtual_key_insert, '\0', true},
        {"Delete", true, virtual_key_delete, '\0', true},
        {"letter released", false, 'A', 'a', false},
        {"F1 released", false, virtual_key_f1, '\0', false},
        {"Shift alone", true, shift, '\0', false},
        {"Ctrl alone", true, control, '\0', false},
        {"Alt alone", true, alt, '\0', false},
        {"Caps Lock", true, caps_lock, '\0', false},
        {"Num Lock", true, num_lock, '\0', false},
        {"Scroll Lock", true, scroll_lock, '\0', false},
        {"Windows key", true, left_windows, '\0', false},
        {"Pause", true, pause, '\0', false},
        {"F13", true, f13, '\0', false},
    };
}

TEST(ConsoleKeyEndsWait, KeysWithACharacterAndExtendedKeysOnlyWhenPressed) {
    for (const console_event_case& event : console_event_cases()) {
        EXPECT_EQ(console_key_ends_wait(event.key_down, event.virtual_key, event.character),
                  event.ends_wait)
            << event.name;
    }
}

} // namespace
