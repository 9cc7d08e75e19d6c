// Starts the program on this console with standard input from a file, waits until its key
// wait has taken the console out of line input, then puts a Ctrl-C key press into the
// console's input, as the keyboard would, and ends with the program's exit status (259 if it
// is still running 30 seconds later). In the key wait's raw mode Ctrl-C is a key, which ends the
// wait with status 0; with processed input on, the console would turn it into an interrupt instead.
//
// Usage: ctrl_c_at_key_wait PROGRAM INPUT_FILE
#include <cstdio>
#include <windows.h>

namespace {

bool key_wait_has_begun(HANDLE console_input) {
    DWORD mode = 0;
    return GetConsoleMode(console_input, &mode) && (mode & ENABLE_LINE_INPUT) == 0;
}

void press_ctrl_c(HANDLE console_input) {
    INPUT_RECORD events[2]{};
    for (int i = 0; i < 2; ++i) {
        events[i].EventType = KEY_EVENT;
        KEY_EVENT_RECORD& key = events[i].Event.KeyEvent;
        key.bKeyDown = i == 0 ? TRUE : FALSE;
        key.wRepeatCount = 1;
        key.wVirtualKeyCode = 'C';
        key.wVirtualScanCode = 0x2E;
        key.uChar.AsciiChar = '\x03';
        key.dwControlKeyState = LEFT_CTRL_PRESSED;
    }
    DWORD written = 0;
    WriteConsoleInputA(console_input, events, 2, &written);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: ctrl_c_at_key_wait PROGRAM INPUT_FILE\n", stderr);
        return 2;
    }
    // An interrupt that the console raises is meant for the program, not for this helper.
    SetConsoleCtrlHandler(nullptr, TRUE);
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE input =
        CreateFileA(argv[2], GENERIC_READ, FILE_SHARE_READ, &inherited, OPEN_EXISTING, 0, nullptr);
    const HANDLE console_input =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || console_input == INVALID_HANDLE_VALUE) {
        std::fputs("no input file or no console\n", stderr);
        return 2;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION program{};
    char command[1024];
    std::snprintf(command, sizeof command, "\"%s\"", argv[1]);
    if (!CreateProcessA(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &program)) {
        std::fputs("the program did not start\n", stderr);
        return 2;
    }
    // A bounded wait for the key wait, then for the end.
    for (int tries = 0; tries < 600 && !key_wait_has_begun(console_input); ++tries) {
        if (WaitForSingleObject(program.hProcess, 50) == WAIT_OBJECT_0) {
            break;
        }
    }
    press_ctrl_c(console_input);
    DWORD status = STILL_ACTIVE;
    if (WaitForSingleObject(program.hProcess, 30000) == WAIT_OBJECT_0) {
        GetExitCodeProcess(program.hProcess, &status);
    }
    return static_cast<int>(status);
}
