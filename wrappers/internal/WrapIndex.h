#pragma once
// The per-class name index of the wrapper core and the row conversions,
// shared by the module functions and the base type's fast path.

#include "wrappers/WrapperCore.h"

#include <memory>
#include <vector>

namespace pyhost {

/// One attribute as the chain of a class sees it.
struct TWrapRow {
    const vcl::TPropInfo* Prop; ///< the row
    const TWrapClass* Owner;    ///< the class of the chain whose table holds it
    TEventSite Site;            ///< for event rows
    void* ForwarderCode; ///< the code half the event is installed with; null when its kind is not
                         ///< forwarded
};

/// The index of one class's chain: the first row of each name from TX down
/// to TObject, and the methods of TX's own tables.
class TWrapIndex {
public:
    /// The row of `name` (ASCII case ignored), or null.
    const TWrapRow* Find(std::string_view name) const noexcept {
        return static_cast<const TWrapRow*>(names_.Find(name));
    }
    /// Rows in chain order (TX's first), one per name.
    const std::vector<std::unique_ptr<TWrapRow>>& Rows() const noexcept { return rows_; }
    /// The methods of TX's own tables (not those of the chain parents).
    const std::vector<const vcl::TMethodInfo*>& OwnMethods() const noexcept { return methods_; }
    /// The same methods by name (exact spelling), in the order each name
    /// first appears: the rows of one name are its overloads, tried in
    /// table order.
    const std::vector<std::vector<const vcl::TMethodInfo*>>& OwnMethodSets() const noexcept {
        return methodSets_;
    }

private:
    friend struct TWrapClass;
    vcl::TNameIndex names_;
    std::vector<std::unique_ptr<TWrapRow>> rows_;
    std::vector<const vcl::TMethodInfo*> methods_;
    std::vector<std::vector<const vcl::TMethodInfo*>> methodSets_;
};

/// The framework classes whose tables belong to `w` itself: from TX up to,
/// not including, the class of the chain parent.
std::vector<vcl::TClass> OwnTables(const TWrapClass& w);

/// Converts the current value of a row to Python (new reference; null with
/// the error set, such as "not yet handled").
py::PPyObject ReadRow(const TWrapRow& row, vcl::TObject* host, py::PPyObject inst,
                      std::string_view name);
/// Converts and stores `value` into a row: new reference to 0, or null
/// with the error set.
py::PPyObject WriteRow(const TWrapRow& row, vcl::TObject* host, py::PPyObject inst,
                       std::string_view name, py::PPyObject value);
/// True when `name` is "Properties" in any letter case.
bool IsPropertiesName(std::string_view name) noexcept;

/// Every class record made known by a module so far, in registration order.
const std::vector<const TWrapClass*>& KnownWrapClasses();

} // namespace pyhost
