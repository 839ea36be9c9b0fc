# A host that calls as a VB6 program does (see vb6_host.c), built like the
# Visual C++-style host: clang for the MSVC ABI, lld-link, no C runtime.
# The tools and kernel32.lib are the Visual C++-style host's (msvc.cmake).
if(NOT VIRELO_CLANG OR NOT VIRELO_LLD_LINK)
  return()
endif()
set(vb6_dir ${CMAKE_CURRENT_BINARY_DIR}/vb6)
set(vb6_src ${CMAKE_CURRENT_LIST_DIR})
add_custom_command(OUTPUT ${vb6_dir}/vb6_host.obj
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${vb6_dir}
                   COMMAND ${VIRELO_CLANG} --target=i686-pc-windows-msvc -ffreestanding -fno-builtin -O1 -Wall -Werror
                           -c ${vb6_src}/vb6_host.c -o ${vb6_dir}/vb6_host.obj
                   DEPENDS ${vb6_src}/vb6_host.c VERBATIM)
# Beside the DLL, where LoadLibraryA looks first. It links with no Virelo.lib:
# a Declare finds its function at run time.
set(vb6_host ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/virelo_vb6_host.exe)
add_custom_command(OUTPUT ${vb6_host}
                   COMMAND ${VIRELO_LLD_LINK} /safeseh /entry:start /subsystem:console /nodefaultlib /out:${vb6_host}
                           ${vb6_dir}/vb6_host.obj ${msvc_dir}/kernel32.lib
                   DEPENDS ${vb6_dir}/vb6_host.obj ${msvc_dir}/kernel32.lib VERBATIM)
add_custom_target(virelo_vb6_host ALL DEPENDS ${vb6_host})
add_dependencies(virelo_vb6_host virelo)
add_test(NAME windows.vb6_host
         COMMAND bash ${vb6_src}/vb6_host.sh ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh ${VIRELO_WINEPREFIX} ${vb6_host}
                 ${vb6_src}/caja.rep ${vb6_dir}/run)
set_tests_properties(windows.vb6_host PROPERTIES
                     ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine SKIP_RETURN_CODE 77 TIMEOUT 120)
