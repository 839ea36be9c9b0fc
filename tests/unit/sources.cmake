# The unit suites by where they run: the only place that says so. The
# portable suites know no system; they build into the Linux suite and, under
# wine, into the Windows one. The others are built for Linux only, and their
# names end in what they need, as in src/. Paths are relative to tests/unit/.
set(VIRELO_UNIT_PORTABLE
  band_order_random_test.cpp
  band_order_test.cpp
  barcode_test.cpp
  check_test.cpp
  computed_test.cpp
  describe_test.cpp
  directory_test.cpp
  feed_test.cpp
  header_test.cpp
  layout_clauses_test.cpp
  lexer_test.cpp
  limits_test.cpp
  page_count_test.cpp
  platform_test.cpp
  png_file_test.cpp
  readers_test.cpp
  sections_test.cpp
  test_support.cpp
)
# Pages read back with poppler and cairo; the process's own limits.
set(VIRELO_UNIT_LINUX
  pdf_writer_test_posix.cpp
  store_test_posix.cpp
  text_test_cairo.cpp
)

# Every source of tests/unit/ is in one of the two lists.
function(virelo_check_unit_lists dir)
  file(GLOB found RELATIVE "${dir}" "${dir}/*.cpp")
  foreach(file IN LISTS found)
    if(NOT file IN_LIST VIRELO_UNIT_PORTABLE AND NOT file IN_LIST VIRELO_UNIT_LINUX)
      message(FATAL_ERROR "tests/unit/${file} is in no list of tests/unit/sources.cmake")
    endif()
  endforeach()
endfunction()
