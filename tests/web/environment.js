// Passes the tests' own environment variables (TEILERMENGE_...) from node to the unit tests,
// whose C++ getenv sees only what the module's ENV holds.
Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
    for (const [name, value] of Object.entries(process.env)) {
        if (name.startsWith("TEILERMENGE_")) {
            ENV[name] = value;
        }
    }
});
