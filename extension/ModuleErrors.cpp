/*
 * Keeps a module's collection of named errors and turns them into Python exception classes that
 * host code can raise. The setters only record settings; BuildError turns them into a class held
 * in error_, and it must succeed before RaiseError or RaiseErrorObj, which otherwise throw. Those
 * two leave the error in the interpreter's error indicator, whereas failures of the building steps
 * come out as vcl::Exception with the Python error cleared. An item finds its module, and through
 * it the engine, by way of the TErrors collection that holds it.
 */
#include "extension/ModuleErrors.h"

#include "engine/PythonEngine.h"
#include "extension/PythonModule.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

namespace pyhost {

namespace {

const char* const kErrorTypeNames[] = {"etString", "etClass"};

// Both entries read and write the data members directly, so a write through them runs no setter
// and no Changed call.
const vcl::TPropInfo kParentClassErrorProps[] = {
    vcl::Prop<&TParentClassError::Name, &TParentClassError::Name>("Name", vcl::tkLString, "string"),
    vcl::Prop<&TParentClassError::Module, &TParentClassError::Module>("Module", vcl::tkLString,
                                                                      "string"),
};

// Writes go through the setters, so a name set by property still passes the duplicate test and a
// parent class is copied rather than adopted.
const vcl::TPropInfo kErrorProps[] = {
    vcl::Prop<&TError::Name, &TError::SetName>("Name", vcl::tkLString, "string"),
    vcl::Prop<&TError::Text, &TError::SetText>("Text", vcl::tkLString, "string"),
    vcl::Prop<&TError::ErrorType, &TError::SetErrorType>("ErrorType", vcl::tkEnumeration,
                                                         "TErrorType")
        .WithNames(kErrorTypeNames),
    vcl::Prop<&TError::ParentClass, &TError::SetParentClass>("ParentClass", vcl::tkClass,
                                                             "TParentClassError")
        .WithClass(TParentClassError::StaticClass()),
};

} // namespace

VCL_DEFINE_CLASS(TParentClassError, vcl::TPersistent, "PythonEngine", kParentClassErrorProps, true,
                 nullptr)
VCL_DEFINE_CLASS(TError, vcl::TCollectionItem, "PythonEngine", kErrorProps, true, nullptr)
VCL_DEFINE_CLASS(TErrors, vcl::TCollection, "PythonEngine", {}, true, nullptr)

// ---- TParentClassError --------------------------------------------------------------

void TParentClassError::AssignTo(vcl::TPersistent* dest) {
    // This object is the source and `dest` the target; a target of another type is left to the
    // base class.
    if (auto* other = dynamic_cast<TParentClassError*>(dest)) {
        other->Name = Name;
        other->Module = Module;
        return;
    }
    vcl::TPersistent::AssignTo(dest);
}

// ---- TError --------------------------------------------------------------------------

TError::TError(vcl::TCollection* collection)
    : vcl::TCollectionItem(collection), parentClass_(std::make_unique<TParentClassError>()) {}

// The release has to happen here, ahead of the base destructor, because OwnerModule reads the
// collection from the base part.
TError::~TError() {
    ReleaseError();
}

// Null when the item is in no collection or in one that is not a TErrors; callers must test for
// it.
TPythonModule* TError::OwnerModule() const noexcept {
    auto* errors = dynamic_cast<TErrors*>(Collection());
    return errors ? errors->Module() : nullptr;
}

void TError::ReleaseError() noexcept {
    if (!error_) return;
    // The object belongs to the interpreter of the module's engine; once that
    // engine is gone there is nothing left to give the reference back to.
    TPythonModule* module = OwnerModule();
    if (module && module->Engine() && module->Engine()->Initialized())
        module->Engine()->Py_DECREF(error_);
    // Cleared even when no reference could be given back, so a second call does nothing.
    error_ = nullptr;
}

// An empty or unchanged name is ignored. The duplicate test runs before anything is modified, so a
// refused name leaves the error and all references to it as they were.
void TError::SetName(const std::string& value) {
    if (value.empty() || value == name_) return;
    TPythonModule* module = OwnerModule();
    if (module) {
        TErrors* errors = module->Errors();
        for (int i = 0; i < errors->Count(); ++i)
            if (errors->GetError(i)->Name() == value)
                throw vcl::Exception(
                    vcl::Format("In module \"%s\", there's already an error named \"%s\"",
                                {module->ModuleName(), value}));
        // Parent references are stored as text, so renaming a class error must update them: when
        // "Base" of module "spam" becomes "Root", entries holding ("spam", "Base") now hold
        // ("spam", "Root"). The test for an old name keeps a first naming from filling in entries
        // whose parent name is still empty.
        if (errorType_ == etClass && !name_.empty() && module->Engine()) {
            ForEachParentClass(module->Engine(), [&](TParentClassError& parent) {
                if (parent.Module == module->ModuleName() && parent.Name == name_)
                    parent.Name = value;
            });
        }
    }
    name_ = value;
    Changed(false);
}

void TError::SetText(const std::string& value) {
    if (value == text_) return;
    text_ = value;
    Changed(false);
}

void TError::SetErrorType(TErrorType value) {
    if (value == errorType_) return;
    errorType_ = value;
    // A string error has no parent, so its name is dropped; the parent's module text stays.
    if (errorType_ == etString) parentClass_->Name.clear();
    Changed(false);
}

// Copies the two texts and keeps no pointer to `value`; null leaves the current parent as it is.
void TError::SetParentClass(const TParentClassError* value) {
    if (value) {
        parentClass_->Name = value->Name;
        parentClass_->Module = value->Module;
    }
    Changed(false);
}

// Goes through the setters, so an unnamed source leaves the target's name alone, and copying a
// named error onto a differently named one in the same module raises the duplicate error.
void TError::Assign(vcl::TPersistent* source) {
    if (auto* other = dynamic_cast<TError*>(source)) {
        SetName(other->Name());
        SetText(other->Text());
        return;
    }
    vcl::TCollectionItem::Assign(source);
}

std::string TError::DisplayName() const {
    return name_.empty() ? vcl::TCollectionItem::DisplayName() : name_;
}

// Needs a name, an owning module and an engine. The new class replaces error_ only at the very
// end, so a failure on the way leaves a previously built class and its key in place.
void TError::BuildError(const std::string& moduleName) {
    TPythonModule* module = OwnerModule();
    if (name_.empty())
        throw vcl::Exception(vcl::Format("Error without name in module \"%s\"",
                                         {module ? module->ModuleName() : moduleName}));
    // The default is stored: an error "Err" without text has the text "Err" from here on, and the
    // key below includes it.
    if (text_.empty()) text_ = name_;
    if (!module) throw vcl::Exception(vcl::Format("Could not create error \"%s\"", {name_}));
    module->CheckEngine();
    // The key joins every setting that shapes the class; changing any of them makes the next call
    // build a new class.
    TPythonEngine& engine = *module->Engine();
    // Built before from the same settings: keep the class scripts already hold.
    std::string builtAs =
        vcl::Format("%d\n%s\n%s\n%s\n%s\n%s", {static_cast<int>(errorType_), moduleName, name_,
                                               text_, parentClass_->Name, parentClass_->Module});
    if (error_ && builtAs == builtAs_) return;

    // Python 3 can raise only exception classes, so a string error is a class
    // of its own too (derived from Exception), with its text as documentation;
    // a class error may name a parent class.
    py::PPyObject parent = nullptr;
    if (errorType_ == etClass && !parentClass_->Name.empty()) {
        py::PPyObject holder = nullptr;
        bool ownHolder = false;
        if (!parentClass_->Module.empty()) {
            holder = engine.PyImport_ImportModule(parentClass_->Module.c_str());
            // An import returns a new reference that must be released, while the module dictionary
            // lookup below only lends one.
            ownHolder = holder != nullptr;
            if (!holder) engine.PyErr_Clear();
        } else {
            // The module registered under the name being built (null for a
            // missing entry or one that is not a module).
            py::PPyObject modules = engine.PyImport_GetModuleDict();
            holder = modules ? engine.PyDict_GetItemString(modules, moduleName.c_str()) : nullptr;
            if (!engine.PyModule_Check(holder)) holder = nullptr;
        }
        if (!holder)
            throw vcl::Exception(vcl::Format(
                "Could not find module containing the parent class of error \"%s\"", {name_}));
        py::PPyObject dict = engine.PyModule_GetDict(holder);
        parent = dict ? engine.PyDict_GetItemString(dict, parentClass_->Name.c_str()) : nullptr;
        // The dictionary only lends the parent, so a reference is taken before the holder is
        // released, which might otherwise free it.
        if (parent) engine.Py_INCREF(parent);
        if (ownHolder) engine.Py_DECREF(holder);
        if (!parent)
            throw vcl::Exception(
                vcl::Format("Could not find the parent class \"%s\" of error \"%s\"",
                            {parentClass_->Name, name_}));
        if (!engine.PyClass_Check(parent)) {
            engine.Py_DECREF(parent);
            throw vcl::Exception(vcl::Format("The object \"%s\" in module \"%s\" is not a class",
                                             {parentClass_->Name, parentClass_->Module}));
        }
    }

    py::PPyObject dict = nullptr;
    if (errorType_ == etString) {
        dict = engine.PyDict_New();
        py::PPyObject doc = dict ? engine.PyUnicode_FromString(text_.c_str()) : nullptr;
        // The dictionary takes its own reference to the text, so ours is dropped on both paths. If
        // either object could not be made, `doc` is null and the call is skipped.
        if (!doc || engine.PyDict_SetItemString(dict, "__doc__", doc) != 0) {
            engine.Py_XDECREF(doc);
            engine.Py_XDECREF(dict);
            engine.PyErr_Clear();
            throw vcl::Exception(vcl::Format("Could not create error \"%s\"", {name_}));
        }
        engine.Py_DECREF(doc);
    }
    // PyErr_NewException requires a dotted name, such as "spam.Err", and takes the class's module
    // from the part before the last dot.
    const std::string qualified = vcl::Format("%s.%s", {moduleName, name_});
    // A null parent gives a class derived from Exception; a null dictionary adds no attributes.
    py::PPyObject error = engine.PyErr_NewException(qualified.c_str(), parent, dict);
    engine.Py_XDECREF(parent);
    engine.Py_XDECREF(dict);
    if (!error) {
        engine.PyErr_Clear();
        throw vcl::Exception(vcl::Format("Could not create error \"%s\"", {name_}));
    }
    ReleaseError();
    error_ = error;
    builtAs_ = std::move(builtAs);
}

void TError::RaiseError(const std::string& message) {
    if (!error_) throw vcl::Exception(vcl::Format("Error \"%s\" has not been built", {name_}));
    GetPythonEngine().PyErr_SetString(error_, message.c_str());
}

// A dictionary becomes the attributes of a new instance, and its reference is consumed on every
// path, exceptions included. Any other object is passed on as the error's value, and the caller
// keeps its reference.
void TError::RaiseErrorObj(const std::string& message, py::PPyObject obj) {
    TPythonEngine& engine = GetPythonEngine();
    const bool isDict = engine.PyDict_Check(obj);
    if (!error_) {
        // The guard that releases the dictionary does not exist yet at this point, so it is done
        // by hand.
        if (isDict) engine.Py_DECREF(obj);
        throw vcl::Exception(vcl::Format("Error \"%s\" has not been built", {name_}));
    }
    if (!isDict) {
        engine.PyErr_SetObject(error_, obj);
        return;
    }
    // The instance takes over the caller's reference to the dictionary,
    // whatever happens below.
    struct TDictRef {
        TPythonEngine& Engine;
        py::PPyObject Dict;
        ~TDictRef() { Engine.Py_XDECREF(Dict); }
    } dictRef{engine, obj};

    py::PPyObject args = engine.PyTuple_New(0);
    if (!args) {
        engine.PyErr_Clear();
        throw vcl::Exception("TError.RaiseErrorObj: Could not create an empty tuple");
    }
    // The class is called without arguments, so a parent whose constructor requires some makes
    // this fail; the message is put in afterwards.
    py::PPyObject instance = engine.PyObject_CallObject(error_, args);
    engine.Py_DECREF(args);
    if (!instance) {
        engine.PyErr_Clear();
        throw vcl::Exception(
            vcl::Format("TError.RaiseErrorObj: Could not create an instance of \"%s\"", {name_}));
    }
    if (!engine.PyInstance_Check(instance)) {
        engine.Py_DECREF(instance);
        throw vcl::Exception("TError.RaiseErrorObj: I didn't get an instance");
    }
    // Python 3 keeps `args` on the exception object, not in its dictionary.
    py::PPyObject text = engine.PyUnicode_FromString(message.c_str());
    py::PPyObject argsTuple = text ? engine.PyTuple_New(1) : nullptr;
    if (argsTuple) {
        engine.PyTuple_SetItem(argsTuple, 0, text); // steals text
        // The tuple owns the text now; without this reset the release below would drop it a second
        // time.
        text = nullptr;
    }
    // `obj` itself becomes the instance's dictionary, not a copy. Setting `args` to the
    // one-element tuple is what makes str() of the exception show the message.
    const bool ok = argsTuple && engine.PyObject_SetAttrString(instance, "__dict__", obj) == 0 &&
                    engine.PyObject_SetAttrString(instance, "args", argsTuple) == 0;
    engine.Py_XDECREF(text);
    engine.Py_XDECREF(argsTuple);
    if (!ok) {
        engine.Py_DECREF(instance);
        engine.PyErr_Clear();
        throw vcl::Exception(
            vcl::Format("TError.RaiseErrorObj: Could not create an instance of \"%s\"", {name_}));
    }
    engine.PyErr_SetObject(error_, instance);
    // The error indicator holds its own reference to the instance, so ours is given back.
    engine.Py_DECREF(instance);
}

// ---- TErrors ------------------------------------------------------------------------

TErrors::TErrors(TPythonModule* module)
    : vcl::TCollection(TError::StaticClass(), &vcl::CollectionItemCreator<TError>),
      module_(module) {}

TError* TErrors::GetError(int index) const {
    // The cast relies on the constructor registering TError as the item class and its creator.
    return static_cast<TError*>(Items(index));
}

void TErrors::SetError(int index, TError* value) {
    GetError(index)->Assign(value);
}

TError* TErrors::Add() {
    return static_cast<TError*>(vcl::TCollection::Add());
}

// Makes the module the owner of the collection in the persistence hierarchy.
vcl::TPersistent* TErrors::GetOwner() const {
    return module_;
}

} // namespace pyhost
