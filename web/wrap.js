// The terminal breaks its rows between words, as a reader expects, and not inside a number: a
// word that would not fit on the row begins the next, the rest of the row left blank. It is
// still one line, which the terminal marks as wrapped.

// Where the row so far stands: the column of the next character (the width once the row is
// full), the characters of the word that ends there, and whether a blank fell on a full row's
// end, for which the break stands.
export function new_row() {
    return { column: 0, word: "", space_held: false };
}

const control_sequence = /\x1b\[[0-9;]*[A-Za-z]/y;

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
        if (text.startsWith("\b \b", i)) {
            // The echo's erase, which the terminal does within the row, as here; a blank
            // held at the row's end was never shown.
            if (!row.space_held) {
                row.column = Math.max(Math.min(row.column, columns - 1) - 1, 0);
                row.word = Array.from(row.word).slice(0, -1).join("");
                out += "\b \b";
            }
            row.space_held = false;
            i += 3;
            continue;
        }
        const character = String.fromCodePoint(text.codePointAt(i));
        i += character.length;
        if (character === "\n" || character === "\r") {
            row.column = 0;
            row.word = "";
            row.space_held = false;
        } else if (character === " " && row.column >= columns && !row.space_held) {
            // Not shown at the next row's start: the next word begins there.
            row.space_held = true;
            row.word = "";
            continue;
        } else if (character === " ") {
            row.column = row.column >= columns ? 1 : row.column + 1;
            row.word = "";
            row.space_held = false;
        } else if (row.column < columns) {
            row.column += 1;
            row.word += character;
        } else if (row.space_held) {
            row.column = 1;
            row.word = character;
            row.space_held = false;
        } else {
            const length = Array.from(row.word).length;
            if (length > 0 && length < columns) {
                // Back to where the word began, blank to the row's end, and the word again,
                // which the terminal then wraps to the next row.
                const start = columns - length;
                out += `\x1b[${start + 1}G\x1b[K${" ".repeat(length)}${row.word}`;
            }
            row.column = length < columns ? length + 1 : 1;
            row.word = length < columns ? row.word + character : character;
        }
        out += character;
    }
    return out;
}
