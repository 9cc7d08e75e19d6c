#include "console.hpp"
#include "keys.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The terminal's read timer counts in tenths of a second. Long enough for an Escape alone to
// end the wait without a noticeable delay, and far longer than a terminal ever takes between
// the bytes of one key.
constexpr cc_t rest_of_key_timeout_tenths = 1;

// Every signal whose default action ends the program: POSIX's, Linux's own (MIPS has SIGEMT
// where the others have SIGSTKFLT), and the real-time signals, which are counted when the
// program runs. Each hands the terminal back, then ends the program as it would have ended
// without us. SIGKILL and SIGSTOP cannot be caught, and leave the terminal in the key wait's
// mode.
#if defined(__linux__) && defined(SIGSTKFLT)
#define LINUX_ENDING_SIGNALS SIGPOLL, SIGPWR, SIGSTKFLT,
#elif defined(__linux__)
#define LINUX_ENDING_SIGNALS SIGPOLL, SIGPWR, SIGEMT,
#else
#define LINUX_ENDING_SIGNALS
#endif
constexpr std::array ending_signals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP,
                                    SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
                                    SIGUSR2, SIGPIPE,   SIGALRM, SIGTERM, SIGXCPU,
                                    SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  LINUX_ENDING_SIGNALS};

// Every signal whose handler touches the terminal: those that end the program, once it has
// handed the terminal back (at the keyboard Ctrl-C is a key during the wait, so a SIGINT can
// only come from outside), a stop from outside, and the continuing after any stop. Each
// handler runs with all of them blocked, and so does the main code whenever it switches the
// mode: a handler therefore always finds `mode_in_force` telling the truth, and no two
// switches of mode interleave.
std::vector<int> caught_signals() {
    std::vector<int> caught(ending_signals.begin(), ending_signals.end());
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) {
        caught.push_back(real_time);
    }
#endif
    caught.push_back(SIGTSTP);
    caught.push_back(SIGCONT);
    return caught;
}
std::array<struct sigaction, NSIG> previous_actions{};

// Shared with the signal handlers: written before they are installed, or while the caught
// signals are blocked.
int keyboard = -1;
termios saved_mode{};
termios key_mode{};
termios rest_of_key_mode{};
// Which mode the wait has put in force, none before and after it. A handler may read it at any
// instruction of the main code, so it must never be seen half written: a volatile sig_atomic_t
// is read and written whole on every processor, where an atomic pointer is not lock-free on
// every one (ARMv5's is not).
constexpr std::sig_atomic_t no_mode = 0;
constexpr std::sig_atomic_t in_key_mode = 1;
constexpr std::sig_atomic_t in_rest_of_key_mode = 2;
volatile std::sig_atomic_t mode_in_force = no_mode;

const termios* mode_for(std::sig_atomic_t mode) {
    if (mode == in_key_mode) {
        return &key_mode;
    }
    return mode == in_rest_of_key_mode ? &rest_of_key_mode : nullptr;
}

bool set_mode(const termios* mode, int when) {
    return tcsetattr(keyboard, when, mode) == 0;
}

// Made before the handlers are installed: a handler may not allocate.
sigset_t caught_set{};

void make_caught_set() {
    sigemptyset(&caught_set);
    for (const int signal_number : caught_signals()) {
        sigaddset(&caught_set, signal_number);
    }
}

// Puts a mode in force with no handler able to run in between; no_mode hands the saved mode
// back, discarding the input still pending, so that no pasted or typed-ahead bytes reach
// whatever reads the terminal next. False if the terminal refused the mode.
bool switch_mode(std::sig_atomic_t mode) {
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &caught_set, &previous);
    mode_in_force = mode;
    const bool switched =
        mode != no_mode ? set_mode(mode_for(mode), TCSANOW) : set_mode(&saved_mode, TCSAFLUSH);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return switched;
}

void make_key_modes() {
    key_mode = saved_mode;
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
    // Once a key has begun, a read returns with whatever has come within the timer, or with
    // nothing: the terminal's own timer works on every system, where poll() on a terminal
    // device does not.
    rest_of_key_mode = key_mode;
    rest_of_key_mode.c_cc[VMIN] = 0;
    rest_of_key_mode.c_cc[VTIME] = rest_of_key_timeout_tenths;
}

// SA_RESETHAND put the default action back on entry, and the signal stays blocked until the
// handler returns, so raising it again ends the process as it would have without us, with a
// core dump where that is the default, once the terminal is handed back. A fault (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL) that the processor raised comes again at the same instruction, and
// then ends the process there. The typed-ahead input is discarded, as on the way out without
// a signal.
void hand_back_terminal_and_end(int signal_number) {
    const int saved_errno = errno;
    set_mode(&saved_mode, TCSAFLUSH);
    raise(signal_number);
    errno = saved_errno;
}

