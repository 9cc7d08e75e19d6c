// The page's terminal is the console: the worker that runs the program hands every written
// byte to the page at once, and waits on the page for the next typed line and for the key.
#include "console.hpp"

#include <emscripten.h>
#include <iostream>
#include <streambuf>

namespace {

// The functions behind Module.console are the worker's (web/worker.js).
EM_JS(void, show_on_page, (const char* bytes, int count),
      { Module.console.show(HEAPU8.slice(bytes, bytes + count)); });

// Fills the buffer with typed bytes once the page has a whole line (or the rest of a pasted
// one); 0 is the end of input, Ctrl-D on an empty line.
EM_ASYNC_JS(int, take_typed_bytes, (char* buffer, int room), {
    const bytes = await Module.console.take(room);
    HEAPU8.set(bytes, buffer);
    return bytes.length;
});

EM_ASYNC_JS(void, wait_for_key_on_page, (), { await Module.console.waitForKey(); });

// Unbuffered, as standard output is on a terminal: every divisor shows the moment it is found.
struct page_output : std::streambuf {
    int_type overflow(int_type ch) override {
        if (!traits_type::eq_int_type(ch, traits_type::eof())) {
            const char byte = traits_type::to_char_type(ch);
            show_on_page(&byte, 1);
        }
        return traits_type::not_eof(ch);
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        show_on_page(bytes, static_cast<int>(count));
        return count;
    }
};

struct page_input : std::streambuf {
    char line[256];
    int_type underflow() override {
        const int count = take_typed_bytes(line, sizeof line);
        if (count <= 0) {
            return traits_type::eof();
        }
        setg(line, line, line + count);
        return traits_type::to_int_type(line[0]);
    }
};

page_output output;
page_input input;

} // namespace

void set_up_console_streams() {
    std::cout.rdbuf(&output);
    std::cin.rdbuf(&input);
}

void wait_for_key() {
    wait_for_key_on_page();
}
