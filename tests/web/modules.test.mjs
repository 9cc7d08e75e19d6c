// The page's own logic, as node loads its modules, without a browser: the line editing, the
// rows broken between words at any width on the terminal widget itself, when the held output
// is drawn, which key sends what, and the session with the program, with a worker of the
// test's own.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { held_output, output_interval } from "../../web/held-output.js";
import { leaves_terminal, sent_by_input, sent_by_key } from "../../web/keys.js";
import { connect, dialog_state, start, type } from "../../web/session.js";
import { edit_line } from "../../web/line-editing.js";
import { broken, new_row } from "../../web/wrap.js";
import headless from "@xterm/headless";

const { Terminal } = headless;

// Each character typed in turn: the echo in one, each line handed to the program, and the line
// left; typing stops at Ctrl-C, as the page does.
function typed(characters) {
    let line = "";
    let echo = "";
    const handed = [];
    for (const character of characters) {
        const edited = edit_line(line, character);
        line = edited.line;
        echo += edited.echo;
        if (edited.handed !== undefined) {
            handed.push(edited.handed);
        }
        if (edited.interrupted) {
            handed.push("interrupted");
            break;
        }
    }
    return { echo, handed, line };
}

describe("the typed line", () => {
    const cases = [
        ["a line and Enter", "12\r", "12\r\n", ["12\n"], ""],
        ["line feed as Enter", "7\n", "7\r\n", ["7\n"], ""],
        ["Backspace and Delete take back a character", "123\x7f\b4\r", "123\b \b\b \b4\r\n",
         ["14\n"], ""],
        ["Backspace on an empty line does nothing", "\x7f5", "5", [], "5"],
        ["Ctrl-U takes back the line", "12 3\x15\x156", "12 3\b \b\b \b\b \b\b \b6", [], "6"],
        ["Ctrl-U takes back characters beyond 16 bits whole", "a\u{1F600}\x15",
         "a\u{1F600}\b \b\b \b", [], ""],
        ["a character beyond 16 bits goes whole", "a\u{1F600}\x7f\r", "a\u{1F600}\b \b\r\n",
         ["a\n"], ""],
        ["Ctrl-D hands over the line without its end", "12\x04", "12", ["12"], ""],
        ["Ctrl-D on an empty line is the end of input", "\x04", "", [null], ""],
        ["Tab is kept and shown as a blank", "1\t2\r", "1 2\r\n", ["1\t2\n"], ""],
        ["other control characters are not typed", "1\x01\x1b2", "12", [], "12"],
        ["Ctrl-C shows itself and ends the rest", "12\x033\r", "12^C", ["interrupted"], "12"],
        ["lines typed ahead go one by one", "1\r2\r", "1\r\n2\r\n", ["1\n", "2\n"], ""],
    ];
    for (const [name, characters, echo, handed, line] of cases) {
        test(name, () => {
            assert.deepEqual(typed(characters), { echo, handed, line });
        });
    }
});

// The terminal widget itself, headless: the rows it shows for the text at that many columns,
// each without the blanks at its end, down to the cursor's row or the last that is not empty,
// and where the cursor stands (its column is the width once the row is full).
async function on_screen(text, columns) {
    const terminal = new Terminal({ cols: columns, rows: 60, allowProposedApi: true });
    await new Promise((resolve) => terminal.write(text, resolve));
    const buffer = terminal.buffer.active;
    const cursor = { row: buffer.baseY + buffer.cursorY, column: buffer.cursorX };
    const rows = [];
    for (let y = 0; y < buffer.length; y++) {
        rows.push(buffer.getLine(y).translateToString(true).trimEnd());
    }
    terminal.dispose();
    while (rows.length > cursor.row + 1 && rows.at(-1) === "") {
        rows.pop();
    }
    return { rows, cursor };
}

async function wrapped(text, columns) {
    return (await on_screen(broken(new_row(), text, columns), columns)).rows;
}

