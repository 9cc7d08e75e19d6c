// The page's own logic, as node loads its modules, without a browser: the line editing, the
// rows broken between words at any width, and when the held output is drawn.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { held_output, output_interval } from "../../web/held-output.js";
import { edit_line } from "../../web/line-editing.js";
import { broken, new_row } from "../../web/wrap.js";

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

// The rows a terminal of that many columns shows for the text: it wraps at the row's end (a
// character written there goes to the next row), and knows carriage return, line feed,
// backspace, moving to a column (ESC [ n G) and blanking to the row's end (ESC [ K); other
// sequences, as colours, take no room.
function rows_shown(text, columns) {
    const rows = [[]];
    let x = 0;
    let at_end = false;
    const row = () => rows[rows.length - 1];
    for (let i = 0; i < text.length;) {
        const sequence = /^\x1b\[([0-9;]*)([A-Za-z])/.exec(text.slice(i));
        if (sequence) {
            if (sequence[2] === "G") {
                x = Number(sequence[1]) - 1;
            } else if (sequence[2] === "K") {
                row().length = Math.min(row().length, x);
            }
            at_end = false;
            i += sequence[0].length;
            continue;
        }
        const character = String.fromCodePoint(text.codePointAt(i));
        i += character.length;
        if (character === "\r") {
            x = 0;
            at_end = false;
        } else if (character === "\n") {
            rows.push([]);
            at_end = false;
        } else if (character === "\b") {
            x = Math.max(x - (at_end ? 0 : 1), 0);
            at_end = false;
        } else {
            if (at_end) {
                rows.push([]);
                x = 0;
                at_end = false;
            }
            while (row().length < x) {
                row().push(" ");
            }
            row()[x] = character;
            x += 1;
            if (x === columns) {
                x = columns - 1;
                at_end = true;
            }
        }
    }
    return rows.map((cells) => cells.join("").trimEnd());
}

function wrapped(text, columns) {
    return rows_shown(broken(new_row(), text, columns), columns);
}

describe("rows broken between words", () => {
    const answer = "Teilermenge: 1 2 3 4 6 8 12 16 24 32 48 64 96 128 192 384 768 1536";
    test("at every width, each word that fits a row stays whole, on no more rows than needed", () => {
        const words = answer.split(" ");
        for (let columns = 12; columns <= 80; columns++) {
            const rows = wrapped(answer, columns);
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

    test("a word that only just fits the row moves whole", () => {
        assert.deepEqual(wrapped("1 234", 4), ["1", "234"]);
        assert.deepEqual(wrapped("12 3456", 5), ["12", "3456"]);
        assert.deepEqual(wrapped("12 34567", 5), ["12", "34567"]);
    });

    test("a word longer than the row starts a row of its own and goes on in the next", () => {
        assert.deepEqual(wrapped("ab 1234567890123", 10), ["ab", "1234567890", "123"]);
        assert.deepEqual(wrapped("1234567890123", 10), ["1234567890", "123"]);
    });

    test("a blank at a full row's end is the break, and an erase takes it back unseen", () => {
        assert.deepEqual(wrapped("12345 678", 5), ["12345", "678"]);
        assert.deepEqual(wrapped("12345 \b \b6", 5), ["12345", "6"]);
        // The echo's erase of a word that was moved takes back its last character.
        assert.deepEqual(wrapped("123 4567\b \b", 6), ["123", "456"]);
    });

    test("line ends, colours and a row as wide as the screen", () => {
        assert.deepEqual(wrapped("\x1b[2m1 2\x1b[0m\r\n3 4", 3), ["1 2", "3 4"]);
        assert.deepEqual(wrapped("1 2 3", Infinity), ["1 2 3"]);
    });

    test("the row goes on from where the last text ended", () => {
        const row = new_row();
        const shown = broken(row, "Teilermenge:", 16) + broken(row, " 1 2 3 4", 16);
        assert.deepEqual(rows_shown(shown, 16), ["Teilermenge: 1 2", "3 4"]);
        assert.equal(row.column, 3);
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
