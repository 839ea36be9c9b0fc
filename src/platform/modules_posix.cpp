#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/modules.h"

namespace virelo::platform {
namespace {

// Beside the library, in virelo/ (lib/libvirelo.so.0 -> lib/virelo/); the
// environment names another folder for the build tree and the tests, except
// in a program running with raised privileges, which loads only its own.
std::string ModuleDirectory() {
  if (const char* dir = secure_getenv("VIRELO_MODULE_DIR"); dir && *dir) return dir;
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ModuleDirectory), &info) || !info.dli_fname || !*info.dli_fname) return {};
  const std::string self = info.dli_fname;
  const std::size_t slash = self.rfind('/');
  return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/virelo";
}

// Far above any module's size; a file larger is not one of ours.
constexpr off_t kMaxModuleSize = off_t{256} << 20;

// Whether the loader can map the file whole. A FIFO in the module's place
// would block dlopen for ever, and a file cut short (an interrupted install)
// faults inside it when a page past the end is touched: so only a regular
// file of our word size holding every byte its headers place. The section
// headers come last in the file, so any cut shows there.
bool Loadable(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st{};
  ElfW(Ehdr) header{};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= off_t{sizeof header} &&
            st.st_size <= kMaxModuleSize && pread(fd, &header, sizeof header, 0) == ssize_t{sizeof header};
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const auto within = [size](std::uint64_t offset, std::uint64_t length) {
    return offset <= size && length <= size - offset;
  };
  ok = ok && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
       header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
       header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0 &&
       within(header.e_phoff, std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr))) &&
       within(header.e_shoff, std::uint64_t{header.e_shnum} * header.e_shentsize);
  std::vector<ElfW(Phdr)> segments(ok ? header.e_phnum : 0);
  const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
  ok = ok && pread(fd, segments.data(), static_cast<std::size_t>(bytes), static_cast<off_t>(header.e_phoff)) == bytes;
  for (std::size_t i = 0; ok && i < segments.size(); ++i) ok = within(segments[i].p_offset, segments[i].p_filesz);
  close(fd);
  return ok;
}

// A table of the right version may still lack an entry (a module built
// against a header edited by hand): every function is called unchecked.
bool Complete(const VireloGuiModule& m) { return m.available && m.message_dialog && m.preview; }

bool Complete(const VireloPrintModule& m) {
  return m.list_printers && m.job_open && m.job_error && m.job_write && m.job_finish && m.job_id && m.job_close &&
         m.job_notice && m.job_wait;
}

template <class Table, class Entry>
const Table* Load(const char* file, const char* entry) {
  const std::string dir = ModuleDirectory();
  if (dir.empty()) return nullptr;
  const std::string path = dir + "/" + file;
  if (!Loadable(path)) return nullptr;
  // Never closed: a toolkit, once up, cannot be taken down again.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  const auto get = reinterpret_cast<Entry>(dlsym(handle, entry));
  const Table* table = get ? get() : nullptr;
  return table && table->version == VIRELO_MODULE_VERSION && Complete(*table) ? table : nullptr;
}

}  // namespace

const VireloGuiModule* GuiModule() {
  static const VireloGuiModule* const module =
      Load<VireloGuiModule, VireloGuiModuleEntry>("virelo-gtk.so", VIRELO_GUI_MODULE_ENTRY);
  return module;
}

const VireloPrintModule* PrintModule() {
  static const VireloPrintModule* const module =
      Load<VireloPrintModule, VireloPrintModuleEntry>("virelo-cups.so", VIRELO_PRINT_MODULE_ENTRY);
  return module;
}

}  // namespace virelo::platform
