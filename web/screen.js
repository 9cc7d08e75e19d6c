// The screen: the plain text that the page shows first, and the terminal's widget that takes
// over at the first sign of a user (a key, a touch, the mouse), since starting it would keep a
// slow device busy for a second; how it fits the page, what a copy of it gives, and the
// transcript of everything shown, which it shows again broken into rows anew when its width
// changes.
import { erase } from "./line-editing.js";
import { broken, control_sequence, new_row } from "./wrap.js";
import { leaves_terminal } from "./keys.js";

// The terminal's text as large as the page's, which follows the size the browser is set to.
function font_size() {
    return parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
}

// A blinking cursor is motion, which the user may have asked the system to spare them.
const reduced_motion = window.matchMedia("(prefers-reduced-motion: reduce)");
const terminal_element = document.getElementById("terminal");
const first_screen = document.getElementById("first-screen");
export const first_input = document.getElementById("first-input");
let terminal = null; // the widget, once it has started
let fit = null;

// Rows that show nothing are left out of what assistive technology reads, so that a screen
// reader going through the terminal's rows meets text only.
function leave_out_blank_rows() {
    const accessible_rows = terminal_element.querySelector(".xterm-accessibility-tree");
    const leave_out = () => {
        for (const row of accessible_rows.children) {
            if (row.textContent.trim() === "") {
                row.setAttribute("aria-hidden", "true");
            } else {
                row.removeAttribute("aria-hidden");
            }
        }
    };
    leave_out();
    new MutationObserver(leave_out)
        .observe(accessible_rows, { childList: true, characterData: true, subtree: true });
}

// The page takes the height of the visual viewport, which on a phone ends where the on-screen
// keyboard begins, so that the prompt stays in sight; times its scale, which pinch-zoom changes
// and the keyboard does not.
export function fit_to_viewport() {
    const viewport = window.visualViewport;
    if (viewport) {
        document.documentElement.style.setProperty(
            "--viewport-height", `${viewport.height * viewport.scale}px`);
    }
    if (terminal === null) {
        first_screen.scrollTop = first_screen.scrollHeight;
        return;
    }
    const size = font_size();
    if (terminal.options.fontSize !== size) {
        terminal.options.fontSize = size;
    }
    fit.fit();
    terminal.scrollToBottom();
}

// What the terminal can scroll back to, in rows.
const scrollback = 10000;

// Everything shown is kept, and shown again, broken into rows anew (wrap.js), when the
// terminal's width changes, as when a phone turns: as many lines as the terminal can scroll
// back to and show (each takes a row or more), cut back to that many once it holds twice as
// many, so that a long session holds steady memory.
let transcript = "";
let transcript_lines = 0;
let screen_row = new_row();

function keep(text) {
    transcript += text;
    for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) {
        transcript_lines += 1;
    }
    const kept = scrollback + (terminal?.rows ?? 100);
    if (transcript_lines > 2 * kept) {
        let cut = -1;
        for (let left = transcript_lines - kept; left > 0; left--) {
            cut = transcript.indexOf("\n", cut + 1);
        }
        transcript = transcript.slice(cut + 1);
        transcript_lines = kept;
    }
}

export function draw(text) {
    keep(text);
    const columns = terminal !== null ? terminal.cols : Infinity;
    if (terminal !== null) {
        terminal.write(broken(screen_row, text, columns));
    } else {
        broken(screen_row, text, columns);
        show_plainly(text);
    }
}

// Whether the screen's row holds nothing yet.
export function at_row_start() {
    return screen_row.column === 0;
}

// Before the terminal has started: the text as it reads, each piece appended, so that the
// screen as a live region says what is new; the echo's erase takes back a character.
function show_plainly(text) {
    for (const part of text.replace(control_sequences, "").split(erases)) {
        const last = first_screen.lastChild;
        if (part === erase && last !== null) {
            const characters = Array.from(last.data).slice(0, -1);
            if (characters.length > 0) {
                last.data = characters.join("");
            } else {
                last.remove();
            }
        } else if (part !== "" && part !== erase) {
            first_screen.append(part.replaceAll("\r", ""));
        }
    }
    first_screen.scrollTop = first_screen.scrollHeight;
}

const control_sequences = new RegExp(control_sequence.source, "g");
const erases = new RegExp(`(${erase})`);

let shown_columns = 0;
function show_again() {
    shown_columns = terminal.cols;
    screen_row = new_row();
    // The reset in line with what is still to be shown, so that none of it comes after.
    terminal.write(`\x1bc${broken(screen_row, transcript, terminal.cols)}`);
}

