# The DLL's printing under wine while the print server goes away or hangs:
# wine's spooler stands between, its printers taken from a private cupsd.
# A prefix of its own: wine takes the printers out of a prefix whose session
# starts without the server.
add_executable(virelo_faults_print_host_win ${CMAKE_CURRENT_LIST_DIR}/../print_host.c)
set_target_properties(virelo_faults_print_host_win PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_link_options(virelo_faults_print_host_win PRIVATE -static -static-libgcc)
target_link_libraries(virelo_faults_print_host_win PRIVATE virelo)
foreach(scenario down hung)
  add_test(NAME faults.wine.print.${scenario}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/print.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/wine-print $<TARGET_FILE:virelo_faults_print_host_win>
                   ${PROJECT_SOURCE_DIR}/tests/print/listado.rep ${scenario})
  set_tests_properties(faults.wine.print.${scenario} PROPERTIES
                       SKIP_RETURN_CODE 77 TIMEOUT 180 RESOURCE_LOCK wine_print)
endforeach()
