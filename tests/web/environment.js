// Passes the tests' own environment variables (TEILERMENGE_...) from node to the unit tests,
// whose C++ getenv sees only what the module's ENV holds. Plain old JavaScript: emscripten's
// optimizer reads it.
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
    Object.keys(process.env).forEach(function (name) {
        if (name.indexOf("TEILERMENGE_") === 0) {
            ENV[name] = process.env[name];
        }
    });
});
