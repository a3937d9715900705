#pragma once
// The engine component: the API table plus the interpreter's lifecycle —
// start-up once the library is bound, the clients attached to it, the
// initialisation script, and an orderly shut-down. One engine per process.
//
// The engine's operations are spread over several files along their seams:
// PythonEngine.cpp (lifecycle, clients), Gil.cpp (the GIL and the idle hook);
// script execution, value conversion, error translation and the stream
// redirection add their member functions in files of their own.

#include "engine/EngineClient.h"
#include "engine/PythonInterface.h"

#include "vcl/Classes.h"
#include "vcl/OS.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vcl {
class TStrings;
class TStringList;
} // namespace vcl

namespace pyhost {

class TPythonInputOutput;

/// The interpreter engine. At run time exactly one exists per process; every
/// piece of code that calls the interpreter reaches it through `GetPythonEngine`.
class TPythonEngine : public TPythonInterface {
    VCL_DECLARE_CLASS(TPythonEngine)
public:
    /// Creates the engine; a second engine is refused ("There is already one
    /// instance of TPythonEngine running", or in design mode "You can't drop
    /// more than one TPythonEngine component").
    explicit TPythonEngine(vcl::TComponent* owner);
    /// Finalises and detaches the clients, finalises the interpreter (when
    /// `AutoFinalize`), then releases the library (when `AutoUnload`).
    ~TPythonEngine() override;

    /// Starts the interpreter and everything attached to it (called by `AfterLoad`).
    void Initialize();

    // ---- Published properties -------------------------------------------------
    bool AutoFinalize = true;        ///< shut the interpreter down in the destructor
    vcl::TNotifyEvent OnAfterInit;   ///< fired at the end of start-up
    TPythonInputOutput* IO = nullptr; ///< where output goes (not owned); cleared on its removal
    bool RedirectIO = true;          ///< redirect the standard streams to `IO`
    /// Python source run right after the clients are initialised.
    vcl::TStrings* InitScript() const noexcept;
    /// Copies `value`'s lines into `InitScript`.
    void SetInitScript(vcl::TStrings* value);

    /// Name of the module commands run in ("__main__").
    const std::string& MainModuleName() const noexcept { return FMainModuleName; }

    // ---- Clients ------------------------------------------------------------------
    /// Appends a client (no duplicate check).
    void AddClient(IEngineClient* client);
    /// Finalises the client when initialised, then removes its first occurrence.
    void RemoveClient(IEngineClient* client);
    /// Number of registered clients.
    int GetClientCount() const noexcept { return static_cast<int>(FClients.size()); }
    /// The client at index; EListError "List index out of bounds (%d)" outside.
    IEngineClient* GetClients(int index) const;
    /// The type object of the first type client named `name`; "Could not find type: %s".
    PPyTypeObject TypeByName(const std::string& name) const;
    /// The module (borrowed, null until made) of the first module client named
    /// `name`; "Could not find module: %s".
    PPyObject ModuleByName(const std::string& name) const;
    /// The method table of the first method container whose component is named
    /// `name`; "Could not find component: %s".
    py::PyMethodDef* MethodsByName(const std::string& name) const;

    // ---- Locking ------------------------------------------------------------------
    /// Enters the engine's critical section (offered to hosts; never entered by the engine).
    void Lock() { FLock.Enter(); }
    /// Leaves the engine's critical section.
    void Unlock() { FLock.Leave(); }

    // ---- Threads and the GIL (Gil.cpp) ---------------------------------------------
    /// The thread that started the interpreter and keeps the GIL.
    std::thread::id MainThreadId() const noexcept { return FMainThread; }

protected:
    /// Binds the table, then starts the interpreter unless binding failed.
    void AfterLoad() override;
    /// Forgets `IO` when it is removed.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

    // ---- Start-up steps and seams --------------------------------------------------
    /// Points the interpreter at the standard library next to the loaded
    /// library (home and program name), unless PYTHONHOME is set.
    void SetInterpreterLocation();
    /// Redirects the standard streams to `IO` (the redirection unit wires it).
    void DoRedirectIO();
    /// Runs `InitScript` (the script-execution unit runs it as `ExecStrings`).
    void RunInitScript();
    /// Installs the idle hook that lets the GIL go while the message loop waits.
    void InstallIdleHook();
    /// Restores the idle hook that was there before.
    void RemoveIdleHook() noexcept;

private:
    vcl::TStringList* FInitScript = nullptr; // owned
    std::vector<IEngineClient*> FClients;
    vcl::TCriticalSection FLock;
    std::string FMainModuleName = "__main__";
    std::wstring FPythonHome;  // must outlive the interpreter's use of it
    std::wstring FProgramName;
    std::thread::id FMainThread;
    bool FIdleHookInstalled = false;
    std::function<void(bool)> FPreviousIdleHook;
    py::PyThreadState* FSavedThread = nullptr; // main thread's state while the GIL is let go
};

/// The process-wide engine; "No Python engine was created" when none,
/// "The Python engine is not properly initialized" before the interpreter runs.
TPythonEngine& GetPythonEngine();
/// The process-wide engine or null, without any check (for boundary code).
TPythonEngine* PythonEngineOrNull() noexcept;

/// Classes that layers above the engine add to the "Python" palette page, in
/// the order they should appear after `TPythonInputOutput` (`TPythonType`,
/// `TPythonModule`, `TPythonHostVar`). The extension layer appends them.
std::vector<vcl::TClass>& PaletteClassesAfterIO();
/// Registers the system's components on the palette page "Python":
/// `TPythonInterface`, `TPythonEngine`, `TPythonInputOutput`, then
/// `PaletteClassesAfterIO()`.
void Register();

} // namespace pyhost
