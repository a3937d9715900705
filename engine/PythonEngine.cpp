#include "engine/PythonEngine.h"

#include "engine/PythonErrors.h"
#include "engine/PythonInputOutput.h"
#include "engine/internal/PyioModule.h"

#include "vcl/Application.h"
#include "vcl/StringList.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace pyhost {

namespace {

// What KeepForInterpreter keeps. Never destroyed: an interpreter that was
// never finalised may still run during static destruction.
struct TKeptForInterpreter {
    std::mutex Lock;
    std::vector<std::shared_ptr<void>> Blocks;
};

TKeptForInterpreter& Kept() {
    static auto* kept = new TKeptForInterpreter;
    return *kept;
}

void ReleaseKeptForInterpreter() noexcept {
    std::vector<std::shared_ptr<void>> blocks;
    {
        std::lock_guard guard(Kept().Lock);
        blocks.swap(Kept().Blocks);
    }
}

} // namespace

void KeepForInterpreter(std::shared_ptr<void> block) {
    std::lock_guard guard(Kept().Lock);
    Kept().Blocks.push_back(std::move(block));
}

namespace {

// The process-wide engine: written only by the constructor and destructor.
TPythonEngine* gEngine = nullptr;

// Extension modules whose state outlives Py_Finalize under CPython 3.12, so
// that the next start of the same library in the process crashes.
constexpr const char* kRestartHazards[] = {"_datetime", "_decimal", "_ctypes", "_sqlite3",
                                           "_asyncio"};

// Libraries (by the loader's file name) that must not start again in this
// process, with the modules that were imported there. Main thread only.
std::map<std::string, std::string>& Unrestartable() {
    static std::map<std::string, std::string> libraries;
    return libraries;
}

// Paths are UTF-8 on Linux; the interpreter wants wide characters.
std::wstring Widen(std::string_view text) {
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = c;
        std::size_t n = 1;
        if (c >= 0xF0)
            n = 4, cp = c & 0x07;
        else if (c >= 0xE0)
            n = 3, cp = c & 0x0F;
        else if (c >= 0xC0)
            n = 2, cp = c & 0x1F;
        if (i + n > text.size()) n = 1, cp = c;
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(static_cast<wchar_t>(cp));
        i += n;
    }
    return out;
}

} // namespace

constexpr vcl::TPropInfo kEngineProps[] = {
    vcl::Prop<&TPythonEngine::AutoFinalize, &TPythonEngine::AutoFinalize>(
        "AutoFinalize", vcl::tkEnumeration, "Boolean")
        .WithDefault(1),
    vcl::Prop<&TPythonEngine::InitScript, &TPythonEngine::SetInitScript>("InitScript", vcl::tkClass,
                                                                         "TStrings")
        .WithClass(vcl::TStrings::StaticClass()),
    vcl::Prop<&TPythonEngine::OnAfterInit, &TPythonEngine::OnAfterInit>(
        "OnAfterInit", vcl::tkMethod, "TNotifyEvent"),
    vcl::Prop<&TPythonEngine::IO, &TPythonEngine::SetIO>("IO", vcl::tkClass, "TPythonInputOutput")
        .WithClass(TPythonInputOutput::StaticClass()),
    vcl::Prop<&TPythonEngine::RedirectIO, &TPythonEngine::RedirectIO>("RedirectIO",
                                                                      vcl::tkEnumeration, "Boolean")
        .WithDefault(1),
};

VCL_DEFINE_CLASS(TPythonEngine, TPythonInterface, "PythonEngine", kEngineProps, true,
                 vcl::ComponentCreator<TPythonEngine>)

TPythonEngine::TPythonEngine(vcl::TComponent* owner)
    : TPythonInterface(owner), initScript_(std::make_unique<vcl::TStringList>()) {
    // One engine per process: a refused engine never becomes the process-wide
    // engine, and the one already running stays reachable.
    const bool designing = IsDesigning() || (owner && owner->IsDesigning());
    if (designing) {
        for (int i = 0; owner && i < owner->ComponentCount(); ++i) {
            vcl::TComponent* c = owner->Components(i);
            if (c != this && vcl::Is<TPythonEngine>(c))
                throw vcl::Exception("You can't drop more than one TPythonEngine component");
        }
    } else if (gEngine) {
        throw vcl::Exception("There is already one instance of TPythonEngine running");
    }
    gEngine = this;
}

TPythonEngine::~TPythonEngine() {
    // Clients first, while the interpreter still runs; a destructor cannot
    // report a failing client, so one that raises does not stop the others.
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        IEngineClient* client = clients_[i];
        try {
            if (client->Initialized()) client->Finalize();
        } catch (...) {
        }
        client->ClearEngine();
    }
    clients_.clear();
    initScript_.reset();
    RemoveIdleHook();
    if (initialized_) {
        // Nothing of ours may keep a script's objects past this point: with a
        // reference held here, __main__ and whatever it kept would never be
        // torn down, and their destructors and __del__ methods never run.
        ReleaseHeldObjects();
        if (AutoFinalize) {
            NoteRestartHazards();
            Py_Finalize();
            // Nothing reads what was kept for that interpreter any more.
            ReleaseKeptForInterpreter();
        }
    }
    initialized_ = false;
    if (gEngine == this) gEngine = nullptr;
    // Released here rather than by ~TDynamicDll, so that OnBeforeUnload's
    // sender is still a whole engine.
    if (AutoUnload) UnloadQuietly();
}

