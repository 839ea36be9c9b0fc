# Which source files each system and backend builds: one named list each, the
# only place that says so. src/CMakeLists.txt builds from these lists, the
# Windows syntax check reads them through cmake/sources-manifest.cmake, and
# the Windows tests take the portable unit suites from tests/unit/sources.cmake.
#
# A file in any list but SHARED is built for one system or backend only, and
# its name ends in that list's suffix (render/canvas_png_cairo.cpp is in
# CAIRO); the check below keeps it so. Paths are relative to src/.
#
#   list        built where                              suffix
#   SHARED      every build: the static core             (none)
#   EXPORTS     every build: the library's exports       (none)
#   POSIX       Linux: operating-system services         _posix
#   CAIRO       Linux: PNG pages and preview drawing     _cairo
#   FONTCONFIG  Linux: the font source                   _fontconfig
#   PIXBUF      Linux: BMP and ICO decoding              _pixbuf
#   WIN32       Windows: system services, window, spool  _win32
#   GDI         Windows: drawing, fonts, printing        _gdi
#   LIBDEFLATE  PDF streams where libdeflate is found    _libdeflate
#   ZLIB        PDF streams otherwise                    _zlib
#   MALLOC      the store's block under the sanitizers   _malloc
#   GTK         the windowing module virelo-gtk.so       _gtk
#   CUPS        the print-system module virelo-cups.so   _cups

set(VIRELO_SOURCES_SHARED
  definition/RepParser.cpp
  definition/bands.cpp
  definition/fields.cpp
  definition/graphic_fields.cpp
  definition/lexer.cpp
  definition/observer.cpp
  definition/readers.cpp
  runtime/RepDef.cpp
  runtime/feed.cpp
  runtime/store.cpp
  engine/band_order.cpp
  engine/bands.cpp
  engine/component.cpp
  engine/computed.cpp
  engine/graphic_fields.cpp
  engine/graphics_painter.cpp
  engine/labels.cpp
  engine/layout.cpp
  engine/numbers.cpp
  engine/output.cpp
  engine/pass.cpp
  engine/preview.cpp
  engine/qrprinter.cpp
  engine/report.cpp
  engine/units.cpp
  pictures/dib.cpp
  pictures/metafile_player.cpp
  pictures/pictures.cpp
  pictures/pictures_bitmap.cpp
  pictures/pictures_emf.cpp
  pictures/pictures_wmf.cpp
  render/barcode.cpp
  render/canvas.cpp
  render/canvas_pdf.cpp
  render/png_file.cpp
  render/pdf/compressor.cpp
  render/pdf/content.cpp
  render/pdf/document.cpp
  render/pdf/font.cpp
  render/pdf/objects.cpp
  render/text.cpp
  platform/call_stack.cpp
  platform/clock.cpp
  platform/convert.cpp
  platform/encoding.cpp
  platform/export_file.cpp
  platform/mask.cpp
  platform/messages.cpp
  platform/random.cpp
  library/check.cpp
  library/check_codes.cpp
  library/check_observer.cpp
  library/describe.cpp
  library/boundary.cpp
)
set(VIRELO_SOURCES_EXPORTS library/RepMain.cpp)
set(VIRELO_SOURCES_POSIX
  platform/block_posix.cpp
  platform/device_posix.cpp
  platform/encoding_posix.cpp
  platform/gui_module_posix.cpp
  platform/modules_posix.cpp
  platform/print_module_posix.cpp
  platform/export_file_posix.cpp
  platform/system_posix.cpp
  pictures/pixbuf_loader_posix.cpp
  engine/print_pdf_stream_posix.cpp
)
set(VIRELO_SOURCES_CAIRO
  render/canvas_cairo.cpp
  render/canvas_png_cairo.cpp
  render/canvas_window_cairo.cpp
)
set(VIRELO_SOURCES_FONTCONFIG render/font_source_fontconfig.cpp)
set(VIRELO_SOURCES_PIXBUF pictures/pictures_bitmap_pixbuf.cpp)
set(VIRELO_SOURCES_WIN32
  platform/block_win32.cpp
  platform/device_win32.cpp
  platform/encoding_win32.cpp
  platform/gui_win32.cpp
  platform/preview_win32.cpp
  platform/printer_dc_win32.cpp
  platform/printers_win32.cpp
  platform/export_file_win32.cpp
  platform/system_win32.cpp
  pictures/pictures_bitmap_win32.cpp
)
set(VIRELO_SOURCES_GDI
  render/canvas_gdi.cpp
  render/canvas_png_gdi.cpp
  render/canvas_window_gdi.cpp
  render/font_source_gdi.cpp
  engine/print_gdi.cpp
)
set(VIRELO_SOURCES_LIBDEFLATE render/pdf/deflate_libdeflate.cpp)
set(VIRELO_SOURCES_ZLIB render/pdf/deflate_zlib.cpp)
set(VIRELO_SOURCES_MALLOC platform/block_malloc.cpp)
set(VIRELO_SOURCES_GTK
  modules/gtk/gui_gtk.cpp
  modules/gtk/preview_gtk.cpp
)
set(VIRELO_SOURCES_CUPS
  modules/cups/print_job_cups.cpp
  modules/cups/printers_cups.cpp
)

set(VIRELO_SOURCE_LISTS SHARED EXPORTS POSIX CAIRO FONTCONFIG PIXBUF WIN32 GDI LIBDEFLATE ZLIB MALLOC GTK CUPS)
# The lists a Windows compiler takes with no library the Windows build lacks:
# what the syntax check compiles on Linux.
set(VIRELO_PORTABLE_LISTS SHARED EXPORTS ZLIB MALLOC)

# Every per-system file carries its list's suffix, and every source file of
# src/ is in exactly one list.
function(virelo_check_source_lists root)
  set(listed "")
  string(TOLOWER "${VIRELO_SOURCE_LISTS}" suffixes)
  list(REMOVE_ITEM suffixes shared exports)
  list(JOIN suffixes "|" any_suffix)
  foreach(list IN LISTS VIRELO_SOURCE_LISTS)
    string(TOLOWER "${list}" suffix)
    foreach(file IN LISTS VIRELO_SOURCES_${list})
      if(list STREQUAL "SHARED" OR list STREQUAL "EXPORTS")
        if(file MATCHES "_(${any_suffix})\\.cpp$")
          message(FATAL_ERROR "src/${file} is shared but its name ends in a system's suffix")
        endif()
      elseif(NOT file MATCHES "_${suffix}\\.cpp$")
        message(FATAL_ERROR "src/${file} is in the ${list} list but its name does not end in _${suffix}")
      endif()
      if(NOT EXISTS "${root}/${file}")
        message(FATAL_ERROR "src/${file} is in the ${list} list but does not exist")
      endif()
      if(file IN_LIST listed)
        message(FATAL_ERROR "src/${file} is in two source lists")
      endif()
      list(APPEND listed ${file})
    endforeach()
  endforeach()
  file(GLOB_RECURSE found RELATIVE "${root}" "${root}/*.cpp")
  foreach(file IN LISTS found)
    if(NOT file IN_LIST listed)
      message(FATAL_ERROR "src/${file} is in no source list of src/sources.cmake")
    endif()
  endforeach()
endfunction()
