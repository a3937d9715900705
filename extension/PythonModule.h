#pragma once
// Host-defined Python modules: a method table, a collection of module errors
// and the types waiting to be published in the module.

#include "engine/PythonTypes.h"
#include "extension/MethodsContainer.h"
#include "extension/ModuleErrors.h"
#include "vcl/SysUtils.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pyhost {

/// What a module asks of a type that named it before the module was made:
/// to publish itself in the module once it exists (`TPythonType` implements it).
class TModuleTypeClient {
public:
    /// Destroyed through its most derived class.
    virtual ~TModuleTypeClient() = default;
    /// Publishes the type in its module.
    virtual void AddTypeVar() = 0;
};

/// A Python module published by the host. Initialising it makes the module
/// from the method table (entered in `sys.modules` under `ModuleName`),
/// publishes the waiting types, then builds the declared errors and stores
/// them in the module.
///
/// To make a module of one's own, derive, add methods in the constructor (or
/// before the engine initialises the module) and, when more is needed at
/// start-up, override `Initialize` and call this class's first.
class TPythonModule : public TMethodsContainer {
    VCL_DECLARE_CLASS(TPythonModule)
public:
    /// Creates a module without name, errors or waiting types.
    explicit TPythonModule(vcl::TComponent* owner);
    /// Detaches from the engine (finalising), then frees the errors. While
    /// the interpreter runs, the module also leaves `sys.modules` and its
    /// functions refuse with RuntimeError from then on, for scripts that
    /// still hold them.
    ~TPythonModule() override;

    /// The module's import name.
    const std::string& ModuleName() const noexcept { return moduleName_; }
    /// Renames (an empty or equal name is ignored); class errors of the
    /// engine's modules whose parent lives in this module follow the rename.
    void SetModuleName(const std::string& value);
    /// The module object (borrowed: `sys.modules` owns it); null until made.
    py::PPyObject Module() const noexcept { return module_; }
    /// The module's errors (owned).
    TErrors* Errors() const noexcept { return errors_.get(); }
    /// Replaces the errors by copies of `value`'s (name and text of each).
    void SetErrors(const TErrors* value);

    /// Number of types waiting to be published.
    int ClientCount() const noexcept { return static_cast<int>(clients_.size()); }
    /// The waiting type at `index`; raises the list index error outside.
    TModuleTypeClient* GetClients(int index) const;
    /// Adds a type to publish when the module is initialised (no duplicate test).
    void AddClient(TModuleTypeClient* type);
    /// Takes `type` off the waiting list (every entry of it); a type that is
    /// destroyed or moves to another module must, so the module never
    /// reaches it again.
    void RemoveClient(TModuleTypeClient* type) noexcept;

    /// Makes the module once (needs an engine). After a `Finalize` on the
    /// same engine, under the same name, the module made before is used
    /// again (and entered in `sys.modules` again), so scripts that imported
    /// it keep seeing the live module.
    virtual void MakeModule();
    /// `TEngineClient::Initialize`, then `MakeModule`, the waiting types, `BuildErrors`.
    void Initialize() override;
    /// Forgets the module object as `Module()` (the interpreter keeps the
    /// module), then `TEngineClient::Finalize`. The module object and the
    /// error objects stay held for the next `Initialize` until the module
    /// leaves its engine.
    void Finalize() override;
    /// Builds every error in order and stores each in the module's dictionary;
    /// an error built before and unchanged since keeps its class, so code that
    /// caught it by the class it saw first still does.
    void BuildErrors();
    /// The first error named `name` (ASCII case ignored); raises
    /// "Could not find error \"%s\"" when none.
    TError* ErrorByName(const std::string& name) const;
    /// Sets the interpreter's error indicator to the named error with `message`.
    void RaiseError(const std::string& errorName, const std::string& message);
    /// `RaiseError` with a message made by the format routine.
    void RaiseErrorFmt(const std::string& errorName, const std::string& format, vcl::TVarRecs args);
    /// `TError::RaiseErrorObj` of the named error.
    void RaiseErrorObj(const std::string& errorName, const std::string& message, py::PPyObject obj);

    /// `ModuleName`, for the engine's `ModuleByName`.
    const std::string* ClientModuleName() const noexcept override { return &moduleName_; }
    /// The module object (borrowed), for the engine's `ModuleByName`.
    py::PPyObject ClientModuleObject() const noexcept override { return module_; }

protected:
    /// Releases the held module object and the error objects.
    void ReleaseInterpreterObjects() noexcept override;

private:
    /// Leaves `sys.modules` and keeps the definition for the interpreter.
    void Detach() noexcept;
    /// Drops the reference to the module made.
    void ReleaseHeldModule() noexcept;

    std::string moduleName_;
    /// The definition a module was made from, with the name it points at.
    struct TModuleDef {
        std::string Name;
        py::PyModuleDef Def{};
    };
    // Shared so that it can outlive the component: the module object keeps
    // reading its definition for as long as it exists.
    std::shared_ptr<TModuleDef> def_;
    py::PPyObject module_ = nullptr;
    py::PPyObject made_ = nullptr; // the last module made (identity only; may be gone)
    py::PPyObject held_ = nullptr; // new reference to the module made, while on the engine
    std::vector<TModuleTypeClient*> clients_;
    std::unique_ptr<TErrors> errors_;
};

/// Calls `f` with the parent class of every error of every module component
/// registered with `engine`, in registration order (nothing for a null
/// engine): what renaming a module or an error class must keep in step.
void ForEachParentClass(TPythonEngine* engine, const std::function<void(TParentClassError&)>& f);

} // namespace pyhost