void TPythonEngine::ReleaseHeldObjects() noexcept {
    ReleaseFlushCache();
    PPyObject redirect = redirect_, ns = redirectNamespace_;
    redirect_ = redirectNamespace_ = nullptr;
    Py_XDECREF(redirect);
    Py_XDECREF(ns);
}

void TPythonEngine::NoteRestartHazards() noexcept {
    if (minorVersion_ != 12) return;
    PPyObject modules = PyImport_GetModuleDict();
    if (!modules) return;
    std::string found;
    for (const char* name : kRestartHazards)
        if (PyDict_GetItemString(modules, name))
            found += (found.empty() ? "" : ", ") + std::string(name);
    if (found.empty()) return;
    try {
        Unrestartable()[vcl::GetModuleFileName(dllHandle_)] = found;
    } catch (...) { // out of memory: the next start is not refused
    }
}

vcl::TStrings* TPythonEngine::InitScript() const noexcept {
    return initScript_.get();
}

void TPythonEngine::SetInitScript(vcl::TStrings* value) {
    initScript_->Assign(value);
}

void TPythonEngine::AfterLoad() {
    TPythonInterface::AfterLoad();
    // A library that failed the version check or lacks a symbol is never
    // started: the initialised flag stays false, so every later use is
    // refused by the checks and no call goes through an unbound entry.
    if (bound_) Initialize();
}

void TPythonEngine::Initialize() {
    if (initialized_) return; // one start per engine: no second redirection, no second pyio
    if (!IsHandleValid() || !bound_) RefuseUse();
    if (minorVersion_ == 12) {
        const auto it = Unrestartable().find(vcl::GetModuleFileName(dllHandle_));
        if (it != Unrestartable().end())
            throw EPythonError(vcl::Format(
                "Python 3.%d (library \"%s\") cannot be restarted in this process: an earlier run "
                "imported %s, which CPython 3.12 cannot start again after Py_Finalize",
                {minorVersion_, DllName, it->second}));
    }
    SetInterpreterLocation();
    Py_Initialize();
    initialized_ = true;
    mainThread_ = std::this_thread::get_id();
    InstallIdleHook();
    if (RedirectIO && io_) DoRedirectIO();
    // Only the clients registered when start-up began are visited; one
    // removed meanwhile (by another's Initialize) shortens the list.
    const int count = GetClientCount();
    for (int i = 0; i < count && i < GetClientCount(); ++i) {
        IEngineClient* client = clients_[static_cast<std::size_t>(i)];
        if (!client->Initialized()) client->Initialize();
    }
    if (initScript_->Count() > 0) RunInitScript();
    if (OnAfterInit) OnAfterInit(this);
}

void TPythonEngine::SetInterpreterLocation() {
    // An embedded interpreter guesses its home from the program name and PATH,
    // and picks the wrong standard library when another Python of the same
    // version comes first on PATH. Point it at the one next to our library.
    if (std::getenv("PYTHONHOME") || !Py_SetPythonHome) return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string loaded = vcl::GetModuleFileName(dllHandle_);
    if (loaded.empty()) return;
    const fs::path real = fs::canonical(loaded, ec);
    if (ec) return;
    const std::string version = "python3." + std::to_string(minorVersion_);
    for (fs::path dir = real.parent_path(); !dir.empty(); dir = dir.parent_path()) {
        if (fs::exists(dir / "lib" / version / "os.py", ec)) {
            pythonHome_ = Widen(dir.string());
            Py_SetPythonHome(pythonHome_.c_str());
            const fs::path program = dir / "bin" / version;
            if (Py_SetProgramName && fs::exists(program, ec)) {
                programName_ = Widen(program.string());
                Py_SetProgramName(programName_.c_str());
            }
            return;
        }
        if (dir == dir.root_path()) break;
    }
}

void TPythonEngine::DoRedirectIO() {
    if (IsDesigning()) return;
    CheckPython();
    if (redirect_) return; // already redirected
    if (!pyioModule_) {
        // The engine's owner frees the module; an engine without owner frees
        // it itself (after detaching its clients), so it never leaks.
        pyioModule_ = CreatePyioModule(Owner() ? Owner() : this, *this);
        pyioModule_->FreeNotification(this);
    }
    // A namespace of its own: __main__ holds only what scripts put there, and
    // a script that rebinds `pyio` or `sys` there cannot break the streams.
    PPyObject ns = PyDict_New();
    if (!ns) RaiseError();
    PPyObject result = nullptr;
    if (PyDict_SetItemString(ns, "__builtins__", PyEval_GetBuiltins()) == 0) {
        PPyObject name = PyUnicode_FromString("pyio");
        if (name && PyDict_SetItemString(ns, "__name__", name) == 0)
            result = PyRun_String(kRedirectScript, py::kFileInput, ns, ns);
        Py_XDECREF(name);
    }
    if (!result) {
        Py_DECREF(ns);
        PyErr_Print();
        RaiseError();
    }
    Py_DECREF(result);
    redirectNamespace_ = ns;
    redirect_ = PyDict_GetItemString(ns, "out");
    Py_XINCREF(redirect_);
    SetWriteThroughStdout(redirect_);
}

