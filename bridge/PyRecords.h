#pragma once
// Point and rectangle records as Python objects (types "TPoint" and
// "TRect"): copies of a host record's fields, read and written as integer
// attributes. Changing one never changes the host property it came from.

#include "bridge/ProcessType.h"
#include "extension/PythonType.h"
#include "vcl/Types.h"

#include <cstdint>
#include <string>

namespace pyhost {

class TPythonEngine;

/// A point: attributes "x" and "y", laid out like `vcl::TPoint`.
class TPyPoint : public TPyObject {
public:
    /// A point at (0, 0) made by `pythonType`.
    explicit TPyPoint(TPythonType* pythonType) : TPyObject(pythonType) {}
    /// "x" or "y" (any letter case) as an integer (a new reference).
    py::PPyObject GetAttr(const char* key) override;
    /// An integer to "x" or "y"; the value is tested before the name.
    int SetAttr(const char* key, py::PPyObject value) override;
    /// "(x, y)" (a new reference).
    py::PPyObject Repr() override;
    /// "TPoint".
    std::string ClassName() const override { return "TPoint"; }

    std::int32_t x = 0; ///< horizontal coordinate
    std::int32_t y = 0; ///< vertical coordinate
};

/// A rectangle: attributes "Left", "Top", "Right", "Bottom", laid out like
/// `vcl::TRect` so the four fields copy as one block.
class TPyRect : public TPyObject {
public:
    /// A rectangle (0, 0, 0, 0) made by `pythonType`.
    explicit TPyRect(TPythonType* pythonType) : TPyObject(pythonType) {}
    /// One of the four edges (any letter case) as an integer (a new reference).
    py::PPyObject GetAttr(const char* key) override;
    /// An integer to one of the edges; the value is tested before the name.
    int SetAttr(const char* key, py::PPyObject value) override;
    /// "(Left, Top, Right, Bottom)" (a new reference).
    py::PPyObject Repr() override;
    /// "TRect".
    std::string ClassName() const override { return "TRect"; }

    std::int32_t Left = 0;   ///< left edge
    std::int32_t Top = 0;    ///< top edge
    std::int32_t Right = 0;  ///< right edge
    std::int32_t Bottom = 0; ///< bottom edge
};

class TPyPointType;
/// The point type of the process; null until `PyRecords::Init` (and after
/// its owner freed it).
extern TPyPointType* gPyPointType;

/// The type component of the points.
class TPyPointType : public TProcessType<TPyPoint, gPyPointType> {
    VCL_DECLARE_CLASS(TPyPointType)
public:
    using TProcessType::TProcessType;
};

class TPyRectType;
/// The rectangle type of the process; null until `PyRecords::Init`.
extern TPyRectType* gPyRectType;

/// The type component of the rectangles.
class TPyRectType : public TProcessType<TPyRect, gPyRectType> {
    VCL_DECLARE_CLASS(TPyRectType)
public:
    using TProcessType::TProcessType;
};

/// A new point object copied from `point` (one reference, the caller's;
/// hand `GetSelf()` to the interpreter); null when it cannot be made.
TPyPoint* CreatePoint(const vcl::TPoint& point);
/// A new rectangle object copied from `rect`; null when it cannot be made.
TPyRect* CreateRect(const vcl::TRect& rect);
/// True when `obj` is a point object (exact type); never an error.
bool PyPoint_Check(py::PPyObject obj) noexcept;
/// True when `obj` is a rectangle object (exact type); never an error.
bool PyRect_Check(py::PPyObject obj) noexcept;
/// The point of a point object; (0, 0) for anything else.
void PyObjectAsPoint(py::PPyObject obj, vcl::TPoint& point) noexcept;
/// The rectangle of a rectangle object; (0, 0, 0, 0) for anything else.
void PyObjectAsRect(py::PPyObject obj, vcl::TRect& rect) noexcept;

// Kept for compatibility: the two source-text functions below produce
// Pascal-style code fragments for a generator of wrapper code that this
// library does not have; nothing in it calls them, and no live path depends
// on their texts.

/// True for the record types with an object form, "TPoint" and "TRect"
/// (any letter case).
bool IsImplementedRecord(const std::string& typeName) noexcept;
/// Kept for compatibility (no live path uses it): source text converting
/// the record expression `expression` of type `typeName` to a Python
/// object: "CreatePoint( %s ).GetSelf", "CreateRect( %s ).GetSelf" or "Py_None".
void MakeRecord(const std::string& expression, const std::string& typeName, std::string& text);
/// Kept for compatibility (no live path uses it): source text converting
/// the Python value `Value` back into a record of type `typeName`:
/// "PyObjectAsPoint( Value )", "PyObjectAsRect( Value )" or "".
void PyObjectAsRecord(const std::string& typeName, std::string& text);

namespace PyRecords {
/// Creates the point type ("TPoint") and the rectangle type ("TRect") once,
/// owned by `owner` and attached to `engine`, in no module.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace PyRecords

} // namespace pyhost
