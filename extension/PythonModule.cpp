/*
 * Turns a method table, waiting types and declared errors into a live Python module. Initialize
 * makes the module first, because the types and then the errors are stored in its dictionary.
 * Three pointers follow the module object: module_ is the one in use and goes null at Finalize,
 * held_ owns a reference so that the next Initialize can use the object again, and made_ serves
 * for an identity test. The interpreter goes on reading the definition in def_, so one that may
 * still be in use is handed to KeepForInterpreter before it is let go.
 */
#include "extension/PythonModule.h"

#include "engine/PythonEngine.h"

#include "vcl/TypInfo.h"

namespace pyhost {

namespace {

const vcl::TPropInfo kModuleProps[] = {
    vcl::Prop<&TPythonModule::ModuleName, &TPythonModule::SetModuleName>("ModuleName",
                                                                         vcl::tkLString, "string"),
    vcl::Prop<&TPythonModule::ClientCount>("ClientCount", vcl::tkInteger, "Integer"),
    vcl::Prop<&TPythonModule::Errors, &TPythonModule::SetErrors>("Errors", vcl::tkClass, "TErrors")
        .WithClass(TErrors::StaticClass()),
};

} // namespace

// String errors are visited as well as class errors, so f has to test the names itself.
void ForEachParentClass(TPythonEngine* engine, const std::function<void(TParentClassError&)>& f) {
    if (!engine) return;
    for (int i = 0; i < engine->GetClientCount(); ++i)
        if (auto* module = dynamic_cast<TPythonModule*>(engine->GetClients(i)))
            for (int j = 0; j < module->Errors()->Count(); ++j)
                f(*module->Errors()->GetError(j)->ParentClass());
}

VCL_DEFINE_CLASS(TPythonModule, TMethodsContainer, "PythonEngine", kModuleProps, true,
                 &vcl::ComponentCreator<TPythonModule>)

TPythonModule::TPythonModule(vcl::TComponent* owner)
    : TMethodsContainer(owner), errors_(std::make_unique<TErrors>(this)) {}

TPythonModule::~TPythonModule() {
    // Finalise while the whole module still exists (see TEngineClient).
    try {
        SetEngine(nullptr);
    } catch (...) {
    }
    Detach();
    clients_.clear();
    errors_.reset();
}

void TPythonModule::Detach() noexcept {
    // The destructor has already left the engine with SetEngine(nullptr), so the process's engine
    // is asked instead of Engine().
    TPythonEngine* engine = PythonEngineOrNull();
    if (!def_ || !engine || !engine->Initialized()) return;
    try {
        // Scripts importing the name later must not get a module whose
        // functions all refuse; those holding it keep it (the functions
        // refuse, see TMethodsContainer) and its definition stays valid.
        py::PPyObject modules = engine->PyImport_GetModuleDict();
        // The entry goes only if it is still the module made here; another module may have taken
        // the name since. The object behind made_ may be gone, so the pointer is compared and not
        // followed.
        if (modules && engine->PyDict_GetItemString(modules, def_->Name.c_str()) == made_ &&
            engine->PyDict_DelItemString(modules, def_->Name.c_str()) < 0)
            engine->PyErr_Clear();
        KeepForInterpreter(def_);
    } catch (...) {
    }
    def_.reset();
    made_ = nullptr;
}

void TPythonModule::SetModuleName(const std::string& value) {
    if (value.empty() || value == moduleName_) return;
    // An empty parent Module means the error's own module. Without this test, naming a module for
    // the first time would match all those empty entries and tie them to the new name.
    if (!moduleName_.empty()) {
        ForEachParentClass(Engine(), [&](TParentClassError& parent) {
            if (parent.Module == moduleName_) parent.Module = value;
        });
    }
    // Changed after the walk, which compares against the old name. A module already made keeps its
    // name; after a Finalize, MakeModule sees that def_->Name differs and makes a new one.
    moduleName_ = value;
}

void TPythonModule::SetErrors(const TErrors* value) {
    errors_->Assign(const_cast<TErrors*>(value));
}

TModuleTypeClient* TPythonModule::GetClients(int index) const {
    if (index < 0 || index >= ClientCount())
        throw vcl::EListError(vcl::Format("List index out of bounds (%d)", {index}));
    return clients_[static_cast<std::size_t>(index)];
}

void TPythonModule::AddClient(TModuleTypeClient* type) {
    clients_.push_back(type);
}

void TPythonModule::RemoveClient(TModuleTypeClient* type) noexcept {
    std::erase(clients_, type);
}

void TPythonModule::MakeModule() {
    CheckEngine();
    if (module_) return;
    TPythonEngine& engine = *Engine();
    // A module kept through a Finalize is used again only under its old name, since its definition
    // and its sys.modules entry both carry that name.
    if (held_ && def_ && def_->Name == moduleName_) {
        py::PPyObject modules = engine.PyImport_GetModuleDict();
        if (!modules || engine.PyDict_SetItemString(modules, moduleName_.c_str(), held_) != 0) {
            // The failure is reported as a host exception, so the Python error must not stay
            // pending for later calls.
            engine.PyErr_Clear();
            throw vcl::Exception(vcl::Format("Could not create module \"%s\"", {moduleName_}));
        }
        module_ = held_;
        return;
    }
    ReleaseHeldModule();
    // The definition and the table it points at must not move while the
    // interpreter knows them: both belong to this component, and the table
    // keeps its entries in place (see TMethodsContainer).
    // An earlier module (made before a Finalize) may still read its own definition.
    if (def_) KeepForInterpreter(def_);
    def_ = std::make_shared<TModuleDef>();
    def_->Name = moduleName_;
    // Points into def_->Name, so the name is set first and must not change while the interpreter
    // can read this definition.
    def_->Def.m_name = def_->Name.c_str();
    def_->Def.m_doc = nullptr;
    def_->Def.m_size = -1;
    def_->Def.m_methods = MethodsData();
    module_ = engine.Py_InitModule(def_->Def);
    made_ = module_;
    if (!module_) {
        engine.PyErr_Clear();
        throw vcl::Exception(vcl::Format("Could not create module \"%s\"", {moduleName_}));
    }
    // The result is borrowed from sys.modules. This extra reference keeps the module alive for
    // reuse even if a script deletes the entry.
    engine.Py_INCREF(module_);
    held_ = module_;
}

void TPythonModule::ReleaseHeldModule() noexcept {
    if (!held_) return;
    py::PPyObject held = held_;
    // Cleared first, because dropping the last reference can run Python code while the module is
    // destroyed.
    held_ = nullptr;
    if (Engine() && Engine()->Initialized()) Engine()->Py_DECREF(held);
}

void TPythonModule::ReleaseInterpreterObjects() noexcept {
    for (int i = 0; i < errors_->Count(); ++i)
        errors_->GetError(i)->ReleaseError();
    // Drops the reference only while Engine() is set and initialised, so this must run before the
    // link to the engine is cut.
    ReleaseHeldModule();
    TMethodsContainer::ReleaseInterpreterObjects();
}

void TPythonModule::Initialize() {
    TMethodsContainer::Initialize();
    MakeModule();
    // By index: a type's publication may run host code that adds or
    // removes waiting types.
    for (std::size_t i = 0; i < clients_.size(); ++i)
        clients_[i]->AddTypeVar();
    BuildErrors();
}

void TPythonModule::Finalize() {
    module_ = nullptr;
    TMethodsContainer::Finalize();
}

void TPythonModule::BuildErrors() {
    CheckEngine();
    TPythonEngine& engine = *Engine();
    if (!module_) return;
    py::PPyObject dict = engine.PyModule_GetDict(module_);
    if (!dict) return;
    for (int i = 0; i < errors_->Count(); ++i) {
        TError* error = errors_->GetError(i);
        // Errors are built and stored one by one, so the dictionary already holds the earlier ones
        // when a later one is built.
        error->BuildError(moduleName_);
        if (engine.PyDict_SetItemString(dict, error->Name().c_str(), error->Error()) != 0) {
            engine.PyErr_Clear();
            throw vcl::Exception(vcl::Format("Could not create error \"%s\"", {error->Name()}));
        }
    }
}

// Python itself tells Foo and foo apart. If both are declared, a search for FOO gives the one
// declared first.
TError* TPythonModule::ErrorByName(const std::string& name) const {
    for (int i = 0; i < errors_->Count(); ++i)
        if (vcl::SameText(errors_->GetError(i)->Name(), name)) return errors_->GetError(i);
    throw vcl::Exception(vcl::Format("Could not find error \"%s\"", {name}));
}

// Throws no C++ exception for the Python error itself; the calling function must still return its
// failure value for the script to see it.
void TPythonModule::RaiseError(const std::string& errorName, const std::string& message) {
    ErrorByName(errorName)->RaiseError(message);
}

void TPythonModule::RaiseErrorFmt(const std::string& errorName, const std::string& format,
                                  vcl::TVarRecs args) {
    RaiseError(errorName, vcl::Format(format, args));
}

void TPythonModule::RaiseErrorObj(const std::string& errorName, const std::string& message,
                                  py::PPyObject obj) {
    // An unknown name throws before obj is passed on, so the caller then still owns its reference.
    ErrorByName(errorName)->RaiseErrorObj(message, obj);
}

} // namespace pyhost
