# The X server killed under an open preview, idle or drawing, under its
# dialogs and under the library's message box: the host lives on, hears of
# it, and exports. A real Xvfb and window manager, killed by PID.
if(NOT VIRELO_HAVE_GTK OR NOT VIRELO_HAVE_CUPS)
  return()
endif()
add_executable(virelo_display_host ${CMAKE_CURRENT_LIST_DIR}/display_host.c)
target_link_libraries(virelo_display_host PRIVATE virelo PkgConfig::GTK3 ${CUPS_LIBRARY} m)
set_target_properties(virelo_display_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_include_directories(virelo_display_host PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                                                       ${PROJECT_SOURCE_DIR}/tests/print)
target_include_directories(virelo_display_host SYSTEM PRIVATE ${CUPS_INCLUDE_DIR})

# case, the host's mode, and the window whose appearance sets off the kill
# here; without one the host kills the server from a window's drawing
set(display_cases
    "preview\;preview\;Listado de prueba"
    "redraw\;redraw\;"
    "save\;save\;"
    "print\;print\;"
    "message\;message\;")
foreach(entry IN LISTS display_cases)
  list(GET entry 0 case)
  list(GET entry 1 mode)
  list(GET entry 2 window)
  add_test(NAME faults.display.${case}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/print/with_servers.sh --x11 --wm
                   bash ${CMAKE_CURRENT_LIST_DIR}/display.sh $<TARGET_FILE:virelo_display_host>
                   ${PROJECT_SOURCE_DIR}/tests/print/listado.rep ${mode} ${window})
  # Where the host kills the server, Xlib's buffer is at its smallest: the
  # toolkit's few requests after the loss already fill it. Leak checks know
  # the windows left standing.
  set(env ${VIRELO_TEST_ENV}
          "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/display_lsan.supp:print_suppressions=0")
  if(NOT window)
    list(APPEND env XLIBBUFFERSIZE=2)
  endif()
  set_tests_properties(faults.display.${case} PROPERTIES ENVIRONMENT "${env}" SKIP_RETURN_CODE 77 TIMEOUT 90)
endforeach()
