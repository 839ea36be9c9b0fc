# Exports through the faults a file meets: a reader that leaves a pipe or
# FIFO, a host killed mid-export, the process's own descriptors as the
# target, a full disk, and the flushes a power cut needs. POSIX faults: the
# host's shell, FIFOs, /proc and tmpfs.
if(WIN32)
  return()
endif()
add_executable(virelo_files_host ${CMAKE_CURRENT_LIST_DIR}/files_host.c)
set_target_properties(virelo_files_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_link_libraries(virelo_files_host PRIVATE virelo)

foreach(case broken_pipe killed_export descriptors full_disk synced)
  add_test(NAME faults.files.${case}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/files.sh ${case} $<TARGET_FILE:virelo_files_host>
                   ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep ${CMAKE_CURRENT_BINARY_DIR}/files.${case})
  set_tests_properties(faults.files.${case} PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60 SKIP_RETURN_CODE 77)
endforeach()
