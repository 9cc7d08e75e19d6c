#include "console/console.hpp"
#include "dialog.hpp"
#include "divisors/divisors.hpp"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>

namespace {

// No text carries a line end; std::endl writes each one and flushes.
constexpr const char* intro_text = "Programm gibt die Teilermenge einer natuerlichen Zahl aus.";
constexpr const char* range_text = "Groesste Zahl ist 4.2 Milliarden, Abbruch mit 0 oder Strg-C.";
constexpr const char* prompt_text = "Zahl: ";
constexpr const char* heading_text = "Teilermenge:";
constexpr const char* bad_input_text = "Falsche Eingabe! Druecken Sie eine beliebige Taste.";
constexpr const char* end_text = "Programm beendet! Druecken Sie eine beliebige Taste.";
constexpr const char* write_error_text = "teilermenge: Fehler beim Schreiben der Ausgabe";

// Once output has failed nobody sees the dialog any more: it stops at once, with the reason
// on standard error and status 1. errno still holds what the failed write gave.
bool output_failed() {
    if (!std::cout.bad()) {
        return false;
    }
    const int reason = errno;
    std::cerr << write_error_text << ": " << std::strerror(reason) << std::endl;
    return true;
}

} // namespace

int run_dialog() {
    std::cout << intro_text << std::endl;
    // The first turn's line end closes this line.
    std::cout << range_text;
    const char* farewell_text = nullptr;
    for (;;) {
        // Flushed here rather than by the read, so that a failed write is known before it.
        std::cout << std::endl << prompt_text << std::flush;
        if (output_failed()) {
            return 1;
        }
        const std::optional<std::uint32_t> number = read_number();
        if (!number) {
            farewell_text = bad_input_text;
            break;
        }
        if (*number == 0) {
            farewell_text = end_text;
            break;
        }
        std::cout << heading_text;
        list_divisors(*number);
        if (output_failed()) {
            return 1;
        }
    }
    // Flushed before the wait, so that the request for a key is seen even when the output
    // goes to a pipe or a file.
    std::cout << farewell_text << std::flush;
    if (output_failed()) {
        return 1;
    }
    wait_for_key();
    return 0;
}
