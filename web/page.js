// The page's terminal, a console in line mode for the program, which runs in a Web Worker so
// that the page answers during the longest search. Like a terminal, the page echoes and edits
// the typed line and hands it over at Enter, queues lines typed ahead, turns Ctrl-D on an empty
// line into the end of input and Ctrl-C into the end of the program, and takes a single key
// for the program's final key wait.
//
// The terminal's widget starts at the first sign of a user (a key, a touch, the mouse), since
// starting it would keep a slow device busy for a second. Until it has started, the program's
// text is plain text that wraps between words, and the keys reach the dialog as the terminal
// would send them.

import { held_output } from "./held-output.js";
import { edit_line } from "./line-editing.js";
import { broken, new_row } from "./wrap.js";

const ended_notice = "\x1b[2m[Programm beendet. Eine Taste au\u00dfer Esc oder " +
    "\u201eNeu starten\u201c startet es neu.]\x1b[0m";
const not_loaded_notice = "Das Programm lie\u00df sich nicht laden.";
const no_webassembly_notice = "Dieser Browser kann das Programm nicht ausf\u00fchren: " +
    "ihm fehlt WebAssembly (auf iPhone und iPad etwa im Blockierungsmodus).";

// A module of one function that makes a 128-bit vector: valid only where WebAssembly has SIMD.
const simd_probe = new Uint8Array([
    0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, // magic, version 1
    0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,       // types: () -> v128
    0x03, 0x02, 0x01, 0x00,                         // one function of that type
    0x0a, 0x08, 0x01, 0x06, 0x00,                   // its code, no locals:
    0x41, 0x00, 0xfd, 0x0f, 0x0b,                   // i8x16.splat(i32.const 0), end
]);

function program_for_this_browser() {
    if (typeof WebAssembly !== "object") {
        return null;
    }
    return WebAssembly.validate(simd_probe) ? "teilermenge" : "teilermenge-without-simd";
}

// The terminal's text as large as the page's, which follows the size the browser is set to.
function font_size() {
    return parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
}

