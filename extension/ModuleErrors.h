#pragma once
// The errors a module declares: each becomes a Python exception class stored
// in the module under the error's name once the module is initialised.

#include "engine/PythonTypes.h"
#include "vcl/Collection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pyhost {

class TPythonModule;
class TErrors;

/// Kind of a module error.
enum TErrorType : std::uint8_t {
    etString = 0, ///< an exception class of its own whose value is the error's text
    etClass = 1,  ///< an exception class, optionally derived from a parent class
};

/// The class a class error derives from: a name (empty: the default base)
/// and the module holding it (empty: the error's own module).
class TParentClassError : public vcl::TPersistent {
    VCL_DECLARE_CLASS(TParentClassError)
public:
    /// Name of the parent class; empty means no parent.
    std::string Name;
    /// Module holding the parent class; empty means the error's own module.
    std::string Module;

protected:
    /// Copies both strings into another `TParentClassError`; other targets raise the assign error.
    void AssignTo(vcl::TPersistent* dest) override;
};

/// One module error.
class TError : public vcl::TCollectionItem {
    VCL_DECLARE_CLASS(TError)
public:
    /// Creates a string error in `collection`.
    explicit TError(vcl::TCollection* collection);
    /// Releases the error object while its interpreter still runs.
    ~TError() override;

    /// The error's name inside the module.
    const std::string& Name() const noexcept { return name_; }
    /// Renames: refuses a name another error of the module has ("In module
    /// \"%s\", there's already an error named \"%s\""), and makes class errors
    /// of the engine's modules that derive from this one follow the rename.
    void SetName(const std::string& value);
    /// The exception value of a string error.
    const std::string& Text() const noexcept { return text_; }
    /// Sets the text.
    void SetText(const std::string& value);
    /// String or class error.
    TErrorType ErrorType() const noexcept { return errorType_; }
    /// Switching to `etString` clears `ParentClass().Name` (the module stays).
    void SetErrorType(TErrorType value);
    /// The parent class of a class error (owned).
    TParentClassError* ParentClass() const noexcept { return parentClass_.get(); }
    /// Copies `Name` and `Module` of `value` into the owned parent class.
    void SetParentClass(const TParentClassError* value);
    /// The Python object of the error (borrowed); null until built.
    py::PPyObject Error() const noexcept { return error_; }

    /// From another `TError` copies `Name` and `Text` only.
    void Assign(vcl::TPersistent* source) override;
    /// Builds the Python object of the error for the module `moduleName`;
    /// keeps the one built before when nothing it was built from changed.
    void BuildError(const std::string& moduleName);
    /// Sets the interpreter's error indicator to (error, message).
    void RaiseError(const std::string& message);
    /// Sets the interpreter's error indicator to (error, obj). When `obj` is a
    /// dictionary, an instance of the error is raised whose attributes are the
    /// dictionary's entries plus `args` := (message,); the instance takes over
    /// the caller's reference to the dictionary.
    void RaiseErrorObj(const std::string& message, py::PPyObject obj);
    /// Drops the error object (the module leaves its engine).
    void ReleaseError() noexcept;
    /// The module owning the collection, or null.
    TPythonModule* OwnerModule() const noexcept;

    /// `Name`, or the default display name when it is empty.
    std::string DisplayName() const override;

private:
    std::string name_;
    std::string text_;
    py::PPyObject error_ = nullptr;
    std::string builtAs_; // the settings error_ was built from
    TErrorType errorType_ = etString;
    std::unique_ptr<TParentClassError> parentClass_;
};

/// The errors of a module, in declaration order.
class TErrors : public vcl::TCollection {
    VCL_DECLARE_CLASS(TErrors)
public:
    /// An empty collection belonging to `module`.
    explicit TErrors(TPythonModule* module);
    /// The error at `index`.
    TError* GetError(int index) const;
    /// Assigns `value` into the existing error at `index`.
    void SetError(int index, TError* value);
    /// Appends a new string error.
    TError* Add();
    /// The module the collection belongs to.
    TPythonModule* Module() const noexcept { return module_; }

protected:
    /// The owning module.
    vcl::TPersistent* GetOwner() const override;

private:
    TPythonModule* module_;
};

} // namespace pyhost
