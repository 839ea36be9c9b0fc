# A host as Visual C++ builds them, made with clang and lld for the MSVC ABI
# (no Visual Studio, no Windows SDK, no C runtime): linked with /SAFESEH
# against the shipped Virelo.lib, and run under wine beside the DLL.
find_program(VIRELO_CLANG NAMES clang clang-14)
find_program(VIRELO_LLD_LINK NAMES lld-link lld-link-14)
if(NOT VIRELO_CLANG OR NOT VIRELO_LLD_LINK)
  message(WARNING "clang and lld-link are needed for the Visual C++-style host (scripts/install-deps.sh installs them)")
  return()
endif()
set(msvc_dir ${CMAKE_CURRENT_BINARY_DIR}/msvc)
set(msvc_src ${CMAKE_CURRENT_LIST_DIR})
add_custom_command(OUTPUT ${msvc_dir}/kernel32.lib
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${msvc_dir}
                   COMMAND ${VIRELO_LLVM_DLLTOOL} -m i386 -k -d ${msvc_src}/kernel32.def -l ${msvc_dir}/kernel32.lib
                   DEPENDS ${msvc_src}/kernel32.def VERBATIM)
add_custom_command(OUTPUT ${msvc_dir}/msvc_host.obj
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${msvc_dir}
                   COMMAND ${VIRELO_CLANG} --target=i686-pc-windows-msvc -ffreestanding -fno-builtin -O1 -Wall -Werror
                           -I${PROJECT_SOURCE_DIR}/include -c ${msvc_src}/msvc_host.c -o ${msvc_dir}/msvc_host.obj
                   DEPENDS ${msvc_src}/msvc_host.c ${PROJECT_SOURCE_DIR}/include/virelo/virelo.h VERBATIM)
# Beside the DLL, where the loader looks first.
set(msvc_host ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/virelo_msvc_host.exe)
add_custom_command(OUTPUT ${msvc_host}
                   COMMAND ${VIRELO_LLD_LINK} /safeseh /entry:start /subsystem:console /nodefaultlib /out:${msvc_host}
                           ${msvc_dir}/msvc_host.obj $<TARGET_LINKER_FILE:virelo> ${msvc_dir}/kernel32.lib
                   DEPENDS ${msvc_dir}/msvc_host.obj ${msvc_dir}/kernel32.lib virelo VERBATIM)
add_custom_target(virelo_msvc_host ALL DEPENDS ${msvc_host})
add_test(NAME windows.msvc_host COMMAND ${wine_run} ${msvc_host})
set_tests_properties(windows.msvc_host PROPERTIES ENVIRONMENT "${VIRELO_WINE_ENV}" FIXTURES_REQUIRED wine TIMEOUT 120)

# The import library names no build folder and is the same bytes from the
# same definition file, wherever it is built.
add_test(NAME windows.import_library
         COMMAND bash ${msvc_src}/import_library.sh ${VIRELO_LLVM_DLLTOOL} ${PROJECT_SOURCE_DIR}/src/library/Virelo.def
                 $<TARGET_LINKER_FILE:virelo> ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