describe("rows broken between words", async () => {
    const answer = "Teilermenge: 1 2 3 4 6 8 12 16 24 32 48 64 96 128 192 384 768 1536";
    test("at every width, each word that fits a row stays whole, on no more rows than needed", async () => {
        const words = answer.split(" ");
        for (let columns = 12; columns <= 80; columns++) {
            const rows = await wrapped(answer, columns);
            assert.deepEqual(rows.join(" ").split(" ").filter((word) => word !== ""), words,
                             `${columns} columns: ${JSON.stringify(rows)}`);
            assert.ok(rows.every((row) => row.length <= columns), `${columns} columns`);
            // No row could have taken the next row's first word.
            for (let k = 0; k + 1 < rows.length; k++) {
                const next = rows[k + 1].split(" ")[0];
                assert.ok(rows[k].length + 1 + next.length > columns,
                          `${columns} columns: "${next}" fits after "${rows[k]}"`);
            }
        }
    });

    test("a word that only just fits the row moves whole", async () => {
        assert.deepEqual(await wrapped("1 234", 4), ["1", "234"]);
        assert.deepEqual(await wrapped("12 3456", 5), ["12", "3456"]);
        assert.deepEqual(await wrapped("12 34567", 5), ["12", "34567"]);
    });

    test("a word longer than the row starts a row of its own and goes on in the next", async () => {
        assert.deepEqual(await wrapped("ab 1234567890123", 10), ["ab", "1234567890", "123"]);
        assert.deepEqual(await wrapped("1234567890123", 10), ["1234567890", "123"]);
    });

    test("a blank at a full row's end is the break, and an erase takes it back unseen", async () => {
        assert.deepEqual(await wrapped("12345 678", 5), ["12345", "678"]);
        assert.deepEqual(await wrapped("12345 \b \b6", 5), ["12345", "6"]);
        // The echo's erase of a word that was moved takes back its last character.
        assert.deepEqual(await wrapped("123 4567\b \b", 6), ["123", "456"]);
        // Erased back to the row above, the cursor is after its last character again, and
        // the word there goes on as if the blank had never been typed.
        assert.deepEqual(await on_screen(broken(new_row(), "12345 6\b \b\b \b", 5), 5),
                         await on_screen("12345", 5));
        assert.deepEqual(await wrapped("1 345 6\b \b\b \b7", 5), ["1", "3457"]);
        assert.deepEqual(await wrapped("1 34 \b \b56", 5), ["1", "3456"]);
    });

    test("line ends, colours and a row as wide as the screen", async () => {
        assert.deepEqual(await wrapped("\x1b[2m1 2\x1b[0m\r\n3 4", 3), ["1 2", "3 4"]);
        // Plain text, which breaks by itself, gets no sequences for the rows.
        assert.equal(broken(new_row(), "1 2 3", Infinity), "1 2 3");
    });

    test("the row goes on from where the last text ended", async () => {
        const row = new_row();
        const shown = broken(row, "Teilermenge:", 16) + broken(row, " 1 2 3 4", 16);
        assert.deepEqual((await on_screen(shown, 16)).rows, ["Teilermenge: 1 2", "3 4"]);
        assert.equal(row.column, 3);
    });
});

// The prompt and each key typed in turn, as the page echoes them: the line that will be handed
// over, what the terminal is given, and where the row then stands.
function echoed(keys, columns) {
    const row = new_row();
    let line = "";
    let shown = broken(row, "Zahl: ", columns);
    for (const key of keys) {
        const edited = edit_line(line, key);
        line = edited.line;
        shown += broken(row, edited.echo, columns);
    }
    return { line, shown, row };
}

// What the screen shows, read in order without its blanks, and whether the cursor stands right
// after its last character, where the next one typed goes.
function characters_and_cursor({ rows, cursor }) {
    const last = rows.findLastIndex((row) => row !== "");
    return { characters: rows.join("").replaceAll(" ", ""),
             cursor_after_them: last === cursor.row && rows[last].length === cursor.column };
}

const taking_back = [["Backspace", "\x7f"], ["Ctrl-H and Backspace", "\b\x7f"], ["Ctrl-U", "\x15"]];

