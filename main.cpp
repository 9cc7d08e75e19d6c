/*
 * Readies the console streams before the dialog, whose result becomes the exit status.
 */
#include "console/console.hpp"
#include "dialog/dialog.hpp"

int main() {
    set_up_console_streams();
    return run_dialog();
}
