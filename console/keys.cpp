#include "keys.hpp"

#include <cstddef>
#include <string_view>

namespace {

constexpr char escape = '\x1b';

std::size_t utf8_length(unsigned char lead) {
    if (lead < 0xC0) {
        return 1; // ASCII, or a stray continuation byte taken as it is
    }
    if (lead < 0xE0) {
        return 2;
    }
    if (lead < 0xF0) {
        return 3;
    }
    return lead < 0xF8 ? 4 : 1;
}

bool is_parameter_or_intermediate_byte(unsigned char ch) {
    return ch >= 0x20 && ch <= 0x3F;
}

// After "ESC [" or "ESC O": parameters such as "1;5" up to one final byte, as in "ESC [ 1 ; 5 A"
// for Ctrl-Up or "ESC O P" for F1.
bool is_whole_sequence_body(std::string_view body) {
    for (const char ch : body) {
        const auto byte = static_cast<unsigned char>(ch);
        if (!is_parameter_or_intermediate_byte(byte)) {
            return true; // the final byte, or something no terminal sends: either way, done
        }
    }
    return false;
}

bool is_whole_escape_key(std::string_view rest) {
    if (rest.empty()) {
        return false;
    }
    switch (rest[0]) {
    case '[':
        // The Linux console sends F1 to F5 as "ESC [ [ A" to "ESC [ [ E".
        if (rest.size() >= 2 && rest[1] == '[') {
            return rest.size() >= 3;
        }
        return is_whole_sequence_body(rest.substr(1));
    case 'O':
        return is_whole_sequence_body(rest.substr(1));
    case escape:
        return is_whole_escape_key(rest.substr(1)); // Alt with a key that sends a sequence
    default:
        return is_whole_key(rest); // Alt with a character
    }
}

} // namespace

bool is_whole_key(std::string_view bytes) {
    if (bytes.empty()) {
        return false;
    }
    if (bytes[0] == escape) {
        return is_whole_escape_key(bytes.substr(1));
    }
    return bytes.size() >= utf8_length(static_cast<unsigned char>(bytes[0]));
}

bool console_key_ends_wait(bool key_down, unsigned short virtual_key, char character) {
    if (!key_down) {
        return false;
    }
    if (character != '\0') {
        return true;
    }
    return (virtual_key >= virtual_key_page_up && virtual_key <= virtual_key_down) ||
           virtual_key == virtual_key_insert || virtual_key == virtual_key_delete ||
           (virtual_key >= virtual_key_f1 && virtual_key <= virtual_key_f12);
}
