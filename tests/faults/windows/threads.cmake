# Two threads at once, and a message sink left without returning (by longjmp,
# and by a structured exception the host catches beyond the library), in the
# DLL: the Linux suite's hosts and one of Windows' own.
set(threads_hosts ${PROJECT_SOURCE_DIR}/tests/faults/threads_host.c ${PROJECT_SOURCE_DIR}/tests/faults/threads_longjmp_host.c
                  ${CMAKE_CURRENT_LIST_DIR}/threads_seh_host.c)
foreach(source IN LISTS threads_hosts)
  get_filename_component(host ${source} NAME_WE)
  add_executable(virelo_faults_wine_${host} ${source})
  set_target_properties(virelo_faults_wine_${host} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_link_libraries(virelo_faults_wine_${host} PRIVATE virelo)
  target_link_options(virelo_faults_wine_${host} PRIVATE -static -static-libgcc -pthread)
endforeach()
set(ticket ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep)
add_test(NAME faults.wine.threads.two_flows COMMAND virelo_faults_wine_threads_host ${ticket} ${CMAKE_CURRENT_BINARY_DIR} 40)
add_test(NAME faults.wine.threads.sink_longjmp
         COMMAND virelo_faults_wine_threads_longjmp_host ${ticket} ${CMAKE_CURRENT_BINARY_DIR}/longjmp.pdf)
add_test(NAME faults.wine.threads.sink_seh COMMAND virelo_faults_wine_threads_seh_host ${ticket}
                                                   ${CMAKE_CURRENT_BINARY_DIR}/seh.pdf)
set_tests_properties(faults.wine.threads.two_flows faults.wine.threads.sink_longjmp faults.wine.threads.sink_seh
                     PROPERTIES ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)
