// Published properties by name, host sets as lists of ordinals, and the
// error reports of the wrapper modules (the rest of Py_Misc).

#include "bridge/internal/BridgeSupport.h"
#include "bridge/PyProps.h"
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
    return obj ? vcl::GetPropInfo(obj, name) : nullptr;
}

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

bool IsBoolean(const vcl::TPropInfo* info) noexcept {
    return info->Kind == vcl::tkEnumeration &&
           (info->EnumNames.data() == vcl::BooleanNames || vcl::SameText(info->TypeName, "Boolean"));
}

} // namespace

std::intptr_t GetPropInteger(vcl::TObject* obj, const std::string& name) noexcept {
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info || !info->Access.GetOrd)
        return 0;
    try {
        return static_cast<std::intptr_t>(vcl::GetOrdProp(obj, info));
    } catch (...) {
        return 0;
    }
}

void SetPropInteger(vcl::TObject* obj, const std::string& name, std::intptr_t value) noexcept {
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info || !info->Access.SetOrd)
        return;
    try {
        vcl::SetOrdProp(obj, info, static_cast<std::int64_t>(value));
    } catch (...) {
        // The property functions report nothing: a refused value is a no-op.
    }
}

void GetProps(vcl::TObject* obj, vcl::TStrings* strings) {
    if (!obj || !strings || !vcl::HasPropInfo(obj->ClassType()))
        return;
    for (const vcl::TPropInfo* info : vcl::GetPropInfos(obj->ClassType()))
        strings->Add(info->Name);
}

PPyObject GetPropList(vcl::TObject* obj) {
    vcl::TStringList names;
    GetProps(obj, &names);
    return GetPythonEngine().StringsToPyList(names);
}

PPyObject GetPropertyAsPyObject(vcl::TObject* obj, const std::string& name) {
    TPythonEngine& e = GetPythonEngine();
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info)
        return nullptr;
    if (IsBoolean(info))
        return e.PyBool_FromLong(vcl::GetOrdProp(obj, info) != 0);
    if (IsOrdinalKind(info->Kind))
        return e.PyLong_FromLongLong(vcl::GetOrdProp(obj, info));
    if (info->Kind == vcl::tkFloat)
        return e.PyFloat_FromDouble(vcl::GetFloatProp(obj, info));
    if (IsStringKind(info->Kind))
        return e.VariantAsPyObject(vcl::Variant(vcl::GetStrProp(obj, info)));
    return e.ReturnNone();
}

bool SetPropertyFromPyObject(vcl::TObject* obj, const std::string& name, PPyObject value) {
    const vcl::TPropInfo* info = FindProp(obj, name);
    if (!info)
        return false;
    bool ordinal = IsOrdinalKind(info->Kind);
    bool isFloat = info->Kind == vcl::tkFloat;
    bool isString = IsStringKind(info->Kind);
    if (!ordinal && !isFloat && !isString)
        return false;
    vcl::Variant v = GetPythonEngine().PyObjectAsVariant(value);
    try {
        if (ordinal)
            vcl::SetOrdProp(obj, info, v.AsInt64());
        else if (isFloat)
            vcl::SetFloatProp(obj, info, v.AsDouble());
        else
            vcl::SetStrProp(obj, info, v.AsString());
    } catch (...) {
        // A value that is no number of the property's kind (a script's
        // text, a huge integer) or one the setter refuses: not set.
        return false;
    }
    return true;
}

// ---- Sets ---------------------------------------------------------------------------------

PPyObject SetToList(const void* data, int size) {
    TPythonEngine& e = GetPythonEngine();
    TPyRef list(e.PyList_New(0));
    if (!list)
        return nullptr;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (int n = 0; bytes && n < size * 8; ++n) {
        if (!(bytes[n / 8] & (1u << (n % 8))))
            continue;
        TPyRef item(e.PyLong_FromLong(n));
        if (!item || e.PyList_Append(list.get(), item.get()) != 0)
            return nullptr;
    }
    return list.release();
}

void ListToSet(PPyObject list, void* data, int size) {
    if (!data || size <= 0)
        return;
    auto* bytes = static_cast<unsigned char*>(data);
    std::memset(bytes, 0, static_cast<std::size_t>(size));
    TPythonEngine& e = GetPythonEngine();
    if (!e.PyList_Check(list))
        return;
    for (py::Py_ssize_t i = 0; i < e.PyList_Size(list); ++i) {
        std::int64_t n = -1;
        try {
            n = e.PyObjectAsVariant(e.PyList_GetItem(list, i)).AsInt64();
        } catch (...) {
            continue; // no ordinal at all (text, a huge integer): ignored like one out of range
        }
        if (n >= 0 && n < static_cast<std::int64_t>(size) * 8)
            bytes[n / 8] |= static_cast<unsigned char>(1u << (n % 8));
    }
}

// ---- Representation and error reports ----------------------------------------------------

std::string ObjectRepr(PPyObject obj) {
    TPythonEngine& e = GetPythonEngine();
    if (e.PyInstance_Check(obj)) {
        TPyRef name(e.PyObject_GetAttrString(reinterpret_cast<PPyObject>(obj->ob_type), "__name__"));
        std::string cls = name ? e.PyObjectAsString(name.get()) : std::string("?");
        if (!name)
            e.PyErr_Clear();
        return vcl::Format("<%s instance at %p>", {cls, static_cast<void*>(obj)});
    }
    return e.PyObjectAsString(obj);
}

void UnknownProperty(PPyObject inst, const std::string& name) {
    std::string text = vcl::Format("unknown attribute \"%s\" of object %s", {name, ObjectRepr(inst)});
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
    std::string text = vcl::Format("in object %s, type %s of the property %s is not yet handled",
                                   {ObjectRepr(inst), typeName, propName});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorPropReadOnly(PPyObject inst, const std::string& propName) {
    std::string text = vcl::Format("the property %s of the object %s is ReadOnly",
                                   {propName, ObjectRepr(inst)});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

void ErrorBadEventType(PPyObject inst, const std::string& propName) {
    std::string text = vcl::Format("in object %s, the property %s must receive an object's method.",
                                   {ObjectRepr(inst), propName});
    SetError(GetPythonEngine().PyExc_TypeError, text);
}

} // namespace pyhost
