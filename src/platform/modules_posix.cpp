#include <dlfcn.h>

#include <cstdlib>
#include <string>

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

template <class Table, class Entry>
const Table* Load(const char* file, const char* entry) {
  const std::string dir = ModuleDirectory();
  if (dir.empty()) return nullptr;
  // Never closed: a toolkit, once up, cannot be taken down again.
  void* handle = dlopen((dir + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  const auto get = reinterpret_cast<Entry>(dlsym(handle, entry));
  const Table* table = get ? get() : nullptr;
  return table && table->version == VIRELO_MODULE_VERSION ? table : nullptr;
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
