#include "console.hpp"
#include "keys.hpp"

#include <cstdio>
#include <windows.h>

static_assert(virtual_key_page_up == VK_PRIOR && virtual_key_page_down == VK_NEXT &&
              virtual_key_end == VK_END && virtual_key_home == VK_HOME &&
              virtual_key_left == VK_LEFT && virtual_key_up == VK_UP &&
              virtual_key_right == VK_RIGHT && virtual_key_down == VK_DOWN &&
              virtual_key_insert == VK_INSERT && virtual_key_delete == VK_DELETE &&
              virtual_key_f1 == VK_F1 && virtual_key_f12 == VK_F12);

namespace {

void wait_for_key_event(HANDLE keyboard) {
    INPUT_RECORD event{};
    DWORD count = 0;
    // A failed read ends the wait as a key would.
    while (ReadConsoleInputA(keyboard, &event, 1, &count) && count == 1) {
        if (event.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
            if (console_key_ends_wait(key.bKeyDown != FALSE, key.wVirtualKeyCode,
                                      key.uChar.AsciiChar)) {
                return;
            }
        }
    }
}

} // namespace

void set_up_console_streams() {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
}

void wait_for_key() {
    // The console's own input, never standard input, which may be a file or a pipe.
    const HANDLE keyboard =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (keyboard == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD saved_mode = 0;
    if (GetConsoleMode(keyboard, &saved_mode)) {
        // Mode 0: no line input, no echo, and Ctrl-C is a key, not an interrupt.
        const bool waited = SetConsoleMode(keyboard, 0) != FALSE;
        if (waited) {
            wait_for_key_event(keyboard);
            // The rest of a pasted text and keys typed ahead go with the key, so that none of
            // them reaches whatever reads the console next.
            FlushConsoleInputBuffer(keyboard);
        }
        SetConsoleMode(keyboard, saved_mode);
        // The next prompt on a line of its own where standard output is the console, which
        // the farewell left behind its last word; output into a file or a pipe keeps its bytes,
        // and there the console shows only what was typed, ending with Enter.
        const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD output_mode = 0;
        DWORD written = 0;
        if (GetConsoleMode(output, &output_mode)) {
            WriteConsoleA(output, "\r\n", 2, &written, nullptr);
        }
    }
    CloseHandle(keyboard);
}
