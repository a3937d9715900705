// Published properties by name, host sets as lists of ordinals, and the
// error reports of the wrapper modules (PyProps.h).

#include "bridge/PyProps.h"
#include "bridge/internal/BridgeSupport.h"
#include "engine/Boundary.h"
#include "vcl/Classes.h"

#include <cstring>

namespace pyhost {

using bridge_detail::SetError;
using bridge_detail::TPyRef;
using py::PPyObject;

// ---- Published properties -------------------------------------------------------------

namespace {

/// The published property `name` of obj, or null.
const vcl::TPropInfo* FindProp(vcl::TObject* obj, const std::string& name) noexcept {
    // A null `obj` gives null here, so callers that test the result have covered the null object
    // as well as the missing property.
    return obj ? vcl::GetPropInfo(obj, name) : nullptr;
}

// These kinds all go through `GetOrdProp` and `SetOrdProp` as one integer. A set property
// therefore reaches Python as an int here, not as the list that `SetToList` makes.
bool IsOrdinalKind(vcl::TTypeKind kind) noexcept {
    switch (kind) {
    case vcl::tkInteger:
    case vcl::tkChar:
    case vcl::tkWChar:
    case vcl::tkEnumeration:
    case vcl::tkSet:
    case vcl::tkInt64:
        return true;
    default:
        return false;
    }
}

bool IsStringKind(vcl::TTypeKind kind) noexcept {
    return kind == vcl::tkString || kind == vcl::tkLString || kind == vcl::tkWString;
}

// Booleans are enumerations, so without this test they would reach Python as 0 and 1. The first
// comparison is of the name table's address, not its texts; the type name catches a property that
// has another table.
bool IsBoolean(const vcl::TPropInfo* info) noexcept {
    return info->Kind == vcl::tkEnumeration && (info->EnumNames.data() == vcl::BooleanNames ||
                                                vcl::SameText(info->TypeName, "Boolean"));
}

} // namespace

// The test is for an ordinal reader, not for a kind. A result of 0 may be the real value or stand
// for any failure, so a caller that must know the difference has to look the property up itself.
std::intptr_t GetPropInteger(vcl::TObject* obj, const std::string& name) noexcept {
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info || !info->Access.GetOrd) return 0;
    try {
        return static_cast<std::intptr_t>(vcl::GetOrdProp(obj, info));
    } catch (...) {
        // The function is noexcept: an exception leaving a property's getter would end the process
        // if it were not stopped here.
        return 0;
    }
}

void SetPropInteger(vcl::TObject* obj, const std::string& name, std::intptr_t value) noexcept {
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info || !info->Access.SetOrd) return;
    try {
        vcl::SetOrdProp(obj, info, static_cast<std::int64_t>(value));
    } catch (...) {
        // The property functions report nothing: a refused value is a no-op.
    }
}

void GetProps(vcl::TObject* obj, vcl::TStrings* strings) {
    // Names are appended and the list is not emptied first, so a caller that reuses a list keeps
    // its old entries.
    if (!obj || !strings || !vcl::HasPropInfo(obj->ClassType())) return;
    for (const vcl::TPropInfo* info : vcl::GetPropInfos(obj->ClassType()))
        strings->Add(info->Name);
}

PPyObject GetPropList(vcl::TObject* obj) {
    vcl::TStringList names;
    GetProps(obj, &names);
    return GetPythonEngine().StringsToPyList(names);
}

// Null comes back with no Python error set, so a caller has to test for it and raise its own error
// before returning to the interpreter. Exceptions from a getter are not caught here and pass to
// the caller.
PPyObject GetPropertyAsPyObject(vcl::TObject* obj, const std::string& name) {
    TPythonEngine& e = GetPythonEngine();
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info) return nullptr;
    const vcl::TPropAccess& get = info->Access;
    // A property without a reader has no value to give: like a missing one.
    if (IsOrdinalKind(info->Kind))
        return !get.GetOrd       ? nullptr
               : IsBoolean(info) ? e.PyBool_FromLong(vcl::GetOrdProp(obj, info) != 0)
                                 : e.PyLong_FromLongLong(vcl::GetOrdProp(obj, info));
    if (info->Kind == vcl::tkFloat)
        return get.GetFloat ? e.PyFloat_FromDouble(vcl::GetFloatProp(obj, info)) : nullptr;
    if (IsStringKind(info->Kind))
        return get.GetStr ? e.VariantAsPyObject(vcl::Variant(vcl::GetStrProp(obj, info))) : nullptr;
    // The property exists but its kind has no conversion: None tells the caller so, while null
    // means that there was nothing to read.
    return e.ReturnNone();
}

