// Runs the program for the page: its standard streams and its key wait are the page's
// terminal, reached by messages. The program waits for an answer from the page (a typed line,
// the key) without blocking this worker: it is suspended and resumed around the wait.
//
// The messages, all of them (the page's side is session.js):
//   page to worker  { program: name }   run the program of that name (name.js, name.wasm)
//                   { typed: bytes }    a line, its end included, or the rest of one at Ctrl-D,
//                                       in answer to { wants: "input" }; null: the end of input
//                   { key: true }       the key, in answer to { wants: "key" }
//   worker to page  { output: bytes }   what the program wrote, its buffer handed over
//                   { wants: "input" }  the program reads and waits for a line
//                   { wants: "key" }    the program waits for its key
//                   { exit: status }    the program has ended
//                   { failed: true }    the program could not be loaded, or stopped on an error
let answer_program = null;
let rest_of_line = new Uint8Array(0);

function ask_page(question) {
    return new Promise((resolve) => {
        answer_program = resolve;
        postMessage(question);
    });
}

const page_console = {
    show(bytes) {
        postMessage({ output: bytes }, [bytes.buffer]);
    },
    // Up to room bytes of the typed lines; none at the end of input.
    async take(room) {
        if (rest_of_line.length === 0) {
            const { typed } = await ask_page({ wants: "input" });
            if (typed === null) {
                return rest_of_line;
            }
            rest_of_line = typed;
        }
        const bytes = rest_of_line.subarray(0, room);
        rest_of_line = rest_of_line.subarray(bytes.length);
        return bytes;
    },
    async waitForKey() {
        await ask_page({ wants: "key" });
    },
};

onmessage = (event) => {
    const message = event.data;
    if (message.program) {
        importScripts(`${message.program}.js`);
        createTeilermenge({ console: page_console })
            .then((program) => program.ccall("main", "number", ["number", "number"], [0, 0],
                                             { async: true }))
            .then((status) => postMessage({ exit: status }), () => postMessage({ failed: true }));
    } else if (answer_program !== null) {
        const answer = answer_program;
        answer_program = null;
        answer(message);
    }
};