// A copy gives the text as written: the rows that the page broke joined again by the one blank
// that was written there, the blanks that filled a row's end left out. The terminal's own copy
// keeps those and loses that.
function selection_as_written() {
    const range = terminal.getSelectionPosition();
    const buffer = terminal.buffer.active;
    let text = "";
    for (let y = range.start.y; y <= range.end.y; y++) {
        const row = buffer.getLine(y);
        const from = y === range.start.y ? range.start.x : 0;
        const to = y === range.end.y ? range.end.x : terminal.cols;
        const part = row ? row.translateToString(true, from, to) : "";
        if (y === range.end.y) {
            text += part;
        } else if (buffer.getLine(y + 1)?.isWrapped) {
            // One blank at the break, unless a word longer than the row goes on there.
            const one_word = !(row?.translateToString(false) ?? " ").includes(" ");
            text += part.replace(/ +$/, "") + (one_word && !part.endsWith(" ") ? "" : " ");
        } else {
            text += `${part}\n`;
        }
    }
    return text;
}

// Instead of the terminal's own, which its element would hear.
terminal_element.addEventListener("copy", (event) => {
    if (terminal?.hasSelection()) {
        event.clipboardData.setData("text/plain", selection_as_written());
        event.preventDefault();
        event.stopPropagation();
    }
}, { capture: true });

export function focus() {
    (terminal ?? first_input).focus();
}

// Without WebAssembly there is no program: a notice in the page, which wraps between words, and
// neither a terminal that takes keys nor buttons.
export function show_without_program(text) {
    terminal_element.hidden = true;
    const notice = document.getElementById("notice");
    notice.textContent = text;
    notice.hidden = false;
}

// The widget's style before the page's own, which adjusts it.
function style_sheet(href) {
    return new Promise((resolve, reject) => {
        const link = Object.assign(document.createElement("link"), { rel: "stylesheet", href });
        link.onload = resolve;
        link.onerror = reject;
        document.querySelector('link[href="page.css"]').before(link);
    });
}

// The terminal takes over the screen: it shows everything so far, broken into its rows, and
// has the keys if the plain screen had them. Until it is there, offline before it was ever
// kept for instance, the plain screen stays.
const signs_of_a_user = ["keydown", "pointerdown", "pointermove", "touchstart", "paste"];
let terminal_started = false;

// Whether the last press or tap before the terminal opened was on the dialog. Such a press takes
// the keys off the plain screen's input, and the plain screen may be gone before its release
// could give them back; the terminal takes them when it opens, however long the press lasts.
let pressed_on_dialog = false;
function note_press(event) {
    pressed_on_dialog = terminal_element.contains(event.target);
}
function start_terminal() {
    if (terminal_started) {
        return;
    }
    terminal_started = true;
    for (const sign of signs_of_a_user) {
        document.removeEventListener(sign, start_terminal, { capture: true });
    }
    Promise.all([import("./xterm/xterm.js"), import("./xterm/addon-fit.js"),
                 style_sheet("xterm/xterm.css")])
        .then(([{ Terminal }, { FitAddon }]) => open_terminal(Terminal, FitAddon), () => {});
}

function open_terminal(Terminal, FitAddon) {
    // What the terminal says to assistive technology, in the page's language.
    Terminal.strings.promptLabel = "Eingabe ins Terminal";
    Terminal.strings.tooMuchOutput =
        "Zu viel Ausgabe zum Vorlesen; die Zeilen lassen sich einzeln lesen.";
    const widget = new Terminal({
        convertEol: true,
        cursorBlink: !reduced_motion.matches,
        fontSize: font_size(),
        scrollback,
    });
    reduced_motion.addEventListener("change", () => {
        widget.options.cursorBlink = !reduced_motion.matches;
    });
    fit = new FitAddon();
    widget.loadAddon(fit);
    widget.onResize(({ cols }) => {
        if (cols !== shown_columns) {
            show_again();
        }
    });
    widget.attachCustomKeyEventHandler(
        (event) => event.type !== "keydown" || !leaves_terminal(event));
    widget.onData(typed);
    // The keys go over before the plain screen goes, so that an on-screen keyboard stays; they
    // stay with a button or another control that has them.
    document.removeEventListener("pointerdown", note_press, { capture: true });
    const focused = document.activeElement;
    const had_keys = focused === first_input ||
        (pressed_on_dialog && (focused === null || focused === document.body));
    widget.open(terminal_element);
    widget.textarea.setAttribute("aria-describedby", "keys");
    if (had_keys) {
        widget.focus();
    }
    first_screen.remove();
    first_input.remove();
    terminal = widget;
    fit_to_viewport();
    if (shown_columns !== terminal.cols) {
        show_again();
    }
    // The screen's text as a live region too, for screen readers: from what comes next on, as
    // the plain screen has said what came before.
    terminal.write("", () => {
        terminal.options.screenReaderMode = true;
        leave_out_blank_rows();
    });
}

// The terminal starts at the first sign of a user; until then the plain screen shows the text,
// and typed gets the keys that the terminal sends.
let typed = null;
export function start_at_first_sign(typed_to) {
    typed = typed_to;
    document.addEventListener("pointerdown", note_press, { capture: true, passive: true });
    for (const sign of signs_of_a_user) {
        document.addEventListener(sign, start_terminal, { capture: true, passive: true });
    }
    // A tap on the screen brings the keyboard, as on the terminal.
    first_screen.addEventListener("click", () => first_input.focus());
}
