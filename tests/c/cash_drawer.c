/*
 * AbrirCaja against real targets: a regular file, a pseudo-terminal (what a
 * drawer on a serial port looks like), FIFOs with and without a reader,
 * paths that cannot be opened, and counts that write nothing.
 */
#define _XOPEN_SOURCE 700

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "host_check.h"

/* The usual drawer kick: ESC p 0 25 250, a NUL byte and a high byte included. */
static const unsigned char kKick[] = {0x1B, 0x70, 0x00, 0x19, 0xFA};

static char scratch[] = "/tmp/virelo-drawer.XXXXXX";

static void scratch_path(char *out, size_t size, const char *name) { snprintf(out, size, "%s/%s", scratch, name); }

static void write_file(const char *path, const void *data, size_t size) {
  FILE *f = fopen(path, "wb");
  if (!f || fwrite(data, 1, size, f) != size) perror(path);
  if (f) fclose(f);
}

/* The file's bytes; its length in *size, -1 when it cannot be read. */
static const unsigned char *read_file(const char *path, long *size) {
  static unsigned char content[256];
  FILE *f = fopen(path, "rb");
  *size = -1;
  if (!f) return content;
  *size = (long)fread(content, 1, sizeof content, f);
  fclose(f);
  return content;
}

static void check_regular_file(void) {
  /* Longer than the write: the open must not truncate, the write lands at the start. */
  static const char kBefore[] = "0123456789ABCDEF";
  static const struct {
    const char *why;
    const void *data;
    int32_t count;
    long kept_from; /* bytes of kBefore that stay, from this offset on */
  } kCases[] = {
      {"the bytes overwrite the start only", kKick, (int32_t)sizeof kKick, (long)sizeof kKick},
      {"count 0 opens and writes nothing", kKick, 0, 0},
      {"a negative count writes nothing", kKick, -5, 0},
      {"count 0 with no data", NULL, 0, 0},
  };
  char path[64];
  size_t i;

  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    long size;
    const unsigned char *content;
    host_scene = kCases[i].why;
    scratch_path(path, sizeof path, "cajon.bin");
    write_file(path, kBefore, sizeof kBefore - 1);
    CHECK_INT(AbrirCaja(path, kCases[i].data, kCases[i].count), 1, "result of an open that works");
    content = read_file(path, &size);
    CHECK_INT(size, (long)sizeof kBefore - 1, "file length");
    if (size != (long)sizeof kBefore - 1) continue;
    CHECK(memcmp(content, kKick, (size_t)kCases[i].kept_from) == 0, "the written bytes");
    CHECK(memcmp(content + kCases[i].kept_from, kBefore + kCases[i].kept_from,
                 sizeof kBefore - 1 - (size_t)kCases[i].kept_from) == 0,
          "the rest of the file");
  }
}

