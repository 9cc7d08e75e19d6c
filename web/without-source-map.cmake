# Copies a script of the page's terminal without the comment that names its source map, which
# the site does not carry, so that no browser asks the host for it.
#   cmake -DIN=<script> -DOUT=<copy> -P without-source-map.cmake
file(READ ${IN} script)
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*\n?$" "\n" script "${script}")
file(WRITE ${OUT} "${script}")