describe("the typed line as the terminal widget shows it", () => {
    test("at every width, keys that take back characters at a row's end or start leave the " +
         "screen showing the line that will be handed over", async () => {
        const texts = ["1234567890".repeat(17), "12 345 6 7890 12345 678 9 ".repeat(7)];
        const checks = [];
        for (let columns = 12; columns <= 80; columns++) {
            for (const text of texts) {
                const characters = Array.from(text).slice(0, 2 * columns + 2);
                for (let k = 1; k <= characters.length; k++) {
                    const typed = characters.slice(0, k).join("");
                    const { column } = echoed(typed, columns).row;
                    if (column > 1 && column < columns - 1) {
                        continue; // within a row, where the terminal's own backspace does it
                    }
                    // Then two keys more.
                    for (const [name, keys] of taking_back) {
                        const edited = echoed(`${typed}${keys}xy`, columns);
                        const expected = { characters: `Zahl:${edited.line}`.replaceAll(" ", ""),
                                           cursor_after_them: true };
                        const said = `${columns} columns, ${JSON.stringify(typed)} and ${name}`;
                        checks.push(on_screen(edited.shown, columns).then((screen) => {
                            assert.deepEqual(characters_and_cursor(screen), expected,
                                             `${said}: ${JSON.stringify(screen)}`);
                        }));
                        // Taken back whole, the line starts again where it began.
                        if (edited.line === "xy") {
                            checks.push(Promise.all([
                                on_screen(edited.shown, columns),
                                on_screen(echoed("xy", columns).shown, columns),
                            ]).then(([screen, fresh]) => assert.deepEqual(screen, fresh, said)));
                        }
                    }
                }
            }
        }
        await Promise.all(checks);
    });

    test("a line taken back to a row above ends there: the next line is not joined to it",
         async () => {
        const { shown } = echoed("12345678901\x7f\x7f\r", 12);
        const terminal = new Terminal({ cols: 12, rows: 10, allowProposedApi: true });
        await new Promise((resolve) => terminal.write(`${shown}Teilermenge: 1`, resolve));
        const buffer = terminal.buffer.active;
        assert.equal(buffer.getLine(0).translateToString(true).trimEnd(), "Zahl:");
        assert.equal(buffer.getLine(1).translateToString(true).trimEnd(), "123456789");
        assert.equal(buffer.getLine(2).isWrapped, false);
        terminal.dispose();
    });
});

// A clock the test moves on by hand, and its timers.
function test_clock() {
    const clock = { time: 1000, timers: new Map(), next: 1, delays: [] };
    clock.now = () => clock.time;
    clock.set_timer = (callback, delay) => {
        clock.delays.push(delay);
        clock.timers.set(clock.next, { callback, at: clock.time + delay });
        return clock.next++;
    };
    clock.clear_timer = (timer) => clock.timers.delete(timer);
    clock.pass = (milliseconds) => {
        clock.time += milliseconds;
        for (const [timer, { callback, at }] of [...clock.timers]) {
            if (at <= clock.time) {
                clock.timers.delete(timer);
                callback();
            }
        }
    };
    return clock;
}

describe("the program's output, held and drawn", () => {
    test("output after a pause is drawn at once", () => {
        const clock = test_clock();
        const drawn = [];
        const output = held_output((text) => drawn.push(text), clock);
        output.hold("Teilermenge: 1");
        assert.deepEqual(clock.delays, [0]);
        clock.pass(0);
        assert.deepEqual(drawn, ["Teilermenge: 1"]);
    });

    test("output that keeps coming is drawn once every 50 ms, all that came in between", () => {
        const clock = test_clock();
        const drawn = [];
        const output = held_output((text) => drawn.push(text), clock);
        output.hold(" 1");
        clock.pass(0);
        clock.pass(10);
        output.hold(" 2");
        output.hold(" 3");
        assert.deepEqual(clock.delays, [0, output_interval - 10]);
        clock.pass(39);
        assert.deepEqual(drawn, [" 1"]);
        clock.pass(1);
        assert.deepEqual(drawn, [" 1", " 2 3"]);
    });

    test("what is held comes before what is shown at once, as the echo of a key", () => {
        const clock = test_clock();
        const drawn = [];
        const output = held_output((text) => drawn.push(text), clock);
        output.hold(" 1 2");
        output.show("7");
        assert.deepEqual(drawn, [" 1 2", "7"]);
        // Its timer is gone with it: nothing is drawn twice or empty.
        clock.pass(100);
        output.draw_held();
        assert.deepEqual(drawn, [" 1 2", "7"]);
    });
});

