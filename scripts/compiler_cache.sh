# Sourced by the scripts: compile through ccache where it is installed. CMake takes its compiler
# launchers from these variables when it first configures a build directory; where ccache is
# missing nothing is set and the compiler runs as it is.
if command -v ccache >/dev/null 2>&1; then
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi
