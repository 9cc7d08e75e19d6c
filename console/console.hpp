#pragma once

// Makes every character written to standard output show at once when it is a console
// (elsewhere output stays buffered). In a web page, whose terminal is the console, standard
// input and output are the page's terminal.
void set_up_console_streams();

// Waits for one key press on the console's own keyboard device, not on standard input, and
// discards it. Returns at once when there is no console.
void wait_for_key();
