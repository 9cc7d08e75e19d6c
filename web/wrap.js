import { erase } from "./line-editing.js";

// The terminal breaks its rows between words, as a reader expects, and not inside a number: a
// word that would not fit on the row begins the next, the rest of the row left blank. It is
// still one line, which the terminal marks as wrapped.

// Where the row so far stands: the column of the next character (the width once the row is
// full), the characters of the word that ends there, whether a blank fell on a full row's end,
// for which the break stands, the last character shown, the characters of the line so far, and
// the rows of the same line above it, each as it stood when the line went on below, for an
// erase to go back to.
export function new_row() {
    return { column: 0, word: "", space_held: false, last: "", line: [], above: [] };
}

function row_as_it_stands(row) {
    return { column: row.column, space_held: row.space_held, last: row.last };
}

// A control sequence, as colours: it takes no room on the screen.
export const control_sequence = /\x1b\[[0-9;]*[A-Za-z]/y;

// The text as the terminal is to be given it, for rows of that many columns (Infinity for plain
// text, which breaks by itself: the row is still followed), from the row where it begins, which
// it moves on.
export function broken(row, text, columns) {
    let out = "";
    for (let i = 0; i < text.length;) {
        control_sequence.lastIndex = i;
        const sequence = control_sequence.exec(text)?.[0];
        if (sequence) {
            out += sequence;
            i += sequence.length;
            continue;
        }
        if (text.startsWith(erase, i)) {
            out += erased(row, columns);
            i += erase.length;
            continue;
        }
        const character = String.fromCodePoint(text.codePointAt(i));
        i += character.length;
        if (character === "\n" || character === "\r") {
            row.column = 0;
            row.word = "";
            row.space_held = false;
            row.line = [];
            row.above = [];
            out += character;
            continue;
        }
        row.line.push(character);
        if (character === " " && row.column >= columns && !row.space_held) {
            // Not shown at the next row's start: the next word begins there.
            row.space_held = true;
            row.word = "";
            continue;
        } else if (character === " ") {
            if (row.column >= columns) {
                row.above.push(row_as_it_stands(row));
            }
            row.column = row.column >= columns ? 1 : row.column + 1;
            row.word = "";
            row.space_held = false;
        } else if (row.column < columns) {
            row.column += 1;
            row.word += character;
        } else if (row.space_held) {
            row.above.push(row_as_it_stands(row));
            row.column = 1;
            row.word = character;
            row.space_held = false;
        } else {
            const length = Array.from(row.word).length;
            if (length > 0 && length < columns) {
                // Back to where the word began, blank to the row's end, and the word again,
                // which the terminal then wraps to the next row. The row above now ends with
                // the blank before the word.
                const start = columns - length;
                out += `\x1b[${start + 1}G\x1b[K${" ".repeat(length)}${row.word}`;
                row.above.push({ column: start, space_held: false, last: " " });
            } else {
                row.above.push(row_as_it_stands(row));
            }
            row.column = length < columns ? length + 1 : 1;
            row.word = length < columns ? row.word + character : character;
        }
        row.last = character;
        out += character;
    }
    return out;
}

// The echo's erase of the line's last character, on the screen as in the row. Within a row the
// terminal's own backspace does it. On a full row the cursor stands on the last column, the
// character written there, and a backspace would move one column too far: the cursor goes to
// that column, and blanks it. In the first column of a row that the line went on to, the
// character is at the end of the row above. A blank held at a row's end was never shown; where
// the cursor has left that row, its last character, written again, puts it back after it.
function erased(row, columns) {
    let out = "";
    if (row.column === 0 && !row.space_held) {
        if (row.above.length === 0) {
            return "";
        }
        Object.assign(row, row.above.pop());
        out = row.space_held ? `\x1b[A\x1b[${columns}G${row.last}` : "\x1b[A";
    }
    row.line.pop();
    if (row.space_held) {
        row.space_held = false;
    } else if (row.column >= columns || out !== "") {
        row.column = Math.min(row.column, columns) - 1;
        out += `\x1b[${row.column + 1}G\x1b[K`;
    } else {
        row.column -= 1;
        out = erase;
    }
    // A row left empty goes back to the end of the row above where that has room, as where a
    // word moved on from it.
    const above = row.above.at(-1);
    if (row.column === 0 && above !== undefined && above.column < columns) {
        Object.assign(row, row.above.pop());
        out += `\x1b[A\x1b[${row.column + 1}G`;
    }
    // The word that now ends the row: the line's last characters after its last blank, those on
    // the row.
    const on_row = row.line.slice(Math.max(row.line.length - row.column, 0));
    row.word = on_row.slice(on_row.lastIndexOf(" ") + 1).join("");
    return out;
}
