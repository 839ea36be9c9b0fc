# Prints the source lists of src/sources.cmake, one "LIST<TAB>path" line per
# file, for tools outside the build:
#   cmake [-DONLY="SHARED;ZLIB"] -P cmake/sources-manifest.cmake
# Without ONLY it prints every list; ONLY=portable names the lists that a
# Windows compiler takes without the libraries the Windows build lacks.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../src/sources.cmake)
virelo_check_source_lists(${CMAKE_CURRENT_LIST_DIR}/../src)
if(NOT DEFINED ONLY)
  set(ONLY ${VIRELO_SOURCE_LISTS})
elseif(ONLY STREQUAL "portable")
  set(ONLY ${VIRELO_PORTABLE_LISTS})
endif()
set(lines "")
foreach(list IN LISTS ONLY)
  if(NOT list IN_LIST VIRELO_SOURCE_LISTS)
    message(FATAL_ERROR "no source list ${list}: the lists are ${VIRELO_SOURCE_LISTS}")
  endif()
  foreach(file IN LISTS VIRELO_SOURCES_${list})
    string(APPEND lines "${list}\t${file}\n")
  endforeach()
endforeach()
# message() writes to standard error; the manifest goes to standard output.
execute_process(COMMAND ${CMAKE_COMMAND} -E echo_append "${lines}")
