# The apply run over 100,000 files against the minimal system calls and the shell's way.
add_executable(apply_bench ${CMAKE_CURRENT_SOURCE_DIR}/apply_bench.cpp)
target_link_libraries(apply_bench PRIVATE tolvane_changes)
tolvane_set_warnings(apply_bench)
