#pragma once
// The engine component: the API table plus the interpreter's lifecycle —
// start-up once the library is bound, the clients attached to it, the
// initialisation script, and an orderly shut-down. One engine per process.
//
// The engine's member functions live in one file per concern:
// PythonEngine.cpp (lifecycle, clients, stream redirection, the idle hook),
// PythonEngineExec.cpp (script execution), PythonConvert.cpp (value
// conversion) and PythonErrors.cpp (error translation).

#include "engine/IEngineClient.h"
#include "engine/PythonInterface.h"

#include "vcl/Component.h"
#include "vcl/OS.h"
#include "vcl/Variants.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vcl {
class TStrings;
class TStringList;
} // namespace vcl

namespace pyhost {

class TPythonInputOutput;
class EPythonError;

/// The interpreter engine. At run time exactly one exists per process; every
/// piece of code that calls the interpreter reaches it through `GetPythonEngine`.
///
/// A new engine after the first was destroyed starts the interpreter again in
/// the same process. CPython 3.12 (3.8 to 3.11 and 3.13 are not affected)
/// cannot start again once a script had imported `datetime`, `decimal`,
/// `ctypes`, `sqlite3` or `asyncio` (their C parts `_datetime`, `_decimal`,
/// `_ctypes`, `_sqlite3`, `_asyncio` keep state across `Py_Finalize`; the next
/// start ends in "double free or corruption"). The engine notes such an import
/// when it shuts the interpreter down, and starting that library again raises
/// `EPythonError` ("... cannot be restarted ...") instead of crashing.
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
    /// Raises `EPythonError` when no usable library is loaded, or when the
    /// library cannot be started again in this process (see above); while the
    /// interpreter runs a second call does nothing.
    void Initialize();

    // ---- Published properties -------------------------------------------------
    bool AutoFinalize = true;      ///< shut the interpreter down in the destructor
    vcl::TNotifyEvent OnAfterInit; ///< fired at the end of start-up
    /// Where output goes (not owned), null for none; cleared when it is removed.
    TPythonInputOutput* IO() const noexcept { return io_; }
    /// Sets `IO` and asks to be told when it goes away. Redirection is set up
    /// at start-up, so set it before `LoadDll`.
    void SetIO(TPythonInputOutput* value);
    bool RedirectIO = true; ///< redirect the standard streams to `IO`
    /// Python source run right after the clients are initialised.
    vcl::TStrings* InitScript() const noexcept;
    /// Copies `value`'s lines into `InitScript`.
    void SetInitScript(vcl::TStrings* value);

    /// Name of the module commands run in ("__main__").
    const std::string& MainModuleName() const noexcept { return mainModuleName_; }

    // ---- Clients ------------------------------------------------------------------
    /// Appends a client (no duplicate check).
    void AddClient(IEngineClient* client);
    /// Finalises the client when initialised, then removes its first occurrence.
    void RemoveClient(IEngineClient* client);
    /// Number of registered clients.
    int GetClientCount() const noexcept { return static_cast<int>(clients_.size()); }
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
    void Lock() { lock_.Enter(); }
    /// Leaves the engine's critical section.
    void Unlock() { lock_.Leave(); }

