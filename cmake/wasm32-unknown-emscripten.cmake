# Build for WebAssembly with Debian's emscripten: the program for the web page (run in a Web
# Worker) and the unit tests, which node runs.
# Without it CMake would go on with the machine's own compiler, into a build folder that stays
# wrong once emscripten is there.
if(NOT EXISTS /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
  message(FATAL_ERROR "Debian's emscripten is not installed: apt-get install emscripten "
                      "(scripts/install-tools installs it with everything the tests need).")
endif()
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(gnu_type wasm32-unknown-emscripten)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
target_row(${gnu_type})
# Debian's node does not fetch what emscripten's own node would; the flag keeps the unit tests
# reading their .wasm file from disk.
find_program(TEILERMENGE_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TEILERMENGE_NODE} --no-experimental-fetch)
# emscripten's linker runs JavaScript tools that load modules where Debian keeps them
# (acorn among them): the link is started with NODE_PATH pointing there, so that a build needs
# nothing from the environment it runs in.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
