#pragma once
// Published properties of host objects by name, host sets as lists of
// ordinals, and the error reports of the wrapper modules.

#include "engine/PythonTypes.h"

#include <cstdint>
#include <string>

namespace vcl {
class TObject;
class TStrings;
} // namespace vcl

namespace pyhost {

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
/// null without error for a null object, a missing property or one without
/// a reader.
py::PPyObject GetPropertyAsPyObject(vcl::TObject* obj, const std::string& name);
/// Sets the property from a Python value by its kind: ordinal kinds take an
/// int (or bool, or int subclass), floating point an int or a float, strings
/// a str. True when set. False without error for a null object, a missing
/// property or a kind that is not converted; false with a Python error set
/// (TypeError for a value of the wrong type, the setter's own error when it
/// refuses) otherwise. A refused value leaves the property as it was.
bool SetPropertyFromPyObject(vcl::TObject* obj, const std::string& name, py::PPyObject value);

// ---- Sets ------------------------------------------------------------------------------

/// A new list of the ordinals, ascending, of the members present in the
/// `size`-byte set at `data`.
py::PPyObject SetToList(const void* data, int size);
/// Fills the `size`-byte set at `data` from a list of ordinals; ordinals out
/// of range and items that are no integers (None, texts, floats …) are
/// ignored, and anything but a list gives the empty set. Never an error.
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
void ErrorWrongPropertyType(py::PPyObject inst, vcl::TObject* received, const std::string& propName,
                            const std::string& propType);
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
