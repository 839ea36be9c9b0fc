# A host in the Delphi dialect, on the shipped unit alone, made with Free
# Pascal's i386-win32 cross compiler (scripts/build-windows-deps.sh builds it
# into the deps prefix) and run under wine beside the DLL.
set(VIRELO_FPC_WIN32 ${VIRELO_WINDOWS_DEPS}/fpc/bin/ppcross386 CACHE FILEPATH
    "Free Pascal's i386-win32 cross compiler, its RTL in ../units/i386-win32/rtl")
if(NOT EXISTS ${VIRELO_FPC_WIN32})
  message(WARNING "No Free Pascal cross compiler at ${VIRELO_FPC_WIN32}: the Pascal host is not built "
                  "(scripts/build-windows-deps.sh builds it from the fpc and fpc-source packages)")
  return()
endif()
get_filename_component(pascal_fpc_root ${VIRELO_FPC_WIN32} DIRECTORY)
get_filename_component(pascal_rtl ${pascal_fpc_root}/../units/i386-win32/rtl ABSOLUTE)
set(pascal_dir ${CMAKE_CURRENT_BINARY_DIR}/pascal)
set(pascal_src ${CMAKE_CURRENT_LIST_DIR})
set(pascal_unit_dir ${PROJECT_SOURCE_DIR}/bindings/delphi)
# Beside the DLL, where the loader looks first. The compiler assembles and
# links by itself (-Xi): with no PATH it finds no binutils to lean on.
set(pascal_host ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/virelo_pascal_host.exe)
add_custom_command(OUTPUT ${pascal_host}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${pascal_dir}
                   COMMAND ${CMAKE_COMMAND} -E env PATH=/nonexistent
                           ${VIRELO_FPC_WIN32} -n -Twin32 -Pi386 -Mdelphi -Xi -Sew -vewn -Fu${pascal_rtl}
                           -Fu${pascal_unit_dir} -FU${pascal_dir} -FE${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                           -ovirelo_pascal_host.exe ${pascal_src}/pascal_host.pas
                   DEPENDS ${pascal_src}/pascal_host.pas ${pascal_unit_dir}/Virelo.pas ${VIRELO_FPC_WIN32} VERBATIM)
add_custom_target(virelo_pascal_host ALL DEPENDS ${pascal_host})
add_dependencies(virelo_pascal_host virelo)

set(pascal_run bash ${pascal_src}/pascal.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh)
set(ticket ${PROJECT_SOURCE_DIR}/tests/c/ticket.rep)
add_test(NAME windows.pascal_receipt
         COMMAND ${pascal_run} ${VIRELO_WINEPREFIX} receipt ${pascal_host} ${ticket} ${pascal_dir}/receipt)
set_tests_properties(windows.pascal_receipt PROPERTIES
                     ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)
# Printing wants the print tests' prefix, whose printers come from the
# server the test starts; one test at a time uses it.
add_test(NAME windows.pascal_print
         COMMAND ${pascal_run} ${print_prefix} print ${pascal_host} ${ticket})
set_tests_properties(windows.pascal_print PROPERTIES
                     ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77 TIMEOUT 180
                     RESOURCE_LOCK wine_print)