    // ---- Script execution (PythonEngineExec.cpp) -----------------------------------
    // Commands run in the main module; a Python failure raises the matching
    // `EPythonError` class (see `RaiseError` for when its traceback is printed).
    // `SystemExit` (a script's `sys.exit()`) never ends the process: it raises
    // `EPySystemExit`, whose `Code` is the exit status Python would use (the
    // integer code; 0 for None; 1 for any other object, whose text goes to
    // sys.stderr), and no traceback is printed. What to do with it is the
    // host's decision.
    /// Runs statements (the text of their result is not made).
    void ExecString(const std::string& command);
    /// Evaluates an expression; new reference.
    PPyObject EvalString(const std::string& command);
    /// Evaluates an expression; its str(), embedded zero bytes kept.
    std::string EvalStringAsStr(const std::string& command);
    /// Runs command with a start symbol (`py::kFileInput`, `py::kEvalInput`); the result's str().
    std::string Run_CommandAsString(const std::string& command, int start);
    /// Runs command with a start symbol; the result as a new reference.
    PPyObject Run_CommandAsObject(const std::string& command, int start);
    /// Runs the lines of a list as statements.
    void ExecStrings(const vcl::TStrings& strings);
    /// Evaluates the lines of a list as one expression; new reference.
    PPyObject EvalStrings(const vcl::TStrings& strings);
    /// Evaluates the lines of a list as one expression; its str().
    std::string EvalStringsAsStr(const vcl::TStrings& strings);
    /// CR characters removed, a final LF ensured (empty stays empty).
    static std::string CleanString(const std::string& s);
    /// True when s compiles with the start symbol; false leaves a SyntaxError set.
    /// s is used as it is and nothing is printed. Raises the `CheckPython` error
    /// when no interpreter runs.
    bool CheckSyntax(const std::string& s, int start) const;
    /// `CheckSyntax` of one expression.
    bool CheckEvalSyntax(const std::string& s) const;
    /// `CheckSyntax` of statements.
    bool CheckExecSyntax(const std::string& s) const;
    /// Calls function with an argument tuple (both borrowed): None gives 0,
    /// other results `PyObjectAsVariant`; a null function gives -1 without a call.
    vcl::Variant EvalPyFunction(PPyObject function, PPyObject args);
    /// Calls function (borrowed) with host values as its arguments, each made
    /// as `VarRecAsPyObject` makes it (a null pointer as None); results as
    /// `EvalPyFunction`. A few arguments go to the function without a tuple.
    vcl::Variant EvalFunction(PPyObject function, vcl::TVarRecs args);
    /// Calls function (borrowed) without arguments.
    vcl::Variant EvalFunctionNoArgs(PPyObject function);
    /// The loaded module of that name (borrowed), null when there is none; sets
    /// no error. Raises the `CheckPython` error when no interpreter runs.
    PPyObject FindModule(const std::string& name) const;
    /// A Python or built-in function of a loaded module (new reference), else
    /// null (a missing attribute leaves its AttributeError set).
    PPyObject FindFunction(const std::string& moduleName, const std::string& functionName) const;
    /// The text of a string attribute of obj (borrowed); none when missing or
    /// not a string (no error left set).
    std::optional<std::string> GetAttrString(PPyObject obj, const std::string& name) const;
    /// Whether ob's (borrowed) type is exactly type; ob must not be null.
    bool IsType(PPyObject ob, PPyTypeObject type) const noexcept;

    // ---- Error translation (PythonErrors.cpp) ----------------------------------------
    /// Raises the host exception for the interpreter's pending error (taken
    /// whole and cleared; the exception owns it), else for the last one it
    /// printed; "RaiseError: could'nt fetch last exception" when none. The
    /// traceback is printed here unless the interpreter called the host code
    /// that runs this: then the error most likely goes back into the script,
    /// and is printed where it ends.
    [[noreturn]] void RaiseError() const;
    /// Raises `EPySystemExit` for the pending `SystemExit` (taken out of the
    /// interpreter, no traceback): `Code` is the integer code, 0 for None,
    /// and 1 for any other object, whose text is written to sys.stderr first.
    [[noreturn]] void RaiseSystemExit() const;
    /// The interpreter's exception class a host exception class stands for
    /// (borrowed), null for `EPythonError` itself and for classes of the host's own.
    PPyObject PythonErrorClass(const EPythonError& e) const;

    // ---- Value conversion (PythonConvert.cpp) ------------------------------------------
    // New references unless stated otherwise; host text is UTF-8, Python
    // text is made and read with surrogateescape so any bytes survive.
    /// A variant as a Python object, new reference (None for the types that
    /// have no Python form).
    PPyObject VariantAsPyObject(const vcl::Variant& v) const;
    /// A Python object (borrowed) as a variant (bool, int, float, str, bytes;
    /// 1 for anything else).
    vcl::Variant PyObjectAsVariant(PPyObject obj) const;
    /// One typed value as a Python object, new reference; "Argument type not
    /// allowed" for objects, classes and wide characters. A pointer is a
    /// Python object whose reference the caller hands over (stolen).
    PPyObject VarRecAsPyObject(const vcl::TVarRec& v) const;
    /// A tuple (new reference) of the objects (borrowed: each gets a count
    /// added); null elements become None.
    PPyObject MakePyTuple(std::span<const PPyObject> objects) const;
    /// `MakePyTuple` of a braced list (a new reference; the objects are borrowed).
    PPyObject MakePyTuple(std::initializer_list<PPyObject> objects) const {
        return MakePyTuple(std::span<const PPyObject>(objects.begin(), objects.size()));
    }
    /// A list (new reference) of the objects (borrowed: each gets a count
    /// added); null elements become None.
    PPyObject MakePyList(std::span<const PPyObject> objects) const;
    /// `MakePyList` of a braced list (a new reference; the objects are borrowed).
    PPyObject MakePyList(std::initializer_list<PPyObject> objects) const {
        return MakePyList(std::span<const PPyObject>(objects.begin(), objects.size()));
    }
    /// A tuple of typed values (`VarRecAsPyObject` each); new reference.
    PPyObject ArrayToPyTuple(vcl::TVarRecs items) const;
    /// A list of typed values (`VarRecAsPyObject` each); new reference.
    PPyObject ArrayToPyList(vcl::TVarRecs items) const;
    /// A dictionary (new reference) of key, value, key, value… ("You must
    /// provide an even number of arguments").
    PPyObject ArrayToPyDict(vcl::TVarRecs items) const;
    /// A list with one str per line; new reference.
    PPyObject StringsToPyList(const vcl::TStrings& strings) const;
    /// A tuple with one str per line; new reference.
    PPyObject StringsToPyTuple(const vcl::TStrings& strings) const;
    /// Replaces the lines by the str() of each element of list (borrowed;
    /// "the python object is not a list").
    void PyListToStrings(PPyObject list, vcl::TStrings& strings) const;
    /// Replaces the lines by the str() of each element of tuple (borrowed;
    /// "the python object is not a tuple").
    void PyTupleToStrings(PPyObject tuple, vcl::TStrings& strings) const;
    /// The str() of any object (borrowed), all bytes kept; empty for null (and when str()
    /// fails, its error left set).
    std::string PyObjectAsString(PPyObject obj) const;
    /// A str made from host text (UTF-8, surrogateescape); new reference or null.
    PPyObject MakePyString(std::string_view s) const;
    /// A heap type (new reference; null with the error set) named `name`
    /// (text that must outlive the type), whose instances are `basicSize`
    /// bytes, with the default type flags plus `flags`, built from `slots`
    /// (ended by a `{0, nullptr}` entry).
    PPyObject MakeHeapType(const char* name, int basicSize, unsigned long flags,
                           py::PyType_Slot* slots) const;
    /// The bytes of a str (or bytes) object or subclass (borrowed) into out; false for
    /// any other object.
    bool PyStringAsHost(PPyObject obj, std::string& out) const;