void TPythonEngine::RunInitScript() {
    // A failing script raises its translated Python error out of Initialize;
    // the interpreter and the clients stay initialised.
    ExecStrings(*initScript_);
}

void TPythonEngine::SetIO(TPythonInputOutput* value) {
    if (io_ == value) return;
    if (io_) io_->RemoveFreeNotification(this);
    io_ = value;
    if (io_) io_->FreeNotification(this);
}

void TPythonEngine::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TPythonInterface::Notification(component, operation);
    if (operation != vcl::opRemove || !component) return;
    if (component == io_) io_ = nullptr;
    if (component == pyioModule_) pyioModule_ = nullptr;
}

void TPythonEngine::InstallIdleHook() {
    if (idleHookInstalled_) return;
    // While the message loop blocks, nothing on the main thread runs Python:
    // let the GIL go so that threads started by scripts make progress.
    previousIdleHook_ = vcl::Application().SetIdleHook([this](bool beforeWait) {
        if (beforeWait && previousIdleHook_) previousIdleHook_(true);
        if (initialized_ && std::this_thread::get_id() == mainThread_) {
            if (beforeWait && !savedThread_)
                savedThread_ = PyEval_SaveThread();
            else if (!beforeWait && savedThread_) {
                PyEval_RestoreThread(savedThread_);
                savedThread_ = nullptr;
            }
        }
        if (!beforeWait && previousIdleHook_) previousIdleHook_(false);
    });
    idleHookInstalled_ = true;
    // A script's sys.exit inside a handler the message loop runs ends the
    // application's loop with its code instead of reaching the message box.
    vcl::Application().SetExitRequestFilter([](const vcl::Exception& e, int& code) {
        const auto* exit = dynamic_cast<const EPySystemExit*>(&e);
        if (exit) code = exit->Code;
        return exit != nullptr;
    });
}

void TPythonEngine::RemoveIdleHook() noexcept {
    if (!idleHookInstalled_) return;
    if (savedThread_) { // torn down from inside a wait: take the GIL back first
        PyEval_RestoreThread(savedThread_);
        savedThread_ = nullptr;
    }
    vcl::Application().SetIdleHook(std::move(previousIdleHook_));
    previousIdleHook_ = nullptr;
    idleHookInstalled_ = false;
}

void TPythonEngine::AddClient(IEngineClient* client) {
    clients_.push_back(client);
}

void TPythonEngine::RemoveClient(IEngineClient* client) {
    // The client leaves the list even when its Finalize raises: it is on its
    // way out (often from its destructor), and a pointer left here would be
    // finalised again, after it is gone, by this engine's destructor.
    struct TForget {
        std::vector<IEngineClient*>& Clients;
        IEngineClient* Client;
        ~TForget() {
            for (auto it = Clients.begin(); it != Clients.end(); ++it)
                if (*it == Client) {
                    Clients.erase(it);
                    return;
                }
        }
    } forget{clients_, client};
    if (client->Initialized()) client->Finalize();
}

IEngineClient* TPythonEngine::GetClients(int index) const {
    if (index < 0 || index >= GetClientCount())
        throw vcl::EListError(vcl::Format("List index out of bounds (%d)", {index}));
    return clients_[static_cast<std::size_t>(index)];
}

PPyTypeObject TPythonEngine::TypeByName(const std::string& name) const {
    for (IEngineClient* client : clients_)
        if (const std::string* typeName = client->ClientTypeName(); typeName && *typeName == name)
            return client->ClientTypeObject();
    throw vcl::Exception(vcl::Format("Could not find type: %s", {name}));
}

PPyObject TPythonEngine::ModuleByName(const std::string& name) const {
    for (IEngineClient* client : clients_)
        if (const std::string* moduleName = client->ClientModuleName();
            moduleName && *moduleName == name)
            return client->ClientModuleObject();
    throw vcl::Exception(vcl::Format("Could not find module: %s", {name}));
}

py::PyMethodDef* TPythonEngine::MethodsByName(const std::string& name) const {
    for (IEngineClient* client : clients_)
        if (py::PyMethodDef* methods = client->ClientMethods();
            methods && client->ClientName() == name)
            return methods;
    throw vcl::Exception(vcl::Format("Could not find component: %s", {name}));
}

TPythonEngine& GetPythonEngine() {
    if (!gEngine) throw vcl::Exception("No Python engine was created");
    if (!gEngine->Initialized())
        throw vcl::Exception("The Python engine is not properly initialized");
    return *gEngine;
}

TPythonEngine* PythonEngineOrNull() noexcept {
    return gEngine;
}

} // namespace pyhost
