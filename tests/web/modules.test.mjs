// The page's own logic, as node loads its modules, without a browser: the line editing, the
// rows broken between words at any width, and when the held output is drawn.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { held_output, output_interval } from "../../web/held-output.js";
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
