# The fuzz target's body, compiled into the libFuzzer binary and into the test suite's smoke run,
# so both feed the very same function.
set(FUZZ_BODY_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/entry_info_probe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/entry_read_passes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_archive_input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/fuzz_setup.cpp)
