// The page's terminal, a console in line mode for the program, which runs in a Web Worker so
// that the page answers during the longest search. Like a terminal, the page echoes and edits
// the typed line and hands it over at Enter, queues lines typed ahead, turns Ctrl-D on an empty
// line into the end of input and Ctrl-C into the end of the program, and takes a single key
// for the program's final key wait.
//
// Three modules hold its parts, each with its own state: session.js, the session with the
// program; keys.js, which key sends what; screen.js, the plain screen, the terminal's widget and
// the transcript. This file joins them to the page's buttons.

import { held_output } from "./held-output.js";
import { leaves_terminal, sent_by_input, sent_by_key } from "./keys.js";
import {
    at_row_start, draw, first_input, fit_to_viewport, focus, show_without_program,
    start_at_first_sign,
} from "./screen.js";
import { connect, interrupt, restart, start, type } from "./session.js";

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

const program = program_for_this_browser();
const interrupt_button = document.getElementById("interrupt");
const restart_button = document.getElementById("restart");
const loading_notice = document.getElementById("loading");

// Until the terminal has started, the plain screen's input takes the keys, as the terminal
// would send them.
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
    const sent = sent_by_input(event.inputType);
    if (sent !== null) {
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

interrupt_button.addEventListener("click", () => {
    interrupt();
    focus();
});
restart_button.addEventListener("click", () => {
    restart();
    focus();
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

// The program starts first, and its first prompt shows as plain text. A test may give the held
// output a clock of its own, set before this script runs.
if (program === null) {
    show_without_program(no_webassembly_notice);
    interrupt_button.hidden = true;
    document.getElementById("keys").hidden = true;
} else {
    connect({
        program,
        output: held_output(draw, globalThis.teilermenge_output_clock),
        at_row_start,
        started: () => {
            interrupt_button.hidden = false;
            restart_button.hidden = true;
        },
        ended: () => {
            interrupt_button.hidden = true;
            restart_button.hidden = false;
        },
        loading: (shown) => {
            loading_notice.hidden = !shown;
        },
    });
    start();
    fit_to_viewport();
    window.visualViewport?.addEventListener("resize", fit_to_viewport);
    window.addEventListener("resize", fit_to_viewport);
    start_at_first_sign(type);
    keep_for_offline_use();
    first_input.focus();
}
