/*
 * Wraps the dynamic loader, page mapping and two replaceable process hooks. Loading, symbol lookup
 * and release record their outcome in a thread-local code and text, and success resets both, so a
 * caller has to read an error before its thread's next such call. The message box and exit
 * functions copy their handler from a slot guarded by a mutex and fall back to a default when it
 * is empty. The page functions round sizes alike, so a block can be passed around with the byte
 * size first asked for.
 */
#include "vcl/OS.h"

#include "vcl/SysUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vcl {

namespace {

thread_local int tLastError = 0;
thread_local std::string tLastErrorText;

// dlerror() has only text; derive the errno-style code callers compare.
void SetLoaderError(int fallback) {
    // dlerror hands over the pending message and clears it, so it is read once and copied at once.
    const char* text = dlerror();
    tLastErrorText = text ? text : std::strerror(fallback);
    // LoadLibrary passes ENOENT, so an undefined symbol there becomes ENOEXEC: the file was found
    // but could not be linked. GetProcAddress passes ESRCH, which the last test leaves alone.
    int code = fallback;
    if (tLastErrorText.find("No such file") != std::string::npos)
        code = ENOENT;
    else if (tLastErrorText.find("invalid ELF header") != std::string::npos ||
             tLastErrorText.find("wrong ELF class") != std::string::npos ||
             tLastErrorText.find("file too short") != std::string::npos)
        code = ENOEXEC;
    else if (tLastErrorText.find("undefined symbol") != std::string::npos && fallback != ESRCH)
        code = ENOEXEC;
    tLastError = code;
}

void ClearLoaderError() {
    tLastError = 0;
    tLastErrorText.clear();
}

// A null handle never reaches the loader: to dlsym it is RTLD_DEFAULT, a
// search of every loaded library.
void InvalidHandleError() {
    tLastError = EINVAL;
    tLastErrorText = "invalid library handle";
}

std::mutex gHandlerMutex;
TMessageBoxHandler gMessageBox;
TExitProcessHandler gExitProcess;

// A handler is copied out under the lock and called without it, so it may
// replace itself (or be replaced from another thread) while it runs.
template <class H> H Installed(const H& slot) {
    std::lock_guard lock(gHandlerMutex);
    return slot;
}

template <class H> H Install(H& slot, H handler) {
    std::lock_guard lock(gHandlerMutex);
    // After the swap the parameter holds the previous handler, which is what the caller gets back.
    std::swap(slot, handler);
    return handler;
}

std::size_t RoundToPages(std::size_t size) {
    std::size_t page = PageSize();
    // With 4096-byte pages, 1 gives 4096, 4096 stays 4096 and 4097 gives 8192.
    return (size + page - 1) / page * page;
}

void Protect(void* pages, std::size_t size, int protection) {
    if (mprotect(pages, RoundToPages(size), protection) != 0)
        throw EOSError(std::string("mprotect failed: ") + std::strerror(errno));
}

} // namespace

HMODULE LoadLibrary(const std::string& name, bool resident) {
    // Drops any message left by earlier loader use, so text read after a failure belongs to this
    // call.
    dlerror();
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_GLOBAL | (resident ? RTLD_NODELETE : 0));
    if (!h)
        SetLoaderError(ENOENT);
    else
        ClearLoaderError();
    return h;
}

void* GetProcAddress(HMODULE module, const std::string& symbol) {
    if (!module) {
        InvalidHandleError();
        return nullptr;
    }
    dlerror();
    // A null address counts as a failure; if the loader has no message for it, the text comes from
    // strerror(ESRCH).
    void* p = dlsym(module, symbol.c_str());
    if (!p)
        SetLoaderError(ESRCH);
    else
        ClearLoaderError();
    return p;
}

bool FreeLibrary(HMODULE module) {
    if (!module) {
        InvalidHandleError();
        return false;
    }
    dlerror();
    if (dlclose(module) != 0) {
        SetLoaderError(EINVAL);
        return false;
    }
    ClearLoaderError();
    return true;
}

std::string GetModuleFileName(HMODULE module) {
    if (!module) return {};
    struct link_map* map = nullptr;
    if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    return map->l_name;
}

int GetLastError() noexcept {
    return tLastError;
}
std::string GetLastErrorText() {
    return tLastErrorText;
}

int MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    if (TMessageBoxHandler handler = Installed(gMessageBox)) return handler(text, caption, flags);
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return IDOK;
}

TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler) {
    return Install(gMessageBox, std::move(handler));
}

void ExitProcess(int code) {
    if (TExitProcessHandler handler = Installed(gExitProcess)) {
        handler(code);
        // Reached when the handler returns: _Exit keeps the [[noreturn]] promise and skips atexit
        // functions and static destructors.
        std::_Exit(code);
    }
    std::exit(code);
}

TExitProcessHandler SetExitProcessHandler(TExitProcessHandler handler) {
    return Install(gExitProcess, std::move(handler));
}

std::size_t PageSize() noexcept {
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

void* AllocPages(std::size_t size) {
    void* p = mmap(nullptr, RoundToPages(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    // A size of 0 rounds to 0, which mmap rejects, so that raises as well.
    if (p == MAP_FAILED) throw EOutOfMemory("Out of memory");
    return p;
}

void ProtectExecutable(void* pages, std::size_t size) {
    // Processors with separate instruction caches (ARM, …) would otherwise
    // run stale bytes; a no-op on x86.
    __builtin___clear_cache(static_cast<char*>(pages), static_cast<char*>(pages) + size);
    Protect(pages, size, PROT_READ | PROT_EXEC);
}

void ProtectWritable(void* pages, std::size_t size) {
    Protect(pages, size, PROT_READ | PROT_WRITE);
}

void FreePages(void* pages, std::size_t size) noexcept {
    // The size must round to the same number of pages as the one given to AllocPages.
    if (pages) munmap(pages, RoundToPages(size));
}

} // namespace vcl
