# Hostile files: inputs made by hand to break the readers (a CSV with lone CR
# line ends, a row too wide to hold, data past the memory limit; a font whose
# character map names glyphs it does not hold).
add_test(NAME faults.hostile.csv
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile_csv.sh $<TARGET_FILE:virelo_cli>
                 ${CMAKE_CURRENT_BINARY_DIR}/hostile-csv)
set_tests_properties(faults.hostile.csv PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60)

# The font is a copy of a face of this machine with its character map
# rewritten at test time.
find_file(HOSTILE_SANS LiberationSans-Regular.ttf PATHS /usr/share/fonts PATH_SUFFIXES truetype/liberation2
          truetype/liberation NO_DEFAULT_PATH)
if(HOSTILE_SANS)
  add_test(NAME faults.hostile.font_glyph_ids
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile_font.sh $<TARGET_FILE:virelo_cli>
                   ${CMAKE_CURRENT_BINARY_DIR}/hostile-font ${HOSTILE_SANS})
  set_tests_properties(faults.hostile.font_glyph_ids PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60)
endif()

# Module files that are not modules: a cut copy, a FIFO, a table of nulls.
add_library(hostile_null_module MODULE hostile_null_module.c)
target_include_directories(hostile_null_module PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(hostile_null_module PROPERTIES C_VISIBILITY_PRESET hidden)
add_executable(hostile_gui_host hostile_gui_host.c)
target_link_libraries(hostile_gui_host PRIVATE virelo)
add_test(NAME faults.hostile.modules
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/hostile_module.sh $<TARGET_FILE:virelo_cli> ${VIRELO_MODULE_DIR}
                 $<TARGET_FILE:hostile_null_module> $<TARGET_FILE:hostile_gui_host>
                 ${CMAKE_CURRENT_BINARY_DIR}/hostile-modules)
set_tests_properties(faults.hostile.modules PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60)
