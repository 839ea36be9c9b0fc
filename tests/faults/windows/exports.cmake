# Exports from the DLL and from virelo.exe through the faults a file meets
# on Windows: a host killed mid-export, the flush before the move, pipes
# and devices by name (a pipe whose reader leaves), records that cannot
# print, text clipped at a band's edge, a font whose character map names
# glyphs it does not hold, and CSV data with lone CR line ends or rows too
# wide to hold.
add_executable(virelo_exports_host ${CMAKE_CURRENT_LIST_DIR}/exports_host.c)
set_target_properties(virelo_exports_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON)
target_link_options(virelo_exports_host PRIVATE -static -static-libgcc)
target_link_libraries(virelo_exports_host PRIVATE virelo)

set(exports_script ${CMAKE_CURRENT_LIST_DIR}/exports.sh)
set(exports_work ${CMAKE_CURRENT_BINARY_DIR}/exports)
add_test(NAME faults.wine.exports.killed_export
         COMMAND bash ${exports_script} killed_export ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${VIRELO_WINEPREFIX}
                 $<TARGET_FILE:virelo_exports_host>
                 ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep ${exports_work}/killed_export)
add_test(NAME faults.wine.exports.devices
         COMMAND bash ${exports_script} devices ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${VIRELO_WINEPREFIX}
                 $<TARGET_FILE:virelo_exports_host>
                 ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep ${exports_work}/devices)
add_test(NAME faults.wine.exports.records_sink
         COMMAND bash ${exports_script} records_sink ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${VIRELO_WINEPREFIX}
                 $<TARGET_FILE:virelo_exports_host>
                 ${exports_work}/records_sink)
set_tests_properties(faults.wine.exports.killed_export faults.wine.exports.devices faults.wine.exports.records_sink
                     PROPERTIES
                     ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)
# The server that moves files must start under the trace: a prefix whose
# server runs only for this test.
add_test(NAME faults.wine.exports.synced
         COMMAND bash ${exports_script} synced ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh
                 ${CMAKE_CURRENT_BINARY_DIR}/wine-exports-synced $<TARGET_FILE:virelo_exports_host>
                 ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep ${exports_work}/synced)
set_tests_properties(faults.wine.exports.synced PROPERTIES
                     ENVIRONMENT "${VIRELO_WINE_ENV}" TIMEOUT 120 SKIP_RETURN_CODE 77)

# virelo.exe through the Linux build's fault scripts, run as a Linux command
# by a wrapper for each prefix.
function(exports_cli name prefix)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/exports-${name}
       CONTENT "#!/bin/sh\nexec bash ${CMAKE_CURRENT_LIST_DIR}/exports_cli.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh \
${prefix} $<TARGET_FILE:virelo_cli> \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(exports_cli_${name} ${CMAKE_CURRENT_BINARY_DIR}/exports-${name} PARENT_SCOPE)
endfunction()
# Text that is measured: the parity prefix, whose fonts are the Linux build's.
exports_cli(parity ${parity_prefix})
set(faults ${PROJECT_SOURCE_DIR}/tests/faults)
foreach(case order first normal)
  foreach(format pdf png)
    add_test(NAME faults.wine.exports.unprinted_${case}_${format}
             COMMAND bash ${faults}/records_unprinted.sh ${exports_cli_parity} ${case} ${format})
    list(APPEND exports_parity faults.wine.exports.unprinted_${case}_${format})
  endforeach()
endforeach()
add_test(NAME faults.wine.exports.clipped_text COMMAND bash ${faults}/records_clipped.sh ${exports_cli_parity})
add_test(NAME faults.wine.exports.csv COMMAND bash ${exports_script} csv ${exports_cli_parity} ${exports_work}/csv)
set_tests_properties(${exports_parity} faults.wine.exports.clipped_text faults.wine.exports.csv PROPERTIES
                     ENVIRONMENT "${parity_env}" FIXTURES_REQUIRED parity_wine TIMEOUT 120)

# The font whose character map names glyphs it does not hold, as the only
# font fontconfig offers, to a prefix made afresh with it: a prefix keeps
# every font it was ever shown.
find_file(EXPORTS_SANS LiberationSans-Regular.ttf PATHS /usr/share/fonts PATH_SUFFIXES truetype/liberation2
          truetype/liberation NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(EXPORTS_SANS)
  set(font_prefix ${CMAKE_CURRENT_BINARY_DIR}/wine-exports-font)
  exports_cli(font ${font_prefix})
  add_test(NAME faults.wine.exports.hostile_font
           COMMAND bash -c "\"$0\" --prefix \"$1\" --stop && rm -rf \"$1\" && bash \"$2\" \"$3\" \"$4\" \"$5\"; \
status=$?; \"$0\" --prefix \"$1\" --stop; exit $status"
                   ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${font_prefix} ${faults}/hostile_font.sh
                   ${exports_cli_font} ${exports_work}/hostile_font ${EXPORTS_SANS})
  set_tests_properties(faults.wine.exports.hostile_font PROPERTIES ENVIRONMENT "${VIRELO_WINE_ENV}" TIMEOUT 180)
endif()