describe("which key sends what", () => {
    const key = (name, modifiers = {}) => ({ key: name, ctrlKey: false, altKey: false,
                                             shiftKey: false, metaKey: false, isComposing: false,
                                             ...modifiers });
    const cases = [
        ["a letter", key("a"), "a"],
        ["a capital", key("A", { shiftKey: true }), "A"],
        ["an umlaut", key("\u00e4"), "\u00e4"],
        ["a character beyond 16 bits", key("\u{1F600}"), "\u{1F600}"],
        ["AltGr and a key", key("@", { ctrlKey: true, altKey: true }), "@"],
        ["Ctrl and a letter", key("c", { ctrlKey: true }), "\x03"],
        ["Ctrl and a capital", key("U", { ctrlKey: true }), "\x15"],
        ["Enter", key("Enter"), "\r"],
        ["Backspace", key("Backspace"), "\x7f"],
        ["Tab", key("Tab"), "\t"],
        ["an arrow", key("ArrowLeft"), "\x1b[D"],
        ["Delete", key("Delete"), "\x1b[3~"],
        ["Shift-Tab, which leaves the terminal", key("Tab", { shiftKey: true }), null],
        ["Ctrl-Shift and a letter, as to paste", key("V", { ctrlKey: true, shiftKey: true }), null],
        ["Alt and a letter", key("x", { altKey: true }), null],
        ["the system's key and a letter", key("c", { metaKey: true }), null],
        ["a key while composing", key("a", { isComposing: true }), null],
        ["Shift alone", key("Shift"), null],
        ["a function key", key("F5"), null],
    ];
    for (const [name, event, sent] of cases) {
        test(name, () => assert.equal(sent_by_key(event), sent));
    }

    test("Enter and Backspace of an input without keys, and nothing for typed text", () => {
        assert.equal(sent_by_input("insertLineBreak"), "\r");
        assert.equal(sent_by_input("insertParagraph"), "\r");
        assert.equal(sent_by_input("deleteContentBackward"), "\x7f");
        assert.equal(sent_by_input("insertText"), null);
    });

    test("Escape, then Tab, leaves the terminal; Tab alone or later does not", () => {
        const pressed = (names) => names.map((name) => leaves_terminal(key(name)));
        assert.deepEqual(pressed(["Tab", "Escape", "Tab", "Tab"]), [false, false, true, false]);
        assert.deepEqual(pressed(["Escape", "a", "Tab"]), [false, false, false]);
    });
});

// A run of the session with a worker of the test's own: what the page was given to show, what
// went to the worker, and a way to answer as the program.
function session() {
    const run = { shown: "", posted: [], runs: 0, ended: 0, worker: null };
    connect({
        program: "teilermenge",
        output: { hold: (text) => { run.shown += text; }, show: (text) => { run.shown += text; },
                  draw_held: () => {} },
        at_row_start: () => run.shown.endsWith("\n"),
        started: () => { run.runs += 1; },
        ended: () => { run.ended += 1; },
        loading: () => {},
        make_worker: () => {
            run.worker = { postMessage: (message) => run.posted.push(message),
                           terminate: () => { run.worker.terminated = true; } };
            return run.worker;
        },
    });
    start();
    run.answer = (message) => run.worker.onmessage({ data: message });
    run.handed = () => run.posted.filter((message) => "typed" in message).map(
        ({ typed }) => (typed === null ? null : new TextDecoder().decode(typed)));
    return run;
}

describe("the session with the program", () => {
    test("lines typed ahead are handed over one by one, as the program asks for them", () => {
        const run = session();
        assert.deepEqual(run.posted, [{ program: "teilermenge" }]);
        type("6\r1");
        type("2\r");
        assert.deepEqual(run.handed(), []);
        run.answer({ wants: "input" });
        assert.deepEqual(run.handed(), ["6\n"]);
        run.answer({ output: new TextEncoder().encode("Teilermenge: 1 2 3 6") });
        run.answer({ wants: "input" });
        run.answer({ wants: "input" });
        assert.deepEqual(run.handed(), ["6\n", "12\n"]);
        assert.equal(run.shown, "6\r\n12\r\nTeilermenge: 1 2 3 6");
        type("\x04");
        assert.deepEqual(run.handed(), ["6\n", "12\n", null]);
    });

    test("the key wait takes one key, and the program then ends with no more keys taken", () => {
        const run = session();
        run.answer({ wants: "key" });
        assert.equal(dialog_state(), "key");
        type("\x1b[A");
        assert.deepEqual(run.posted.at(-1), { key: true });
        assert.equal(dialog_state(), "ending");
        type("x");
        assert.equal(run.posted.length, 2);
        run.answer({ exit: 0 });
        assert.equal(dialog_state(), "ended");
        assert.equal(run.worker.terminated, true);
        assert.match(run.shown, /\[Programm beendet\./);
    });

    test("what was typed ahead ends the key wait at once", () => {
        const run = session();
        type("7");
        run.answer({ wants: "key" });
        assert.deepEqual(run.posted.at(-1), { key: true });
        assert.equal(dialog_state(), "ending");
    });

    test("Ctrl-C ends the program; after the end Escape leaves it ended and another key " +
         "starts a new run", () => {
        const run = session();
        type("12\x033");
        assert.equal(dialog_state(), "ended");
        assert.equal(run.ended, 1);
        assert.ok(run.shown.startsWith("12^C\r\n"), run.shown);
        type("\x1b");
        assert.equal(run.runs, 1);
        type("5");
        assert.equal(run.runs, 2);
        assert.equal(dialog_state(), "running");
    });

    test("a program that cannot load says so and ends", () => {
        const run = session();
        run.answer({ failed: true });
        assert.equal(dialog_state(), "ended");
        assert.match(run.shown, /Das Programm lie\u00df sich nicht laden\./);
    });
});
