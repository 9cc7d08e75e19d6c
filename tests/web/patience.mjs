// How many times longer than on an idle machine a test waits for what must come: the test
// command runs many builds side by side on few cores and says how many share each core. Only
// time limits grow; a pause that shows something does not happen keeps its length.
const PATIENCE = Math.max(1, Number(process.env.TEILERMENGE_TEST_PATIENCE) || 1);

// A time limit of so many milliseconds (or seconds) on an idle machine, for the machine as
// busy as it is.
export function allow(time) {
    return time * PATIENCE;
}
