// Seeds for the font target: small subsets of installed faces, cut to the
// characters the target shapes, so mutations stay inside the tables that
// matter and each run is short.
// usage: fuzz_font_seeds OUT_DIR FONT...
#include <hb-subset.h>
#include <hb.h>

#include <cstdio>
#include <string>

// Cuts each font named after the output directory down to a fixed multi-script sample plus
// printable ASCII, and writes the result there. A font that cannot be read or subset is passed
// over, so one bad file does not end the run.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT_DIR FONT...\n", argv[0]);
    return 64;
  }
  const char* const text =
      "AVATRjfilnoñ,:€12,50—“”✓eaä\xCC\x81\xCC\x88\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7"
      "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\xE6\x97\xA5\xEF\xBF\xBD";
  int written = 0;
  for (int i = 2; i < argc; ++i) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(argv[i]);
    if (!blob) continue;
    hb_face_t* face = hb_face_create(blob, 0);
    // The face keeps its own reference, so the font data lives until the face is destroyed.
    hb_blob_destroy(blob);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    hb_set_t* unicodes = hb_subset_input_unicode_set(input);
    // The buffer is never shaped, so codepoint still holds the Unicode value; shaping would
    // replace it with a glyph index.
    for (unsigned k = 0; k < count; ++k) hb_set_add(unicodes, infos[k].codepoint);
    for (hb_codepoint_t c = ' '; c <= '~'; ++c) hb_set_add(unicodes, c);
    hb_face_t* subset = hb_subset_or_fail(face, input);
    if (subset) {
      hb_blob_t* out = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* bytes = hb_blob_get_data(out, &length);
      std::string name = argv[i];
      // Keeps the base name: "a/b.ttf" gives "b.ttf". Without a slash, npos + 1 wraps to 0 and
      // keeps everything.
      name = std::string(argv[1]) + "/" + name.substr(name.find_last_of('/') + 1);
      if (FILE* f = std::fopen(name.c_str(), "wb")) {
        // Adds 1 only when fwrite takes every byte.
        written += std::fwrite(bytes, 1, length, f) == length;
        std::fclose(f);
      }
      hb_blob_destroy(out);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    hb_buffer_destroy(buffer);
    hb_face_destroy(face);
  }
  std::printf("%d font seeds\n", written);
  return written > 0 ? 0 : 1;
}
