#include "console.hpp"
#include "keys.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {

// Long enough for an Escape alone to end the wait without a noticeable delay, and far longer
// than a terminal ever takes between the bytes of one key.
constexpr int rest_of_key_timeout_ms = 100;

// Shared with the signal handlers, which must restore the terminal before the process ends.
int keyboard = -1;
termios saved_mode{};

constexpr std::array handed_back_signals{SIGTERM, SIGHUP, SIGQUIT};
std::array<struct sigaction, handed_back_signals.size()> previous_actions{};

bool enter_key_mode() {
    termios key_mode = saved_mode;
    // A key counts the moment it is pressed, not a line later after Enter.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    // The key is taken, not shown.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Ctrl-C, Ctrl-Z and Ctrl-\ are keys like any other here, not signals.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    // So are Ctrl-V and Ctrl-O, which would otherwise wait for a second key or vanish.
    key_mode.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    // And Ctrl-S and Ctrl-Q, which would otherwise pause and resume output.
    key_mode.c_iflag &= ~static_cast<tcflag_t>(IXON);
    // One byte is enough to wake the read, with no timer.
    key_mode.c_cc[VMIN] = 1;
    key_mode.c_cc[VTIME] = 0;
    return tcsetattr(keyboard, TCSANOW, &key_mode) == 0;
}

void leave_key_mode() {
    tcsetattr(keyboard, TCSANOW, &saved_mode);
}

// The disposition is back to the default on entry (SA_RESETHAND), so the signal raised again
// ends the process as it would have without us, once the terminal is handed back.
void hand_back_terminal_and_die(int signal_number) {
    leave_key_mode();
    raise(signal_number);
}

void catch_ending_signals() {
    struct sigaction action {};
    action.sa_handler = hand_back_terminal_and_die;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < handed_back_signals.size(); ++i) {
        sigaction(handed_back_signals[i], &action, &previous_actions[i]);
    }
}

void release_ending_signals() {
    for (std::size_t i = 0; i < handed_back_signals.size(); ++i) {
        sigaction(handed_back_signals[i], &previous_actions[i], nullptr);
    }
}

bool more_bytes_arrive() {
    pollfd ready{keyboard, POLLIN, 0};
    int result = 0;
    do {
        result = poll(&ready, 1, rest_of_key_timeout_ms);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

void read_one_key() {
    std::array<char, 64> bytes{};
    std::size_t count = 0;
    while (count < bytes.size()) {
        const ssize_t got = read(keyboard, bytes.data() + count, bytes.size() - count);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return; // a failed read, or a terminal that hung up, ends the wait as well
        }
        count += static_cast<std::size_t>(got);
        // A key that sends several bytes is taken whole, so that none of it is left behind
        // for whatever reads the terminal next.
        if (is_whole_key(std::string_view(bytes.data(), count)) || !more_bytes_arrive()) {
            return;
        }
    }
}

} // namespace

void show_output_at_once_on_console() {
    if (isatty(STDOUT_FILENO) != 0) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
}

void wait_for_key() {
    // The terminal itself, never standard input, which may be a file or a pipe.
    keyboard = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (keyboard < 0) {
        return;
    }
    if (tcgetattr(keyboard, &saved_mode) == 0) {
        catch_ending_signals();
        if (enter_key_mode()) {
            read_one_key();
        }
        leave_key_mode();
        release_ending_signals();
    }
    close(keyboard);
    keyboard = -1;
}
