#pragma once
// The bridge helpers every wrapper module and wrapped subclass rests on:
// instance dictionaries, the link between host objects and Python
// instances, event calls, published properties by name, sets as lists, and
// the wrapper modules' error reports.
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
#include <string>

namespace vcl {
class TObject;
class TList;
class TStrings;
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

// ---- Published properties -------------------------------------------------------------

/// The ordinal value of the published property `name` (pointer-sized, so
/// that `Tag` and `__assoc__` hold addresses); 0 for a null object, a class
/// without published-property information, a missing or non-ordinal property.
std::intptr_t GetPropInteger(vcl::TObject* obj, const std::string& name) noexcept;
/// Sets that ordinal value; does nothing in the same cases (or when the
/// property is read-only or refuses the value).
void SetPropInteger(vcl::TObject* obj, const std::string& name, std::intptr_t value) noexcept;
/// Appends the names of all published properties of obj's class, inherited
/// ones first.
void GetProps(vcl::TObject* obj, vcl::TStrings* strings);
/// A new list of the published property names.
py::PPyObject GetPropList(vcl::TObject* obj);
/// A new reference to the property's value by its kind (ordinal kinds as
/// int, Boolean properties as bool, float, strings as str, others None);
/// null without error for a null object or a missing property.
py::PPyObject GetPropertyAsPyObject(vcl::TObject* obj, const std::string& name);
/// Sets the property from a Python value by its kind; false for a null
/// object, a missing property, a kind that is not converted, or a value
/// that does not convert (or that the setter refuses).
bool SetPropertyFromPyObject(vcl::TObject* obj, const std::string& name, py::PPyObject value);

// ---- Sets ------------------------------------------------------------------------------

/// A new list of the ordinals, ascending, of the members present in the
/// `size`-byte set at `data`.
py::PPyObject SetToList(const void* data, int size);
/// Fills the `size`-byte set at `data` from a list of ordinals; ordinals out
/// of range and items that are no ordinals are ignored, and anything but a
/// list gives the empty set.
void ListToSet(py::PPyObject list, void* data, int size);

// ---- Representation and error reports ------------------------------------------------------

/// "<ClassName instance at ADDRESS>" for a class instance, else the object's
/// string conversion.
std::string ObjectRepr(py::PPyObject obj);
/// AttributeError "unknown attribute \"%s\" of object %s".
void UnknownProperty(py::PPyObject inst, const std::string& name);
/// Exception (the classic StandardError) "object %s does not contain a host object".
void ErrorNoObject(py::PPyObject inst);
/// TypeError "object %s must contain a Host object of class %s".
void ErrorWrongExpectedType(py::PPyObject inst, const std::string& className);
/// TypeError "in object %s, the property %s of type %s received an object of type %s".
void ErrorWrongPropertyType(py::PPyObject inst, vcl::TObject* received,
                            const std::string& propName, const std::string& propType);
/// TypeError "in object %s, the property %s of type %s is a set and must receive a Python list".
void ErrorWrongSetPropertyType(py::PPyObject inst, const std::string& propName,
                               const std::string& typeName);
/// TypeError "in object %s, type %s of the property %s is not yet handled".
void ErrorTypeNotHandled(py::PPyObject inst, const std::string& propName,
                         const std::string& typeName);
/// TypeError "the property %s of the object %s is ReadOnly".
void ErrorPropReadOnly(py::PPyObject inst, const std::string& propName);
/// TypeError "in object %s, the property %s must receive an object's method.".
void ErrorBadEventType(py::PPyObject inst, const std::string& propName);

} // namespace pyhost
