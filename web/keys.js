// Which key sends what to the dialog, as a terminal sends it, before the terminal's widget has
// started and beside it.

// What the terminal sends for a key: its character (with AltGr too), a control character for
// Ctrl and a letter, and a sequence that begins with Escape for the keys that have one. Other
// keys are left to the browser (null): Ctrl-Shift ones, as to paste, and Shift-Tab, which leaves
// the terminal backwards, as it does once the terminal has started.
const sequences = new Map(Object.entries({
    Enter: "\r", Backspace: "\x7f", Tab: "\t", Escape: "\x1b",
    ArrowUp: "\x1b[A", ArrowDown: "\x1b[B", ArrowRight: "\x1b[C", ArrowLeft: "\x1b[D",
    Home: "\x1b[H", End: "\x1b[F", Insert: "\x1b[2~", Delete: "\x1b[3~",
    PageUp: "\x1b[5~", PageDown: "\x1b[6~",
}));
export function sent_by_key(event) {
    if (event.isComposing || event.metaKey) {
        return null;
    }
    if (Array.from(event.key).length === 1 && event.ctrlKey === event.altKey) {
        return event.key;
    }
    if (event.ctrlKey && !event.altKey && !event.shiftKey && /^[a-z]$/i.test(event.key)) {
        return String.fromCharCode(event.key.toUpperCase().charCodeAt(0) - 64);
    }
    if (event.ctrlKey || event.altKey || (event.key === "Tab" && event.shiftKey)) {
        return null;
    }
    return sequences.get(event.key) ?? null;
}

// What an input without a key of its own sends, as on-screen keyboards and input methods send
// Enter and Backspace; null for the rest, which comes as typed text.
export function sent_by_input(input_type) {
    return { insertLineBreak: "\r", insertParagraph: "\r", deleteContentBackward: "\x7f" }[
        input_type] ?? null;
}

// Tab is a key of the dialog, as on a terminal. Escape, then Tab (or Shift-Tab) leaves the
// terminal for the page's buttons, as the page says beside them: the key is left to the browser.
let escape_pressed = false;
export function leaves_terminal(event) {
    const leaves = event.key === "Tab" && escape_pressed;
    escape_pressed = event.key === "Escape";
    return leaves;
}
