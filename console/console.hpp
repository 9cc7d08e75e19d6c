#pragma once

// Makes every character written to standard output show at once when it is a console;
// elsewhere output stays buffered.
void show_output_at_once_on_console();

// Waits for one key press on the console's own keyboard device, not on standard input, and
// discards it. Returns at once when there is no console.
void wait_for_key();