// A blinking cursor is motion, which the user may have asked the system to spare them.
const reduced_motion = window.matchMedia("(prefers-reduced-motion: reduce)");
const terminal_element = document.getElementById("terminal");
const first_screen = document.getElementById("first-screen");
const first_input = document.getElementById("first-input");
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
function fit_to_viewport() {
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

// Everything shown is kept, and shown again, broken into rows anew (wrap.js), when the
// terminal's width changes, as when a phone turns.
let transcript = "";
let screen_row = new_row();
function draw(text) {
    transcript += text;
    const columns = terminal !== null ? terminal.cols : Infinity;
    if (terminal !== null) {
        terminal.write(broken(screen_row, text, columns));
    } else {
        broken(screen_row, text, columns);
        show_plainly(text);
    }
}

// The program's output, held while it keeps coming, and all else shown at once after it
// (held-output.js).
const output = held_output(draw);
const show = output.show;

// Before the terminal has started: the text as it reads, each piece appended, so that the
// screen as a live region says what is new; the echo's erase takes back a character.
function show_plainly(text) {
    for (const part of text.replace(control_sequences, "").split(/(\x08 \x08)/)) {
        const last = first_screen.lastChild;
        if (part === "\b \b" && last !== null) {
            const characters = Array.from(last.data).slice(0, -1);
            if (characters.length > 0) {
                last.data = characters.join("");
            } else {
                last.remove();
            }
        } else if (part !== "" && part !== "\b \b") {
            first_screen.append(part.replaceAll("\r", ""));
        }
    }
    first_screen.scrollTop = first_screen.scrollHeight;
}

const control_sequences = /\x1b\[[0-9;]*[A-Za-z]/g;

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

// Tab is a key of the dialog, as on a terminal. Escape, then Tab (or Shift-Tab) leaves the
// terminal for the page's buttons, as the page says beside them: the key is left to the browser.
let escape_pressed = false;
function leaves_terminal(event) {
    const leaves = event.key === "Tab" && escape_pressed;
    escape_pressed = event.key === "Escape";
    return leaves;
}

// What the terminal sends for a key: its character (with AltGr too), a control character for
// Ctrl and a letter, and a sequence that begins with Escape for the keys that have one. Other
// keys are left to the browser: Ctrl-Shift ones, as to paste, and Shift-Tab, which leaves the
// terminal backwards, as it does once the terminal has started.
const sequences = new Map(Object.entries({
    Enter: "\r", Backspace: "\x7f", Tab: "\t", Escape: "\x1b",
    ArrowUp: "\x1b[A", ArrowDown: "\x1b[B", ArrowRight: "\x1b[C", ArrowLeft: "\x1b[D",
    Home: "\x1b[H", End: "\x1b[F", Insert: "\x1b[2~", Delete: "\x1b[3~",
    PageUp: "\x1b[5~", PageDown: "\x1b[6~",
}));
function sent_by_key(event) {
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

first_input.addEventListener("keydown", (event) => {
    const sent = leaves_terminal(event) ? null : sent_by_key(event);
    if (sent !== null) {
        event.preventDefault();
        type(sent);
    }
});
// Keys without a key of their own, as on-screen keyboards and input methods send them, and
// pasted text, which comes as typed text.
first_input.addEventListener("beforeinput", (event) => {
    const sent = { insertLineBreak: "\r", insertParagraph: "\r", deleteContentBackward: "\x7f" }[
        event.inputType];
    if (sent) {
        event.preventDefault();
        type(sent);
    }
});
function take_typed_text() {
    const text = first_input.value;
    first_input.value = "";
    type(text.replace(/\r?\n/g, "\r"));
}
first_input.addEventListener("input", (event) => {
    if (!event.isComposing) {
        take_typed_text();
    }
});
first_input.addEventListener("compositionend", take_typed_text);
// A tap on the screen brings the keyboard, as on the terminal.
first_screen.addEventListener("click", () => first_input.focus());

function focus_terminal() {
    (terminal ?? first_input).focus();
}

const interrupt_button = document.getElementById("interrupt");
const restart_button = document.getElementById("restart");
const loading_notice = document.getElementById("loading");
const encoder = new TextEncoder();
const decoder = new TextDecoder();
const program = program_for_this_browser();

let worker = null;
// "running"; "key" while the program waits for its key; "ending" once it has the key;
// "ended".
let state = "ended";
let line = ""; // typed, echoed and editable, not yet handed over
let lines = []; // handed over by Enter, not yet read: bytes, or null for the end of input
let program_wants_input = false;
let loading_timer = 0;

function start() {
    line = "";
    lines = [];
    program_wants_input = false;
    state = "running";
    interrupt_button.hidden = false;
    restart_button.hidden = true;
    // Said only where loading takes long enough to be seen, as on a slow network.
    loading_timer = setTimeout(() => {
        loading_notice.hidden = false;
    }, 300);
    const this_run = new Worker("worker.js");
    this_run.onmessage = (event) => {
        if (this_run === worker) {
            from_program(event.data);
        }
    };
    // Offline before the program was ever kept, for instance.
    this_run.onerror = () => {
        if (this_run === worker) {
            from_program({ failed: true });
        }
    };
    worker = this_run;
    worker.postMessage({ program });
}

// Once per run, at the program's first word or its end.
function loaded() {
    if (loading_timer !== 0) {
        clearTimeout(loading_timer);
        loading_timer = 0;
        loading_notice.hidden = true;
    }
}

function from_program(message) {
    loaded();
    if (message.output) {
        output.hold(decoder.decode(message.output, { stream: true }));
        return;
    }
    output.draw_held();
    if (message.wants === "input") {
        program_wants_input = true;
        hand_over_a_line();
    } else if (message.wants === "key") {
        wait_for_key();
    } else if ("exit" in message) {
        end();
    } else if (message.failed) {
        show(`\r\n${not_loaded_notice}\r\n`);
        end();
    }
}

function hand_over_a_line() {
    if (program_wants_input && lines.length > 0) {
        program_wants_input = false;
        worker.postMessage({ typed: lines.shift() });
    }
}

// What was typed ahead and not read yet ends the wait as its first key would, and the rest of
// it goes with the key, as on a terminal.
function wait_for_key() {
    if (lines.length > 0 || line !== "") {
        take_key();
    } else {
        state = "key";
    }
}

function take_key() {
    lines = [];
    line = "";
    state = "ending";
    worker.postMessage({ key: true });
}

function end() {
    loaded();
    worker.terminate();
    worker = null;
    state = "ended";
    interrupt_button.hidden = true;
    restart_button.hidden = false;
    // The notice on a line of its own.
    show((screen_row.column === 0 ? "" : "\r\n") + ended_notice + "\r\n");
}

// One typed character in line mode; false once the program has ended.
function edit(character) {
    const edited = edit_line(line, character);
    line = edited.line;
    if (edited.echo !== "") {
        show(edited.echo);
    }
    if (edited.interrupted) {
        end();
        return false;
    }
    if (edited.handed !== undefined) {
        lines.push(edited.handed === null ? null : encoder.encode(edited.handed));
        hand_over_a_line();
    }
    return true;
}

function type(data) {
    if (state === "ended") {
        // Escape is the way out of the terminal to the buttons, "Neu starten" among them.
        if (data !== "\x1b") {
            start();
        }
    } else if (state === "key") {
        take_key();
    } else if (state === "running" && !data.startsWith("\x1b")) {
        // Cursor and function keys edit nothing here; Backspace does.
        for (const character of data) {
            if (!edit(character)) {
                break;
            }
        }
    }
}

interrupt_button.addEventListener("click", () => {
    type("\x03");
    focus_terminal();
});
restart_button.addEventListener("click", () => {
    if (state === "ended") {
        start();
    }
    focus_terminal();
});

// Offline after the first visit: the service worker keeps the whole site, both programs
// included. Served over plain HTTP (other than from localhost) there is no service worker, and
// the page works online only.
function keep_for_offline_use() {
    if (!("serviceWorker" in navigator)) {
        return;
    }
    navigator.serviceWorker.register("service-worker.js")
        .then(() => navigator.serviceWorker.ready)
        .then(() => { document.documentElement.dataset.offline = "ready"; })
        .catch(() => {});
}

// Without WebAssembly there is no program: a notice in the page, which wraps between words, and
// neither a terminal that takes keys nor buttons.
function without_program() {
    terminal_element.hidden = true;
    interrupt_button.hidden = true;
    document.getElementById("keys").hidden = true;
    const notice = document.getElementById("notice");
    notice.textContent = no_webassembly_notice;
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
        scrollback: 10000,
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
    widget.onData(type);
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

// The program starts first, and its first prompt shows as plain text.
if (program === null) {
    without_program();
} else {
    start();
    fit_to_viewport();
    window.visualViewport?.addEventListener("resize", fit_to_viewport);
    window.addEventListener("resize", fit_to_viewport);
    document.addEventListener("pointerdown", note_press, { capture: true, passive: true });
    for (const sign of signs_of_a_user) {
        document.addEventListener(sign, start_terminal, { capture: true, passive: true });
    }
    keep_for_offline_use();
    first_input.focus();
}
