# Build for WebAssembly with Debian's emscripten: the program for the web page (run in a Web
# Worker) and the unit tests, which node runs.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
# Debian's node does not fetch what emscripten's own node would; the flag keeps the unit tests
# reading their .wasm file from disk.
find_program(TEILERMENGE_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TEILERMENGE_NODE} --no-experimental-fetch)
