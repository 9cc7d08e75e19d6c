// The program's output is drawn at most every 50 ms while it keeps coming, as during a search
// that finds one divisor after another: every drawing is work for the machine that the search
// shares, which a slow device feels, and a list that grows 20 times a second looks no slower.
// What comes after a pause is drawn at once; so is all of it before a prompt, an echo or the
// end, which take it out first.
export const output_interval = 50;

// The program's output held and drawn by draw: hold(text) for the output, which is drawn with
// what else is held when the timer goes off; show(text) for everything else, drawn at once after
// what is held; draw_held() to draw what is held now. clock gives the time and the timer (the
// browser's by default).
export function held_output(draw, clock = {
    now: () => performance.now(),
    set_timer: (callback, delay) => setTimeout(callback, delay),
    clear_timer: (timer) => clearTimeout(timer),
}) {
    let held = "";
    let timer = 0;
    let drawn_at = -Infinity;
    function draw_held() {
        if (held === "") {
            return;
        }
        clock.clear_timer(timer);
        timer = 0;
        drawn_at = clock.now();
        const text = held;
        held = "";
        draw(text);
    }
    function hold(text) {
        held += text;
        if (timer === 0) {
            timer = clock.set_timer(draw_held,
                                    Math.max(0, drawn_at + output_interval - clock.now()));
        }
    }
    function show(text) {
        draw_held();
        draw(text);
    }
    return { hold, show, draw_held };
}
