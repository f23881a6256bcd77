# The drop intake and the refresh against a minimal walk of the same tree.
add_executable(tolvane_tree_gen ${CMAKE_CURRENT_SOURCE_DIR}/tree_generator.cpp)
tolvane_set_warnings(tolvane_tree_gen)

if(TOLVANE_BUILD_GUI)
    add_executable(intake_bench ${CMAKE_CURRENT_SOURCE_DIR}/intake_bench.cpp)
    target_link_libraries(intake_bench PRIVATE tolvane_worklist tolvane_platform_qt Qt6::Widgets)
    tolvane_set_warnings(intake_bench)
endif()

if(TOLVANE_BUILD_GUI)
    # The real main window taking in a drop (bench/window-bench.sh runs it on xcb and offscreen).
    add_executable(window_bench ${CMAKE_CURRENT_SOURCE_DIR}/window_bench.cpp)
    target_link_libraries(window_bench PRIVATE tolvane_main_window Qt6::Widgets Qt6::Test)
    tolvane_set_warnings(window_bench)
endif()
