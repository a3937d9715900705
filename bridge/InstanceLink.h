#pragma once
// The link between host objects and Python instances, and event calls:
// instance dictionaries, making, reading and cutting the link, and calling
// a script's event handler.
//
// The link has two halves. The Python half is the association (THostAssoc)
// stored in the instance's dictionary under "__assoc__"; the dictionary
// holds its only reference. The host half is the association's address:
// in the association field of a wrapped subclass (WrappedSubclass.h), else
// in a published `__assoc__` property, else in `Tag`. A host half is only
// believed when it names a live association that links that very object,
// so stale or foreign values are never used.

#include "engine/PythonTypes.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>

namespace vcl {
class TObject;
class TList;
} // namespace vcl

namespace pyhost {

class THostAssoc;

// ---- Instance access ---------------------------------------------------------------

/// The attribute dictionary of a class instance (borrowed); null with
/// TypeError "instance object expected" when `inst` is none.
py::PPyObject GetInstanceDict(py::PPyObject inst);
/// The value under `name` (exact key) in the instance's own dictionary
/// (borrowed), null when absent; TypeError "instance object expected" for
/// a non-instance. Class attributes are not consulted.
py::PPyObject GetInstanceSymbol(py::PPyObject inst, const std::string& name);
/// Stores `value` in the instance's dictionary, bypassing the class's
/// attribute hooks; 0 or -1 (TypeError "instance object expected").
int SetAttrString(py::PPyObject inst, const std::string& name, py::PPyObject value);
/// Clears any pending error, stores the member and returns a new reference
/// to 0, the success result of a wrapper attribute write; null when the
/// member could not be stored (the error is set).
py::PPyObject AddNewMember(py::PPyObject inst, const std::string& name, py::PPyObject value);
/// The member `name` of a class instance (borrowed); null, without error,
/// when absent or when `inst` is no instance.
py::PPyObject FindEventInInstance(py::PPyObject inst, const std::string& name);
/// An event handler's name (exact letter case) whose Python key is made
/// once per interpreter. Event code keeps one per event (a static) and
/// hands it to `ExecuteEvent`, so a call looks nothing up by text.
class TEventName {
public:
    /// The name `name`.
    explicit TEventName(std::string name) : name_(std::move(name)) {}
    /// The name as text.
    const std::string& Name() const noexcept { return name_; }
    /// The interned key in the running interpreter (borrowed); null when
    /// none can be made (then look-ups go by text).
    py::PPyObject Key() const {
        return key_ && generation_ == CurrentGeneration() ? key_ : MakeKey();
    }

private:
    py::PPyObject MakeKey() const;
    static unsigned CurrentGeneration() noexcept;

    std::string name_;
    mutable py::PPyObject key_ = nullptr;
    mutable unsigned generation_ = 0;
};

/// True when `obj` is a bound method.
bool CheckMethod(py::PPyObject obj);

// ---- Link -------------------------------------------------------------------------------

/// Links `host` and the instance `inst` through a new association (owning
/// or not) kept in the instance's dictionary, and writes its address to the
/// host's back link (field, `__assoc__` or `Tag`). For a non-instance: TypeError
/// "instance object needed for host component creation", the back links
/// are reset to 0 and null is returned.
THostAssoc* DefInterfaceObject(vcl::TObject* host, py::PPyObject inst, bool owns);
/// The host object of an instance; null for None (no error) or an empty
/// association. AttributeError "Could not find attribute \"__assoc__\" in the
/// instance" or "attribute \"__assoc__\" must be a HostObject" otherwise.
vcl::TObject* GetObjectOf(py::PPyObject inst);
/// A new reference to the instance standing for `host`: the linked one, or
/// a bare instance (no `__init__` run) of the class named after the host's
/// unit and class, or else of `moduleName.className`, linked without
/// ownership; None when nothing can be found or made. Never leaves an error.
py::PPyObject GetPythonObject(vcl::TObject* host, const std::string& moduleName,
                              const std::string& className);
/// The live association that `host`'s back link names and that links
/// `host`; null when there is none (0, stale or foreign values).
THostAssoc* GetBackLink(vcl::TObject* host) noexcept;
/// Cuts the link of a dying host object: empties the association (nothing
/// freed), replaces the instance's references to itself by None, and drops
/// the reference an owning association held. Does nothing for null or for
/// anything that is not a live association. Errors of the walk are printed,
/// never thrown: it runs in destructors.
void ClearInterface(THostAssoc* assoc) noexcept;
/// Replaces by None every reference to `obj`, and every method bound to
/// `obj`, reachable from `container` through instances, dictionaries,
/// lists and tuples' contents (tuples themselves cannot be changed).
/// Strings are not entered and every container is visited once, so the
/// walk ends on any data. Raises the `EPythonError` family when a step fails.
void ClearRefs(py::PPyObject obj, py::PPyObject container);
/// When an error is pending: raises the matching `EPythonError` family
/// exception, which owns the error (printed when it ends in the host).
void CheckError();
/// Calls the instance's member `name` (exact letter case) with the argument
/// list (items are owned references, null stands for None). Returns the new
/// result reference, or null when there is no live association, instance or
/// member (then `tuple` is null and the items stay the caller's). Otherwise
/// `tuple` holds the argument tuple, which owns the items; the caller
/// releases result and tuple. When the call raises, result and tuple are
/// released, `tuple` is set to null and the `EPythonError` family exception
/// propagates (see `CheckError`). `CallEvent` (bridge/EventCall.h) does the
/// same with owned references only.
py::PPyObject ExecuteEvent(const std::string& name, THostAssoc* assoc, vcl::TList* args,
                           py::PPyObject& tuple);
/// Calls the instance's member `name` with `args` (borrowed; a null item
/// stands for None), without an argument list on the heap: the form for
/// event code on hot paths. Returns the handler's result (new reference),
/// or null when there is no live association, instance or member. When the
/// call raises, the `EPythonError` family exception propagates (see
/// `CheckError`); the caller only ever releases its own arguments and the
/// result.
py::PPyObject ExecuteEvent(const TEventName& name, THostAssoc* assoc,
                           std::span<const py::PPyObject> args);
/// The same with the arguments listed in place (borrowed; the result is a
/// new reference).
py::PPyObject ExecuteEvent(const TEventName& name, THostAssoc* assoc,
                           std::initializer_list<py::PPyObject> args);

} // namespace pyhost
