// The session with the program, which runs in a Web Worker (worker.js, whose head lists the
// messages between the two): where the dialog stands, the line being typed, which the page
// echoes and edits as a terminal in line mode does, and the lines handed over by Enter that the
// program has not read yet. Each key typed comes here; what is to be shown goes to the page.
import { edit_line } from "./line-editing.js";

const ended_notice = "\x1b[2m[Programm beendet. Eine Taste au\u00dfer Esc oder " +
    "\u201eNeu starten\u201c startet es neu.]\x1b[0m";
const not_loaded_notice = "Das Programm lie\u00df sich nicht laden.";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The page's side, given once by connect(): program, the name of the program's script; output,
// the held output (held-output.js) that draws on the screen; at_row_start(), whether the screen's
// row is empty so far; started() and ended(), at the start and end of each run; loading(shown),
// the notice while the program loads; and make_worker(), a new worker that runs the program.
let page = null;
let worker = null;
// Where the dialog stands: "running" while the program reads lines; "key" while it waits for
// its key; "ending" once it has the key, until it has ended; "ended" before the first run and
// after each.
let state = "ended";
let line = ""; // typed, echoed and editable, not yet handed over
let lines = []; // handed over by Enter, not yet read: bytes, or null for the end of input
let program_wants_input = false;
let loading_timer = 0;

export function connect(the_page) {
    page = { make_worker: () => new Worker("worker.js"), ...the_page };
}

export function dialog_state() {
    return state;
}

export function start() {
    line = "";
    lines = [];
    program_wants_input = false;
    state = "running";
    page.started();
    // Said only where loading takes long enough to be seen, as on a slow network.
    loading_timer = setTimeout(() => page.loading(true), 300);
    const this_run = page.make_worker();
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
    worker.postMessage({ program: page.program });
}

// Once per run, at the program's first word or its end.
function loaded() {
    if (loading_timer !== 0) {
        clearTimeout(loading_timer);
        loading_timer = 0;
        page.loading(false);
    }
}

function from_program(message) {
    loaded();
    if (message.output) {
        page.output.hold(decoder.decode(message.output, { stream: true }));
        return;
    }
    page.output.draw_held();
    if (message.wants === "input") {
        program_wants_input = true;
        hand_over_a_line();
    } else if (message.wants === "key") {
        wait_for_key();
    } else if ("exit" in message) {
        end();
    } else if (message.failed) {
        page.output.show(`\r\n${not_loaded_notice}\r\n`);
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
    page.ended();
    // The notice on a line of its own.
    page.output.draw_held();
    page.output.show((page.at_row_start() ? "" : "\r\n") + ended_notice + "\r\n");
}

// One typed character in line mode; false once the program has ended.
function edit(character) {
    const edited = edit_line(line, character);
    line = edited.line;
    if (edited.echo !== "") {
        page.output.show(edited.echo);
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

// What a key or a paste sends, in each state of the dialog.
export function type(data) {
    switch (state) {
    case "ended":
        // Escape is the way out of the terminal to the buttons, "Neu starten" among them.
        if (data !== "\x1b") {
            start();
        }
        break;
    case "key":
        take_key();
        break;
    case "running":
        // Cursor and function keys edit nothing here; Backspace does.
        if (!data.startsWith("\x1b")) {
            for (const character of data) {
                if (!edit(character)) {
                    break;
                }
            }
        }
        break;
    case "ending":
        // The program has its key and is ending; it takes no more.
        break;
    }
}

export function interrupt() {
    type("\x03");
}

export function restart() {
    if (state === "ended") {
        start();
    }
}