/* Reads what arrived on the master within a moment; the count of bytes. */
static long drain(int master, unsigned char *out, size_t size, int wait_ms) {
  long total = 0;
  struct pollfd p;
  p.fd = master;
  p.events = POLLIN;
  while ((size_t)total < size && poll(&p, 1, wait_ms) == 1 && (p.revents & POLLIN)) {
    const ssize_t n = read(master, out + total, size - (size_t)total);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

static void check_pseudo_terminal(void) {
  unsigned char got[64];
  struct termios raw;
  const char *slave_name;
  int master, slave;
  long n;

  host_scene = "pseudo-terminal";
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || !(slave_name = ptsname(master))) {
    host_fail(__FILE__, __LINE__, "cannot make a pseudo-terminal", strerror(errno));
    return;
  }
  /* Held open so the line stays up between the library's open and close;
   * without output processing the terminal passes every byte as it is. */
  slave = open(slave_name, O_RDWR | O_NOCTTY);
  if (slave < 0 || tcgetattr(slave, &raw) != 0) {
    host_fail(__FILE__, __LINE__, "cannot open the slave side", strerror(errno));
    close(master);
    return;
  }
  raw.c_oflag &= ~(tcflag_t)OPOST;
  tcsetattr(slave, TCSANOW, &raw);

  CHECK_INT(AbrirCaja(slave_name, kKick, (int32_t)sizeof kKick), 1, "result");
  n = drain(master, got, sizeof kKick, 2000);
  n += drain(master, got + n, sizeof got - (size_t)n, 100);
  CHECK_INT(n, (long)sizeof kKick, "bytes that arrived");
  CHECK(n == (long)sizeof kKick && memcmp(got, kKick, sizeof kKick) == 0, "the bytes arrive unchanged");

  CHECK_INT(AbrirCaja(slave_name, kKick, 0), 1, "result with count 0");
  CHECK_INT(drain(master, got, sizeof got, 200), 0, "count 0 sends nothing");

  close(slave);
  close(master);
}

static double seconds_now(void) {
  struct timeval tv;
  gettimeofday(&tv, NULL);
  return (double)tv.tv_sec + tv.tv_usec / 1e6;
}

/* Byte i of a long write; not periodic in 256, so a lost block shows. */
static unsigned char pattern_byte(size_t i) { return (unsigned char)(i * 7 + i / 251); }

/* A reader in a child process: waits, opens the FIFO, reads to its end.
 * Exits 0 when exactly the expected bytes came. */
static pid_t start_reader(const char *fifo, int delay_ms, size_t expected) {
  const pid_t pid = fork();
  if (pid == 0) {
    unsigned char buffer[4096];
    size_t total = 0;
    int fd, ok = 1;
    ssize_t n;
    alarm(15); /* a writer that never comes must not leave it behind */
    poll(NULL, 0, delay_ms);
    fd = open(fifo, O_RDONLY);
    if (fd < 0) _exit(2);
    while ((n = read(fd, buffer, sizeof buffer)) > 0) {
      ssize_t i;
      for (i = 0; i < n; ++i) ok &= buffer[i] == pattern_byte(total + (size_t)i);
      total += (size_t)n;
    }
    _exit(ok && total == expected ? 0 : 1);
  }
  return pid;
}

static void check_fifo(void) {
  enum { kBig = 200 * 1024 }; /* more than a pipe holds */
  static const struct {
    const char *why;
    int reader;   /* 0: none, 1: opens and never reads, 2: reads everything */
    int delay_ms; /* before the reading child opens the FIFO */
    int32_t count;
    int32_t result;
  } kCases[] = {
      {"no reader: nobody takes the bytes", 0, 0, 5, -1},
      {"no reader, more than a pipe holds: no hang", 0, 0, kBig, -1},
      {"a reader that never reads, more than a pipe holds: a partial write fails", 1, 0, kBig, -1},
      {"a reader that never reads takes what fits", 1, 0, 5, 1},
      {"a reader that reads takes everything", 2, 0, kBig, 1},
      {"a reader that comes within the wait", 2, 700, kBig, 1},
  };
  static unsigned char data[kBig];
  char fifo[64];
  size_t i;

  for (i = 0; i < sizeof data; ++i) data[i] = pattern_byte(i);
  scratch_path(fifo, sizeof fifo, "fifo");
  for (i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    pid_t child = -1;
    int idle = -1, status = 0;
    double started;
    host_scene = kCases[i].why;
    unlink(fifo);
    if (mkfifo(fifo, 0600) != 0) {
      host_fail(__FILE__, __LINE__, "mkfifo", strerror(errno));
      return;
    }
    if (kCases[i].reader == 1) idle = open(fifo, O_RDONLY | O_NONBLOCK);
    if (kCases[i].reader == 2) child = start_reader(fifo, kCases[i].delay_ms, (size_t)kCases[i].count);
    started = seconds_now();
    CHECK_INT(AbrirCaja(fifo, data, kCases[i].count), kCases[i].result, "result");
    CHECK(seconds_now() - started < 8.0, "returns within a few seconds");
    if (idle >= 0) close(idle);
    if (child > 0) {
      waitpid(child, &status, 0);
      CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "the reader got every byte, in order");
    }
  }
  unlink(fifo);
}

static void check_cannot_open(void) {
  char missing[64], missing_dir[64], directory[64];
  struct stat st;
  size_t i;
  const char *paths[3];

  host_scene = "cannot open";
  scratch_path(missing, sizeof missing, "ttyS9");
  scratch_path(missing_dir, sizeof missing_dir, "no-such-dir/ttyS0");
  scratch_path(directory, sizeof directory, "");
  paths[0] = missing;
  paths[1] = missing_dir;
  paths[2] = directory;
  for (i = 0; i < 3; ++i) {
    CHECK_INT(AbrirCaja(paths[i], kKick, (int32_t)sizeof kKick), -1, paths[i]);
  }
  CHECK(stat(missing, &st) != 0 && errno == ENOENT, "a missing device is not created");
  CHECK_INT(AbrirCaja(NULL, kKick, (int32_t)sizeof kKick), -1, "a null name");
}

int main(void) {
  char leftover[64];
  if (!mkdtemp(scratch)) {
    perror("mkdtemp");
    return 2;
  }
  host_catch_messages();
  check_regular_file();
  check_pseudo_terminal();
  check_fifo();
  check_cannot_open();
  host_scene = "all";
  CHECK_MESSAGES(0, "AbrirCaja never shows a message");

  scratch_path(leftover, sizeof leftover, "cajon.bin");
  unlink(leftover);
  rmdir(scratch);
  return host_exit_code();
}
