// The typed line, edited as a terminal in line mode edits it: one character at a time, each
// giving the line as it now is, the echo to show, and what goes to the program (handed: the
// line with its end; the line so far without one at Ctrl-D; null, the end of input, at Ctrl-D
// on an empty line), or that Ctrl-C ends the program.
export function edit_line(line, character) {
    switch (character) {
    case "\r":
    case "\n":
        return { line: "", echo: "\r\n", handed: `${line}\n` };
    case "\x7f":
    case "\b":
        return erased(line, 1);
    case "\x15": // Ctrl-U
        return erased(line, Array.from(line).length);
    case "\x04": // Ctrl-D
        return { line: "", echo: "", handed: line === "" ? null : line };
    case "\x03":
        return { line, echo: "^C", interrupted: true };
    default:
        if (character >= " " || character === "\t") {
            return { line: line + character, echo: character === "\t" ? " " : character };
        }
        return { line, echo: "" };
    }
}

// The echo's erase of one character, as a terminal in line mode writes it: back, a blank over
// it, back again.
export const erase = "\b \b";

// The last characters taken back, each erased on the screen.
function erased(line, count) {
    const characters = Array.from(line);
    const taken = Math.min(count, characters.length);
    return { line: characters.slice(0, characters.length - taken).join(""),
             echo: erase.repeat(taken) };
}