// Stopped from outside (Ctrl-Z is a key here): the shell gets the terminal in the mode it
// gave, and the process stops as the default action would have stopped it.
void hand_back_terminal_and_stop(int signal_number) {
    const int saved_errno = errno;
    set_mode(&saved_mode, TCSANOW);
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    struct sigaction ours = {};
    sigaction(signal_number, &stop, &ours);
    sigset_t only_this;
    sigemptyset(&only_this);
    sigaddset(&only_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &only_this, nullptr);
    raise(signal_number); // stops here; SIGCONT, blocked until we return, takes the mode again
    sigprocmask(SIG_BLOCK, &only_this, nullptr);
    sigaction(signal_number, &ours, nullptr);
    errno = saved_errno;
}

// Continued after any stop, by us or by the shell (whose own mode may now be in force).
void take_key_mode_again(int) {
    const int saved_errno = errno;
    if (const std::sig_atomic_t mode = mode_in_force; mode != no_mode) {
        set_mode(mode_for(mode), TCSANOW);
    }
    errno = saved_errno;
}

using signal_handler = void (*)(int);

signal_handler handler_for(int signal_number) {
    if (signal_number == SIGTSTP) {
        return hand_back_terminal_and_stop;
    }
    if (signal_number == SIGCONT) {
        return take_key_mode_again;
    }
    return hand_back_terminal_and_end;
}

void catch_signals() {
    make_caught_set();
    struct sigaction action = {};
    action.sa_mask = caught_set;
    for (const int signal_number : caught_signals()) {
        struct sigaction& previous = previous_actions[signal_number];
        sigaction(signal_number, nullptr, &previous);
        // A signal ignored by whoever started us (nohup, a script) stays ignored.
        if (previous.sa_handler == SIG_IGN) {
            continue;
        }
        action.sa_handler = handler_for(signal_number);
        // No SA_RESTART: a read that a handler interrupts fails with EINTR and is tried
        // again in the mode then in force.
        action.sa_flags = signal_number == SIGTSTP || signal_number == SIGCONT ? 0 : SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

void release_signals() {
    for (const int signal_number : caught_signals()) {
        sigaction(signal_number, &previous_actions[signal_number], nullptr);
    }
}

// Reads bytes of the key; returns how many came, or 0 at the end of the wait: a timer that
// ran out, a failed read, or a terminal that hung up.
std::size_t read_more(char* bytes, std::size_t room) {
    for (;;) {
        const ssize_t got = read(keyboard, bytes, room);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
}

void read_one_key() {
    std::array<char, 64> bytes{};
    std::size_t count = read_more(bytes.data(), bytes.size());
    // A key that sends several bytes is taken whole, so that none of it is left behind for
    // whatever reads the terminal next.
    if (count == 0 || is_whole_key(std::string_view(bytes.data(), count))) {
        return;
    }
    if (!switch_mode(in_rest_of_key_mode)) {
        return; // without the timer, the rest of the key would wait for another key
    }
    while (count < bytes.size() && !is_whole_key(std::string_view(bytes.data(), count))) {
        const std::size_t got = read_more(bytes.data() + count, bytes.size() - count);
        if (got == 0) {
            return;
        }
        count += got;
    }
}

// Started in the background, the program must not take the terminal's mode before the shell
// hands the terminal over: until then the shell's line editor has its own mode in force, and
// saving that one would hand it back at the end. tcdrain changes nothing, yet a background job
// may no more call it than change the mode: the kernel stops the job by SIGTTOU until the
// shell's `fg`, then restarts the call. It fails with EIO when no shell is left to continue the
// job (an orphaned process group), and passes at once where whoever started us lets background
// jobs use the terminal (SIGTTOU ignored or blocked).
bool wait_until_in_foreground() {
    while (tcdrain(keyboard) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

// Whether standard output is the terminal itself, where the farewell, which ends without a line
// end, leaves the cursor behind its last word. Elsewhere (output into a file or a pipe) the
// terminal shows only what was typed, and the Enter that ended the last line put the cursor at
// the start of a new one.
bool output_is_the_terminal() {
    // The terminal's session, ours, identifies it: /dev/tty is a device of its own.
    const pid_t session = tcgetsid(keyboard);
    return session != -1 && tcgetsid(STDOUT_FILENO) == session;
}

} // namespace

void set_up_console_streams() {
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
    if (wait_until_in_foreground() && tcgetattr(keyboard, &saved_mode) == 0) {
        make_key_modes();
        catch_signals();
        // A terminal that refuses the key mode would wait for a whole line: then there is no
        // key wait, as without a terminal.
        const bool waited = switch_mode(in_key_mode);
        if (waited) {
            read_one_key();
        }
        switch_mode(no_mode);
        release_signals();
        // The shell's prompt on a line of its own, written to the terminal, so that standard
        // output keeps its bytes; in the terminal's own mode again, which turns it into the
        // line end that the terminal wants. Also where the terminal refused the key mode: the
        // farewell still left the cursor behind its last word.
        if (output_is_the_terminal()) {
            while (write(keyboard, "\n", 1) < 0 && errno == EINTR) {
            }
        }
    }
    close(keyboard);
    keyboard = -1;
}