    // ---- Threads and the GIL (Gil.cpp) ---------------------------------------------
    /// The thread that started the interpreter and keeps the GIL.
    std::thread::id MainThreadId() const noexcept { return mainThread_; }

protected:
    /// Binds the table, then starts the interpreter unless binding failed.
    void AfterLoad() override;
    /// Forgets `IO` when it is removed.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

    // ---- Start-up steps ------------------------------------------------------------
    /// Points the interpreter at the standard library next to the loaded
    /// library (home and program name), unless PYTHONHOME is set.
    void SetInterpreterLocation();
    /// Makes the `pyio` module and replaces the standard streams by an object
    /// forwarding to `IO` (PyioModule.cpp); nothing in design mode.
    void DoRedirectIO();
    /// Runs `InitScript` as `ExecStrings`; a failing script raises out of `Initialize`.
    void RunInitScript();
    /// Installs the idle hook that lets the GIL go while the message loop waits.
    void InstallIdleHook();
    /// Restores the idle hook that was there before.
    void RemoveIdleHook() noexcept;

private:
    friend class TMainThreadGilRelease;
    /// Gives back every interpreter object the engine itself holds (the
    /// redirection and its namespace, the flush cache), while the interpreter
    /// still runs: shut-down then tears down a script's objects the same way
    /// with and without redirection.
    void ReleaseHeldObjects() noexcept;
    /// Remembers that this library must not be started again in the process
    /// when a script imported an extension that breaks a restart.
    void NoteRestartHazards() noexcept;

    TPythonInputOutput* io_ = nullptr;
    vcl::TComponent* pyioModule_ = nullptr; // the pyio client once made (freed by its owner)
    PPyObject redirect_ = nullptr;          // the object behind sys.stdout/stderr/stdin (owned)
    PPyObject redirectNamespace_ = nullptr; // the redirection script's globals (owned)
    std::unique_ptr<vcl::TStringList> initScript_;
    std::vector<IEngineClient*> clients_;
    vcl::TCriticalSection lock_;
    std::string mainModuleName_ = "__main__";
    std::wstring pythonHome_; // must outlive the interpreter's use of it
    std::wstring programName_;
    std::thread::id mainThread_;
    bool idleHookInstalled_ = false;
    std::function<void(bool)> previousIdleHook_;
    py::PyThreadState* savedThread_ = nullptr; // main thread's state while the GIL is let go
};

/// The process-wide engine; "No Python engine was created" when none,
/// "The Python engine is not properly initialized" before the interpreter runs.
TPythonEngine& GetPythonEngine();
/// The process-wide engine or null, without any check (for boundary code).
TPythonEngine* PythonEngineOrNull() noexcept;

/// Keeps `block` alive for as long as the running interpreter may read it
/// after its owner is gone (method tables, module definitions): until the
/// engine has finalised that interpreter, or the process ends.
void KeepForInterpreter(std::shared_ptr<void> block);

} // namespace pyhost
