#pragma once
// The operating-system seam: dynamic libraries, the message box, process
// exit, critical sections and executable memory. Everything the rest of the
// system needs of the operating system goes through here.

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace vcl {

// ---- Dynamic libraries (dlopen/dlsym/dlclose underneath) -------------------

/// Handle of a loaded library; null means none.
using HMODULE = void*;

/// Loads a library by file name or path with `RTLD_NOW | RTLD_GLOBAL`.
/// Returns null on failure; `GetLastError`/`GetLastErrorText` then tell why.
/// A `resident` library stays mapped after its last `FreeLibrary` (for
/// libraries that cannot be unloaded safely, such as an interpreter).
HMODULE LoadLibrary(const std::string& name, bool resident = false);
/// Address of an exported symbol, or null (with the last error set).
void* GetProcAddress(HMODULE module, const std::string& symbol);
/// Releases a library; false (with the last error set) when that fails.
bool FreeLibrary(HMODULE module);
/// Error code of the last failed library operation on this thread: the
/// `errno`-style number the loader left (ENOENT for a missing file, ENOEXEC
/// for a bad one, ESRCH for a missing symbol), or 0 after success.
int GetLastError() noexcept;
/// The loader's own text for the last failed library operation on this thread.
std::string GetLastErrorText();
/// Path the loader opened for `module` (empty when unknown or null).
std::string GetModuleFileName(HMODULE module);

// ---- Message box and process exit (replaceable, for hosts and tests) --------

/// Button flags of `MessageBox`.
enum : unsigned { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ICONERROR = 0x10 };
/// Results of `MessageBox`.
enum : int { IDOK = 1, IDCANCEL = 2 };

/// Shows a message; the default writes "caption: text" to standard error and
/// answers IDOK.
using TMessageBoxHandler =
    std::function<int(const std::string& text, const std::string& caption, unsigned flags)>;
/// Shows `text` under `caption` through the installed handler; returns the button pressed.
int MessageBox(const std::string& text, const std::string& caption, unsigned flags = MB_OK);
/// Installs a handler (an empty one restores the default); returns the previous.
TMessageBoxHandler SetMessageBoxHandler(TMessageBoxHandler handler);

/// Ends the process with an exit code; the default calls `std::exit`.
using TExitProcessHandler = std::function<void(int code)>;
/// Ends the process with `code` through the installed handler.
[[noreturn]] void ExitProcess(int code);
/// Installs a handler (an empty one restores the default); returns the
/// previous. A handler that returns makes `ExitProcess` end the process
/// with `std::_Exit`.
TExitProcessHandler SetExitProcessHandler(TExitProcessHandler handler);

// ---- Critical sections ------------------------------------------------------

/// A recursive lock, entered and left by the same thread.
class TCriticalSection {
public:
    /// Enters the lock (again, on the thread that holds it).
    void Enter() { mutex_.lock(); }
    /// Leaves the lock once.
    void Leave() { mutex_.unlock(); }
    /// Enters the lock when free; false otherwise.
    bool TryEnter() { return mutex_.try_lock(); }
    // BasicLockable, so std::lock_guard and std::scoped_lock work.
    /// Same as `Enter`.
    void lock() { Enter(); }
    /// Same as `Leave`.
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

// ---- Executable memory ------------------------------------------------------
// Pages are allocated writable, filled, then switched to read+execute: never
// writable and executable at once.

/// Size of one memory page.
std::size_t PageSize() noexcept;
/// Allocates `size` bytes (rounded up to whole pages) of read-write memory;
/// raises `EOutOfMemory` when none is available.
void* AllocPages(std::size_t size);
/// Makes pages read+execute. Raises `EOSError` on failure.
void ProtectExecutable(void* pages, std::size_t size);
/// Makes pages read-write again (to add code to them). Raises `EOSError`.
void ProtectWritable(void* pages, std::size_t size);
/// Returns pages to the system.
void FreePages(void* pages, std::size_t size) noexcept;

} // namespace vcl
