# Writes one language's manual page from the bilingual source:
# cmake -DSOURCE=tolvane.1.in -DLANGUAGE=de|en -DOUTPUT=… -DVERSION=… -DDATE=… -P generate.cmake
# Lines "de:…" and "en:…" belong to one language, every other line to both;
# roff comments are left out of the result.
cmake_minimum_required(VERSION 3.24)
if(NOT LANGUAGE MATCHES "^(de|en)$")
    message(FATAL_ERROR "LANGUAGE must be de or en, not '${LANGUAGE}'")
endif()
if(LANGUAGE STREQUAL de)
    set(other en)
else()
    set(other de)
endif()
# Read whole: a list of lines would split them at every ";".
file(READ "${SOURCE}" page)
string(PREPEND page "\n")
string(REGEX REPLACE "\n\\.\\\\\"[^\n]*" "" page "${page}")
string(REGEX REPLACE "\n${other}:[^\n]*" "" page "${page}")
string(REPLACE "\n${LANGUAGE}:" "\n" page "${page}")
string(SUBSTRING "${page}" 1 -1 page)
string(REPLACE "@PROJECT_VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@TOLVANE_RELEASE_DATE@" "${DATE}" page "${page}")
if(page MATCHES "@[A-Z_]+@")
    message(FATAL_ERROR "${SOURCE}: a placeholder is left: ${CMAKE_MATCH_0}")
endif()
file(WRITE "${OUTPUT}" "${page}")
