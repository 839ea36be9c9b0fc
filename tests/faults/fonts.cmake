# Faces fontconfig offers that the text engine and the PDF writer cannot use
# (Type 1 files, a colour emoji face of bitmaps only, a file damaged after it
# was indexed), and characters no face has. Each case sees only the font
# files it names, through a fontconfig configuration of its own.
# type1_picture: the Type 1 family named by the text of an EMF picture.
find_library(LIBEMF_LIBRARY EMF REQUIRED)
find_path(LIBEMF_INCLUDE_DIR libEMF/emf.h REQUIRED)
add_executable(fonts_emf fonts_emf.cpp)
target_include_directories(fonts_emf SYSTEM PRIVATE ${LIBEMF_INCLUDE_DIR})
target_link_libraries(fonts_emf PRIVATE ${LIBEMF_LIBRARY})
foreach(case type1_family type1_only type1_picture symbol_fallback notdef color_emoji broken_face)
  add_test(NAME faults.fonts.${case}
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/fonts.sh $<TARGET_FILE:virelo_cli>
                   ${CMAKE_CURRENT_BINARY_DIR}/fonts-${case} ${case} $<TARGET_FILE:fonts_emf>)
  set_tests_properties(faults.fonts.${case} PROPERTIES ENVIRONMENT "${VIRELO_TEST_ENV}" TIMEOUT 60)
endforeach()
