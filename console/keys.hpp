#pragma once

#include <string_view>

// True once the bytes read from a terminal hold one whole key: a plain or UTF-8 character,
// or an escape sequence such as an arrow or function key, possibly with Alt. False while
// they are only the start of one, as an Escape alone is until it proves to stand alone.
bool is_whole_key(std::string_view bytes);

// Windows' virtual-key codes of the keys that end the console's key wait without yielding a
// character.
constexpr unsigned short virtual_key_page_up = 0x21;
constexpr unsigned short virtual_key_page_down = 0x22;
constexpr unsigned short virtual_key_end = 0x23;
constexpr unsigned short virtual_key_home = 0x24;
constexpr unsigned short virtual_key_left = 0x25;
constexpr unsigned short virtual_key_up = 0x26;
constexpr unsigned short virtual_key_right = 0x27;
constexpr unsigned short virtual_key_down = 0x28;
constexpr unsigned short virtual_key_insert = 0x2D;
constexpr unsigned short virtual_key_delete = 0x2E;
constexpr unsigned short virtual_key_f1 = 0x70;
constexpr unsigned short virtual_key_f12 = 0x7B;

// Whether one key event of the Windows console ends the key wait: a key press that yields a
// character (Ctrl-C among them, in the raw mode of the wait), or a press of F1 to F12, a
// cursor key, Home, End, Page Up, Page Down, Insert or Delete, with any modifier. Releases,
// and modifier or lock keys pressed alone, do not.
bool console_key_ends_wait(bool key_down, unsigned short virtual_key, char character);
