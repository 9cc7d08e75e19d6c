#pragma once

#include <string_view>

// True once the bytes read from a terminal hold one whole key: a plain or UTF-8 character,
// or an escape sequence such as an arrow or function key, possibly with Alt. False while
// they are only the start of one, as an Escape alone is until it proves to stand alone.
bool is_whole_key(std::string_view bytes);