namespace {

/// True when `value` is of the built-in type `type` or a subclass of it (an
/// IntEnum member converts as an int).
bool IsOf(TPythonEngine& e, PPyObject value, py::PPyTypeObject type) {
    // The exact match spares the subtype call in the common case. As bool is a subclass of int in
    // Python, True passes wherever an int is asked for.
    return value && type && (value->ob_type == type || e.PyType_IsSubtype(value->ob_type, type));
}

/// The name of the Python type of `value`.
std::string PyTypeName(TPythonEngine& e, PPyObject value) {
    if (!value) return "nothing";
    TPyRef name(e.PyObject_GetAttrString(reinterpret_cast<PPyObject>(value->ob_type), "__name__"));
    if (!name) {
        // The name is wanted for the text of another error, so a failure to read it must not stay
        // pending and get in that error's way.
        e.PyErr_Clear();
        return "?";
    }
    return e.PyObjectAsString(name.get());
}

/// TypeError for a value the property cannot take; returns false.
bool RefuseValue(TPythonEngine& e, const vcl::TPropInfo* info, const char* needs, PPyObject value) {
    // Returning false lets the setter refuse and leave in one statement, before any host setter
    // has run.
    SetError(e.PyExc_TypeError,
             vcl::Format("property \"%s\" of type %s needs %s, not %s",
                         {info->Name, info->TypeName, needs, PyTypeName(e, value)}));
    return false;
}

} // namespace

// False has two meanings: with a Python error pending the value was refused, without one the
// property is missing or of a kind not converted. Callers tell them apart by asking the
// interpreter for a pending error.
bool SetPropertyFromPyObject(vcl::TObject* obj, const std::string& name, PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info) return false;
    // Each kind takes only the Python values that stand for one of its
    // values; anything else (None, a list, a text for a number) is refused
    // before the property is touched, so it keeps its value.
    try {
        if (IsOrdinalKind(info->Kind)) {
            // A float is refused, not truncated: 1.5 for an integer property raises TypeError.
            if (!IsOf(e, value, e.PyLong_Type)) return RefuseValue(e, info, "an integer", value);
            int overflow = 0;
            long long n = e.PyLong_AsLongLongAndOverflow(value, &overflow);
            // For an int beyond 64 bits, such as 2**63, the call returns -1 and sets only the
            // flag, with no Python error. The flag must be tested first, or -1 would be stored as
            // if it were the value.
            if (overflow) return RefuseValue(e, info, "an integer of 64 bits", value);
            // -1 is also a legal value, so it counts as a failure only while an error is pending.
            if (n == -1 && e.PyErr_Occurred()) return false;
            vcl::SetOrdProp(obj, info, n);
        } else if (info->Kind == vcl::tkFloat) {
            if (!IsOf(e, value, e.PyFloat_Type) && !IsOf(e, value, e.PyLong_Type))
                return RefuseValue(e, info, "a number", value);
            double d = e.PyFloat_AsDouble(value);
            if (d == -1.0 && e.PyErr_Occurred())
                return false; // an int too large for a double: OverflowError
            vcl::SetFloatProp(obj, info, d);
        } else if (IsStringKind(info->Kind)) {
            if (!IsOf(e, value, e.PyUnicode_Type)) return RefuseValue(e, info, "a string", value);
            vcl::SetStrProp(obj, info, e.PyObjectAsString(value));
        } else {
            // No error is set for an unconverted kind, which leaves the caller free to try its own
            // conversion or report.
            return false;
        }
    } catch (...) {
        // The setter refused the value (or the property has none): the
        // caller learns why from the Python error.
        SetPythonErrorFromException(std::current_exception());
        return false;
    }
    return true;
}

// ---- Sets ---------------------------------------------------------------------------------

PPyObject SetToList(const void* data, int size) {
    TPythonEngine& e = GetPythonEngine();
    // The holder owns the list until `release`, so the early return below frees a half-filled
    // list.
    TPyRef list(e.PyList_New(0));
    if (!list) return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // A null `data` ends the loop at once and gives an empty list. A set of 4 bytes is tested for
    // ordinals 0 to 31, which is what makes the result ascending.
    for (int n = 0; bytes && n < size * 8; ++n) {
        // Ordinal n is bit n % 8 of byte n / 8, lowest bit first. The bytes 0x05, 0x04 give [0, 2,
        // 10]: ordinal 10 is bit 2 of byte 1. `ListToSet` must keep the same layout.
        if (!(bytes[n / 8] & (1u << (n % 8)))) continue;
        TPyRef item(e.PyLong_FromLong(n));
        // Appending takes a reference of the list's own, so `item` still releases its one at the
        // end of each turn.
        if (!item || e.PyList_Append(list.get(), item.get()) != 0) return nullptr;
    }
    return list.release();
}

