/*
 * Gives host points and rectangles a Python form and copies them back. `PyRecords::Init` has to
 * run first, since creation and type checks both go through the two global type pointers. A host
 * record is copied into a new Python object, whose attributes are then read and written through a
 * table of field names, and copied out again on the way back, so neither side sees later changes
 * to the other. A separate table maps record type names to the source text of those same
 * conversions.
 */
#include "bridge/PyRecords.h"

#include "bridge/internal/BridgeSupport.h"
#include "vcl/Classes.h"

#include <span>

namespace pyhost {

using bridge_detail::SetError;
using py::PPyObject;

// Null until `PyRecords::Init` has run.
TPyPointType* gPyPointType = nullptr;
TPyRectType* gPyRectType = nullptr;

namespace {

/// One integer attribute of a record object.
template <class T> struct TRecordField {
    const char* Name;
    // The member type fixes each field at 32 bits, which the range check in `SetField` relies on.
    std::int32_t T::*Member;
};

// Reading and writing share these tables, so a new attribute needs one entry here; `Repr` and the
// copies to and from the host record list their fields by hand.
constexpr TRecordField<TPyPoint> kPointFields[] = {{"x", &TPyPoint::x}, {"y", &TPyPoint::y}};
constexpr TRecordField<TPyRect> kRectFields[] = {{"Left", &TPyRect::Left},
                                                 {"Top", &TPyRect::Top},
                                                 {"Right", &TPyRect::Right},
                                                 {"Bottom", &TPyRect::Bottom}};

// Names match in any letter case, so "left" finds `Left`. An unknown name sets the error before
// null is returned, as the interpreter expects of a failed read.
template <class T>
PPyObject GetField(T& obj, std::span<const TRecordField<T>> fields, const char* key) {
    TPythonEngine& e = GetPythonEngine();
    for (const auto& f : fields)
        if (vcl::SameText(key, f.Name)) return e.PyLong_FromLong(obj.*f.Member);
    SetUnknownAttributeError(key);
    return nullptr;
}

template <class T>
int SetField(T& obj, std::span<const TRecordField<T>> fields, const char* key, PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    // The value is judged before the name: a string written to an unknown
    // name reports the integer rule.
    if (!value || !e.PyInt_Check(value)) {
        // A null `value` is how Python asks to delete an attribute, so `del p.x` ends here too and
        // the fields always exist.
        SetError(e.PyExc_AttributeError,
                 vcl::Format("the attribute \"%s\" must be an integer", {key}));
        return -1;
    }
    for (const auto& f : fields)
        if (vcl::SameText(key, f.Name)) {
            // The fields are 32-bit: a larger value must not wrap silently.
            int overflow = 0;
            long long v = e.PyLong_AsLongLongAndOverflow(value, &overflow);
            // Both tests are needed. 2147483648 fits 64 bits and fails the range; 2**70 does not
            // fit, comes back as -1 and would pass the range if the flag were not looked at.
            if (overflow || v < INT32_MIN || v > INT32_MAX) {
                SetError(e.PyExc_OverflowError,
                         vcl::Format("the attribute \"%s\" must be a 32-bit integer", {key}));
                return -1;
            }
            obj.*f.Member = static_cast<std::int32_t>(v);
            return 0;
        }
    // Reached only with an integer value, as anything else was refused above.
    SetUnknownAttributeError(key);
    return -1;
}

} // namespace

// ---- TPyPoint / TPyRect ----------------------------------------------------------------

PPyObject TPyPoint::GetAttr(const char* key) {
    // The template argument is spelled out because it can't be deduced from an array passed where
    // a span is expected.
    return GetField<TPyPoint>(*this, kPointFields, key);
}

int TPyPoint::SetAttr(const char* key, PPyObject value) {
    return SetField<TPyPoint>(*this, kPointFields, key, value);
}

PPyObject TPyPoint::Repr() {
    std::string text = vcl::Format("(%d, %d)", {x, y});
    return GetPythonEngine().PyUnicode_FromString(text.c_str());
}

PPyObject TPyRect::GetAttr(const char* key) {
    return GetField<TPyRect>(*this, kRectFields, key);
}

int TPyRect::SetAttr(const char* key, PPyObject value) {
    return SetField<TPyRect>(*this, kRectFields, key, value);
}

PPyObject TPyRect::Repr() {
    std::string text = vcl::Format("(%d, %d, %d, %d)", {Left, Top, Right, Bottom});
    return GetPythonEngine().PyUnicode_FromString(text.c_str());
}

// ---- Type components ---------------------------------------------------------------------

VCL_DEFINE_CLASS(TPyPointType, TPythonType, "PyRecords", {}, true, nullptr)
VCL_DEFINE_CLASS(TPyRectType, TPythonType, "PyRecords", {}, true, nullptr)

// ---- Host-side functions ---------------------------------------------------------------------

TPyPoint* CreatePoint(const vcl::TPoint& point) {
    TPyPoint* p = bridge_detail::CreateOfType<TPyPoint>(gPyPointType);
    // Null from the creation is handed on to the caller with no field touched, so callers must
    // test the result before using it.
    if (p) {
        p->x = point.X;
        p->y = point.Y;
    }
    return p;
}

TPyRect* CreateRect(const vcl::TRect& rect) {
    TPyRect* r = bridge_detail::CreateOfType<TPyRect>(gPyRectType);
    if (r) {
        r->Left = rect.Left;
        r->Top = rect.Top;
        r->Right = rect.Right;
        r->Bottom = rect.Bottom;
    }
    return r;
}

bool PyPoint_Check(PPyObject obj) noexcept {
    return bridge_detail::IsOfType(obj, gPyPointType);
}

bool PyRect_Check(PPyObject obj) noexcept {
    return bridge_detail::IsOfType(obj, gPyRectType);
}

void PyObjectAsPoint(PPyObject obj, vcl::TPoint& point) noexcept {
    // Zeroed first, so an object of another type gives (0, 0) and no error. A caller that must
    // tell this from a real zero point asks `PyPoint_Check` beforehand.
    point = {};
    if (PyPoint_Check(obj)) {
        // The downcast holds only because the type check has just passed.
        auto* p = static_cast<TPyPoint*>(PythonToHost(obj));
        point = {p->x, p->y};
    }
}

void PyObjectAsRect(PPyObject obj, vcl::TRect& rect) noexcept {
    // Same rule as for points: anything but a rectangle object leaves all four sides 0.
    rect = {};
    if (PyRect_Check(obj)) {
        auto* r = static_cast<TPyRect*>(PythonToHost(obj));
        rect = {r->Left, r->Top, r->Right, r->Bottom};
    }
}

namespace {

/// A record type with an object form, and the names of the conversions the
/// compatibility source texts (MakeRecord, PyObjectAsRecord) spell out.
struct TRecordKind {
    const char* TypeName;
    const char* Create;     ///< host record to Python object
    const char* FromPython; ///< Python object to host record
};

// `FindRecordKind` returns pointers into this table, which stay valid because it lives as long as
// the program. The function names are plain text here, so renaming a conversion means changing its
// entry too.
constexpr TRecordKind kRecordKinds[] = {
    {"TPoint", "CreatePoint", "PyObjectAsPoint"},
    {"TRect", "CreateRect", "PyObjectAsRect"},
};

const TRecordKind* FindRecordKind(const std::string& typeName) noexcept {
    for (const TRecordKind& kind : kRecordKinds)
        if (vcl::SameText(typeName, kind.TypeName)) return &kind;
    return nullptr;
}

} // namespace

bool IsImplementedRecord(const std::string& typeName) noexcept {
    return FindRecordKind(typeName) != nullptr;
}

void MakeRecord(const std::string& expression, const std::string& typeName, std::string& text) {
    const TRecordKind* kind = FindRecordKind(typeName);
    // For the expression "P" and the type "tpoint" the text is "CreatePoint( P ).GetSelf". An
    // unknown type yields "Py_None", so the result is an expression either way.
    text = kind ? std::string(kind->Create) + "( " + expression + " ).GetSelf" : "Py_None";
}

void PyObjectAsRecord(const std::string& typeName, std::string& text) {
    const TRecordKind* kind = FindRecordKind(typeName);
    // Unlike `MakeRecord`, an unknown type gives an empty text, which the caller has to handle.
    // For "TRect" it is "PyObjectAsRect( Value )", where the name `Value` is fixed.
    text = kind ? std::string(kind->FromPython) + "( Value )" : std::string();
}

void PyRecords::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    // Each type gets its own global pointer, the one its creation and check functions read.
    bridge_detail::InitTypeOnce(gPyPointType, owner, engine, "TPoint");
    bridge_detail::InitTypeOnce(gPyRectType, owner, engine, "TRect");
}

} // namespace pyhost
