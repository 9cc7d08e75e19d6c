#include "console/console.hpp"
#include "dialog.hpp"
#include "divisors/divisors.hpp"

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

} // namespace

int run_dialog() {
    std::cout << intro_text << std::endl;
    // The first turn's line end closes this line.
    std::cout << range_text;
    const char* farewell_text = nullptr;
    for (;;) {
        std::cout << std::endl << prompt_text;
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
    }
    // Flushed before the wait, so that the request for a key is seen even when the output
    // goes to a pipe or a file.
    std::cout << farewell_text << std::flush;
    wait_for_key();
    // Output that could not be written (a full disk, a closed standard output) must not pass
    // for a finished dialog.
    if (std::cout.bad()) {
        std::cerr << write_error_text << std::endl;
        return 1;
    }
    return 0;
}
