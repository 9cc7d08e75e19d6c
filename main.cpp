#include "console/console.hpp"
#include "dialog/dialog.hpp"

int main() {
    show_output_at_once_on_console();
    return run_dialog();
}