void ListToSet(PPyObject list, void* data, int size) {
    if (!data || size <= 0) return;
    auto* bytes = static_cast<unsigned char*>(data);
    // Clearing comes before the list test, so that anything but a list leaves the empty set, not
    // the old members. It also means that the list replaces the set and does not add to it.
    std::memset(bytes, 0, static_cast<std::size_t>(size));
    TPythonEngine& e = GetPythonEngine();
    if (!e.PyList_Check(list)) return;
    const long long bits = static_cast<long long>(size) * 8;
    for (py::Py_ssize_t i = 0; i < e.PyList_Size(list); ++i) {
        // The item is a borrowed reference: it is not released here and is used only within this
        // turn.
        PPyObject item = e.PyList_GetItem(list, i);
        // Only integers are ordinals; None, texts and other objects are
        // ignored like ordinals out of range, never turned into a member.
        if (!IsOf(e, item, e.PyLong_Type)) continue;
        int overflow = 0;
        long long n = e.PyLong_AsLongLongAndOverflow(item, &overflow);
        if (overflow || (n == -1 && e.PyErr_Occurred())) {
            // A pending error would surface later in unrelated code, so it is dropped together
            // with the item.
            e.PyErr_Clear();
            continue;
        }
        // With `size` 2 the limit is 16: ordinal 9 sets bit 1 of byte 1, while 16 and -1 are
        // passed over. A repeated ordinal sets the same bit again and changes nothing.
        if (n >= 0 && n < bits) bytes[n / 8] |= static_cast<unsigned char>(1u << (n % 8));
    }
}

// ---- Representation and error reports ----------------------------------------------------

std::string ObjectRepr(PPyObject obj) {
    // Class instances are described by class name and address, without calling their own str().
    // Other objects go through their string conversion.
    TPythonEngine& e = GetPythonEngine();
    if (e.PyInstance_Check(obj)) {
        TPyRef name(
            e.PyObject_GetAttrString(reinterpret_cast<PPyObject>(obj->ob_type), "__name__"));
        std::string cls = name ? e.PyObjectAsString(name.get()) : std::string("?");
        // The error reports below use this text and then set their own error, so a failed name
        // lookup leaves "?" and nothing pending.
        if (!name) e.PyErr_Clear();
        return vcl::Format("<%s instance at %p>", {cls, static_cast<void*>(obj)});
    }
    return e.PyObjectAsString(obj);
}

void UnknownProperty(PPyObject inst, const std::string& name) {
    // As in the reports that follow, the text is complete before the error is set, because
    // `ObjectRepr` calls the interpreter and may clear an error. The report returns nothing: the
    // caller must still return its own failure value.
    std::string text =
        vcl::Format("unknown attribute \"%s\" of object %s", {name, ObjectRepr(inst)});
    SetError(GetPythonEngine().PyExc_AttributeError, text);
}

void ErrorNoObject(PPyObject inst) {
    std::string text = vcl::Format("object %s does not contain a host object", {ObjectRepr(inst)});
    SetError(GetPythonEngine().PyExc_Exception, text);
}

void ErrorWrongExpectedType(PPyObject inst, const std::string& className) {
    std::string text = vcl::Format("object %s must contain a Host object of class %s",
                                   {ObjectRepr(inst), className});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorWrongPropertyType(PPyObject inst, vcl::TObject* received, const std::string& propName,
                            const std::string& propType) {
    // A null `received` is allowed and leaves the class name at the end of the message empty.
    std::string receivedClass = received ? received->ClassName() : std::string();
    std::string text =
        vcl::Format("in object %s, the property %s of type %s received an object of type %s",
                    {ObjectRepr(inst), propName, propType, receivedClass});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorWrongSetPropertyType(PPyObject inst, const std::string& propName,
                               const std::string& typeName) {
    std::string text = vcl::Format(
        "in object %s, the property %s of type %s is a set and must receive a Python list",
        {ObjectRepr(inst), propName, typeName});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorTypeNotHandled(PPyObject inst, const std::string& propName, const std::string& typeName) {
    // The type comes before the property in this text, the reverse of the parameter order and of
    // the two reports above.
    std::string text = vcl::Format("in object %s, type %s of the property %s is not yet handled",
                                   {ObjectRepr(inst), typeName, propName});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorPropReadOnly(PPyObject inst, const std::string& propName) {
    // Here the property comes first and the object second, unlike the reports that open with the
    // object.
    std::string text =
        vcl::Format("the property %s of the object %s is ReadOnly", {propName, ObjectRepr(inst)});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorBadEventType(PPyObject inst, const std::string& propName) {
    std::string text = vcl::Format("in object %s, the property %s must receive an object's method.",
                                   {ObjectRepr(inst), propName});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

} // namespace pyhost
