/*
 * AbrirCaja on Windows, against real files: the bytes go to the start of an
 * existing file (nothing truncated, nothing created), the open is exclusive
 * (a port another program holds is left alone), and what cannot be opened
 * gives -1 and writes nothing. A pipe nobody reads stands for a port that
 * takes no data: the write gives up within a few seconds with -1.
 */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "host_check.h"

/* The usual drawer kick: ESC p 0 25 250, a NUL byte and a high byte included. */
static const unsigned char kKick[] = {0x1B, 0x70, 0x00, 0x19, 0xFA};

static void write_file(const char *path, const char *text) {
  FILE *f = fopen(path, "wb");
  if (f) {
    fputs(text, f);
    fclose(f);
  }
}

/* The file's bytes, -1 in *size when it cannot be read. */
static const unsigned char *read_file(const char *path, long *size) {
  static unsigned char content[64];
  FILE *f = fopen(path, "rb");
  *size = -1;
  if (!f) return content;
  *size = (long)fread(content, 1, sizeof content, f);
  fclose(f);
  return content;
}

int main(void) {
  const char *file = "virelo-drawer.bin";
  const char *missing = "virelo-drawer-missing.bin";
  long size;
  const unsigned char *got;

  host_scene = "existing file";
  write_file(file, "ABCDEFGH");
  CHECK(AbrirCaja(file, kKick, (int32_t)sizeof kKick) > 0, "an opened device gives the close call's result");
  got = read_file(file, &size);
  CHECK_INT(size, 8, "the file keeps its length: written over, not truncated");
  CHECK(size == 8 && memcmp(got, kKick, sizeof kKick) == 0 && memcmp(got + 5, "FGH", 3) == 0,
        "the bytes, NUL and high byte included, at the start");

  host_scene = "nothing to write";
  write_file(file, "ABCDEFGH");
  CHECK(AbrirCaja(file, kKick, 0) > 0, "a count of 0 still opens and closes");
  got = read_file(file, &size);
  CHECK(size == 8 && memcmp(got, "ABCDEFGH", 8) == 0, "a count of 0 writes nothing");

  host_scene = "held by another program";
  {
    HANDLE other = CreateFileA(file, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    CHECK(other != INVALID_HANDLE_VALUE, "the test holds the file");
    CHECK_INT(AbrirCaja(file, kKick, (int32_t)sizeof kKick), -1, "the open shares nothing, so it fails");
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    got = read_file(file, &size);
    CHECK(size == 8 && memcmp(got, "ABCDEFGH", 8) == 0, "nothing written while another program held it");
  }

  host_scene = "a pipe nobody reads";
  {
    static unsigned char big[200 * 1024];
    const char *name = "\\\\.\\pipe\\virelo-drawer-test";
    HANDLE server = CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, NULL);
    DWORD started;
    CHECK(server != INVALID_HANDLE_VALUE, "the test makes the pipe");
    started = GetTickCount();
    CHECK_INT(AbrirCaja(name, big, (int32_t)sizeof big), -1, "the bytes do not all go: a failure");
    CHECK(GetTickCount() - started < 8000, "within a few seconds");
    if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
  }

  host_scene = "cannot be opened";
  DeleteFileA(missing);
  CHECK_INT(AbrirCaja(missing, kKick, (int32_t)sizeof kKick), -1, "a missing file");
  CHECK(GetFileAttributesA(missing) == INVALID_FILE_ATTRIBUTES, "and it is not created");
  CHECK_INT(AbrirCaja(".", kKick, (int32_t)sizeof kKick), -1, "a folder");
  CHECK_INT(AbrirCaja(NULL, kKick, (int32_t)sizeof kKick), -1, "no name");

  DeleteFileA(file);
  return host_exit_code();
}
