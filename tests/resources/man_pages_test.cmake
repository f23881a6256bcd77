# Run by ctest: cmake -DPROGRAM=… -DPAGES="de;en pages" -P man_pages_test.cmake
# Every option that "tolvane --help" lists must be described in each manual page.
cmake_minimum_required(VERSION 3.24)
execute_process(COMMAND "${PROGRAM}" --help RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${result}): ${errors}")
endif()

# The option lines: two spaces, then options separated by ", ", then the text.
string(REGEX MATCHALL "\n  -[^ ,\n]*(, -[^ ,\n]*)*" option_lines "${help}")
set(options "")
foreach(line IN LISTS option_lines)
    string(STRIP "${line}" line)
    string(REPLACE ", " ";" names "${line}")
    list(APPEND options ${names})
endforeach()
list(LENGTH options count)
if(count LESS 3)
    message(FATAL_ERROR "found only '${options}' in --help:\n${help}")
endif()

foreach(page IN LISTS PAGES)
    file(READ "${page}" roff)
    foreach(option IN LISTS options)
        # roff writes every hyphen of an option as "\-"; the option must not
        # go on as a longer one ("--" is not "--help").
        string(REPLACE "-" "\\\\-" escaped "${option}")
        if(NOT roff MATCHES "${escaped}([^a-z\\\\]|$)")
            message(FATAL_ERROR "${page} does not describe ${option}, which --help lists")
        endif()
    endforeach()
    message(STATUS "${page}: ${options}")
endforeach()
