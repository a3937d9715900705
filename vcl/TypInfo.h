#pragma once
// Class information and published properties, held as data: one static
// class-info record per class and one table of property rows per class.

#include "vcl/Events.h"
#include "vcl/SysUtils.h"
#include "vcl/Variants.h"

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace vcl {

class TObject;
class TComponent;
struct TClassInfo;
/// A class reference.
using TClass = const TClassInfo*;

/// Type kinds of published properties, in the framework's order.
enum TTypeKind {
    tkUnknown,
    tkInteger,     ///< integers up to 32 bits (and pointer-sized ones)
    tkChar,
    tkEnumeration, ///< enumerations and Boolean
    tkFloat,
    tkString,      ///< short string
    tkSet,
    tkClass,       ///< object reference
    tkMethod,      ///< event
    tkWChar,
    tkLString,     ///< long string
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
};

/// Accessors of one property, type-erased by value family; a row fills the
/// pair of its family (the setter stays null for a read-only property).
struct TPropAccess {
    std::int64_t (*GetOrd)(const TObject*) = nullptr;           ///< ordinal family
    void (*SetOrd)(TObject*, std::int64_t) = nullptr;           ///< ordinal family
    double (*GetFloat)(const TObject*) = nullptr;               ///< floating point family
    void (*SetFloat)(TObject*, double) = nullptr;               ///< floating point family
    std::string (*GetStr)(const TObject*) = nullptr;            ///< string family
    void (*SetStr)(TObject*, const std::string&) = nullptr;     ///< string family
    TMethod (*GetMethod)(const TObject*) = nullptr;             ///< event family
    void (*SetMethod)(TObject*, TMethod) = nullptr;             ///< event family
    Variant (*GetVariant)(const TObject*) = nullptr;            ///< variant family
    void (*SetVariant)(TObject*, const Variant&) = nullptr;     ///< variant family
};

/// One published property row: name, kind, type name, accessors and type
/// data. Build rows with `Prop<getter, setter>(...)` and the `With…` steps.
struct TPropInfo {
    const char* Name = "";         ///< property name as published
    TTypeKind Kind = tkUnknown;     ///< type kind
    const char* TypeName = "";     ///< name of the property's type ("Integer", "TNotifyEvent"…)
    TPropAccess Access;             ///< getter and setter
    int SetSize = 0;                          ///< bytes of a set value (tkSet)
    std::int64_t Default = 0;                 ///< stored default (when HasDefault)
    bool HasDefault = false;                  ///< a default is stored in `Default`
    std::span<const char* const> EnumNames;   ///< value names (tkEnumeration) or member names (tkSet), by ordinal
    const TClassInfo* PropClass = nullptr;    ///< class of a tkClass property

    /// Copy with a stored default.
    constexpr TPropInfo WithDefault(std::int64_t value) const {
        TPropInfo p = *this;
        p.Default = value;
        p.HasDefault = true;
        return p;
    }
    /// Copy with enumeration value (or set member) names.
    constexpr TPropInfo WithNames(std::span<const char* const> names) const {
        TPropInfo p = *this;
        p.EnumNames = names;
        return p;
    }
    /// Copy with the class of a class property.
    constexpr TPropInfo WithClass(const TClassInfo* cls) const {
        TPropInfo p = *this;
        p.PropClass = cls;
        return p;
    }
};

/// Value names of the Boolean enumeration.
inline constexpr const char* BooleanNames[] = {"False", "True"};

/// The static class-info record of one class.
struct TClassInfo {
    const char* Name;                      ///< "TComponent"
    const char* UnitName;                  ///< "Classes"
    const TClassInfo* Parent;              ///< null for TObject
    bool HasPropInfo;                      ///< the class carries published-property information
    std::span<const TPropInfo> Props;      ///< own published properties, declaration order
    TObject* (*Create)(TComponent* owner); ///< null when the class cannot be created by reference
};

/// True when `cls` is `base` or descends from it.
bool InheritsFrom(TClass cls, TClass base) noexcept;
/// True when `cls` or an ancestor carries published-property information.
bool HasPropInfo(TClass cls) noexcept;

/// The published property `name` (ASCII case ignored), the class's own rows
/// first, then its ancestors'; null when missing or the class has no
/// published-property information.
const TPropInfo* GetPropInfo(TClass cls, const std::string& name) noexcept;
/// The same for the class of `obj` (null for a null object).
const TPropInfo* GetPropInfo(const TObject* obj, const std::string& name) noexcept;
/// Every published property, ancestors' first; a row that re-publishes an
/// ancestor's property takes its place.
std::vector<const TPropInfo*> GetPropInfos(TClass cls);

// Access through a row. The row must belong to the object's class or an
// ancestor. A row of the wrong family raises EPropertyError "Invalid
// property type: %s", a row without setter "Property is read-only".
/// Ordinal value: integers, characters, enumerations, sets (their bits),
/// class properties (the object's address).
std::int64_t GetOrdProp(const TObject* obj, const TPropInfo* info);
/// Writes the ordinal value through a row.
void SetOrdProp(TObject* obj, const TPropInfo* info, std::int64_t value);
/// Reads a floating point value through a row.
double GetFloatProp(const TObject* obj, const TPropInfo* info);
/// Writes a floating point value through a row.
void SetFloatProp(TObject* obj, const TPropInfo* info, double value);
/// Reads a string value through a row.
std::string GetStrProp(const TObject* obj, const TPropInfo* info);
/// Writes a string value through a row.
void SetStrProp(TObject* obj, const TPropInfo* info, const std::string& value);
/// Reads an event as its raw pair through a row.
TMethod GetMethodProp(const TObject* obj, const TPropInfo* info);
/// Writes an event from its raw pair through a row.
void SetMethodProp(TObject* obj, const TPropInfo* info, TMethod value);
/// Reads a variant value through a row.
Variant GetVariantProp(const TObject* obj, const TPropInfo* info);
/// Writes a variant value through a row.
void SetVariantProp(TObject* obj, const TPropInfo* info, const Variant& value);

// The same by name; a missing property raises EPropertyError
// "Property %s does not exist".
/// Reads the ordinal value by property name.
std::int64_t GetOrdProp(const TObject* obj, const std::string& name);
/// Writes the ordinal value by property name.
void SetOrdProp(TObject* obj, const std::string& name, std::int64_t value);
/// Reads a floating point value by property name.
double GetFloatProp(const TObject* obj, const std::string& name);
/// Writes a floating point value by property name.
void SetFloatProp(TObject* obj, const std::string& name, double value);
/// Reads a string value by property name.
std::string GetStrProp(const TObject* obj, const std::string& name);
/// Writes a string value by property name.
void SetStrProp(TObject* obj, const std::string& name, const std::string& value);
/// Reads an event as its raw pair by property name.
TMethod GetMethodProp(const TObject* obj, const std::string& name);
/// Writes an event from its raw pair by property name.
void SetMethodProp(TObject* obj, const std::string& name, TMethod value);
/// Reads a variant value by property name.
Variant GetVariantProp(const TObject* obj, const std::string& name);
/// Writes a variant value by property name.
void SetVariantProp(TObject* obj, const std::string& name, const Variant& value);

/// Name of an enumeration value of the row (Boolean rows included); "" when
/// out of range.
std::string GetEnumName(const TPropInfo* info, int value);
/// Ordinal of a value name (ASCII case ignored); -1 when unknown.
int GetEnumValue(const TPropInfo* info, const std::string& name);

namespace detail {

template <class G> struct AccessorClass;
template <class C, class T> struct AccessorClass<T C::*> {
    using type = C;
};
template <class R, class C> struct AccessorClass<R (*)(const C*)> {
    using type = C;
};
template <class V, class C> struct AccessorClass<void (*)(C*, V)> {
    using type = C;
};

template <auto G, class C> decltype(auto) Read(const C* o) {
    using F = decltype(G);
    if constexpr (std::is_member_function_pointer_v<F>)
        return (o->*G)();
    else if constexpr (std::is_member_object_pointer_v<F>)
        return (o->*G);
    else
        return G(o);
}

template <auto S, class C, class V> void Write(C* o, V&& v) {
    using F = decltype(S);
    if constexpr (std::is_member_function_pointer_v<F>)
        (o->*S)(std::forward<V>(v));
    else if constexpr (std::is_member_object_pointer_v<F>)
        o->*S = std::forward<V>(v);
    else
        S(o, std::forward<V>(v));
}

template <auto G> using OwnerOf = typename AccessorClass<decltype(G)>::type;
template <auto G> using ValueOf = std::remove_cvref_t<decltype(Read<G>(std::declval<const OwnerOf<G>*>()))>;

template <class V> concept SetLike = requires(const V& v) { v.Bits(); V::FromBits(v.Bits()); };
template <class V> concept EventLike = requires(const V& v) { { v.Method() } -> std::same_as<TMethod>; };

enum class Family { Ord, Float, Str, Method, Variant };
template <class V> constexpr Family FamilyOf() {
    if constexpr (std::is_floating_point_v<V>)
        return Family::Float;
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V> || std::is_pointer_v<V> || SetLike<V>)
        return Family::Ord;
    else if constexpr (std::is_same_v<V, std::string>)
        return Family::Str;
    else if constexpr (std::is_same_v<V, TMethod> || EventLike<V>)
        return Family::Method;
    else {
        static_assert(std::is_same_v<V, Variant>, "unsupported published property type");
        return Family::Variant;
    }
}

/// Checked conversion of an address to a class property's type.
[[noreturn]] void InvalidClassTypecast();
template <class V> std::int64_t ToOrd(const V& v) {
    if constexpr (std::is_pointer_v<V>)
        return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(static_cast<const TObject*>(v)));
    else if constexpr (SetLike<V>)
        return static_cast<std::int64_t>(v.Bits());
    else
        return static_cast<std::int64_t>(v);
}
template <class V> V FromOrd(std::int64_t n) {
    if constexpr (std::is_pointer_v<V>) {
        auto* o = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(n));
        if (!o)
            return nullptr;
        auto* t = dynamic_cast<V>(o);
        if (!t)
            InvalidClassTypecast();
        return t;
    } else if constexpr (SetLike<V>) {
        return V::FromBits(static_cast<decltype(std::declval<V>().Bits())>(n));
    } else if constexpr (std::is_same_v<V, bool>) {
        return n != 0;
    } else {
        return static_cast<V>(n);
    }
}
template <class V> TMethod ToMethod(const V& v) {
    if constexpr (std::is_same_v<V, TMethod>)
        return v;
    else
        return v.Method();
}

template <auto G> std::int64_t GetOrd(const TObject* o) { return ToOrd(Read<G>(static_cast<const OwnerOf<G>*>(o))); }
template <auto S, class V> void SetOrd(TObject* o, std::int64_t v) { Write<S>(static_cast<OwnerOf<S>*>(o), FromOrd<V>(v)); }
template <auto G> double GetFloat(const TObject* o) { return static_cast<double>(Read<G>(static_cast<const OwnerOf<G>*>(o))); }
template <auto S, class V> void SetFloat(TObject* o, double v) { Write<S>(static_cast<OwnerOf<S>*>(o), static_cast<V>(v)); }
template <auto G> std::string GetStr(const TObject* o) { return Read<G>(static_cast<const OwnerOf<G>*>(o)); }
template <auto S, class V> void SetStr(TObject* o, const std::string& v) { Write<S>(static_cast<OwnerOf<S>*>(o), v); }
template <auto G> TMethod GetMethod(const TObject* o) { return ToMethod(Read<G>(static_cast<const OwnerOf<G>*>(o))); }
template <auto S, class V> void SetMethod(TObject* o, TMethod v) { Write<S>(static_cast<OwnerOf<S>*>(o), V(v)); }
template <auto G> Variant GetVariant(const TObject* o) { return Read<G>(static_cast<const OwnerOf<G>*>(o)); }
template <auto S, class V> void SetVariant(TObject* o, const Variant& v) { Write<S>(static_cast<OwnerOf<S>*>(o), v); }

} // namespace detail

/// One property row. `Get` is a const member function, a data member or a
/// function taking `const C*`; `Set` (omit for read-only) a member function
/// taking the value, a data member or a function `(C*, value)`. The value
/// type picks the family: integers, enums, bool, object pointers and sets
/// (types with `Bits()`/`FromBits`) are ordinal; floating point; `std::string`;
/// events or `TMethod`; `Variant`.
template <auto Get, auto Set = nullptr>
constexpr TPropInfo Prop(const char* name, TTypeKind kind, const char* typeName) {
    using V = detail::ValueOf<Get>;
    constexpr bool writable = !std::is_same_v<decltype(Set), std::nullptr_t>;
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = typeName;
    constexpr auto family = detail::FamilyOf<V>();
    if constexpr (family == detail::Family::Ord) {
        p.Access.GetOrd = &detail::GetOrd<Get>;
        if constexpr (writable)
            p.Access.SetOrd = &detail::SetOrd<Set, V>;
        if (kind == tkSet)
            p.SetSize = static_cast<int>(sizeof(V));
        if (kind == tkEnumeration && std::is_same_v<V, bool>)
            p.EnumNames = BooleanNames;
    } else if constexpr (family == detail::Family::Float) {
        p.Access.GetFloat = &detail::GetFloat<Get>;
        if constexpr (writable)
            p.Access.SetFloat = &detail::SetFloat<Set, V>;
    } else if constexpr (family == detail::Family::Str) {
        p.Access.GetStr = &detail::GetStr<Get>;
        if constexpr (writable)
            p.Access.SetStr = &detail::SetStr<Set, V>;
    } else if constexpr (family == detail::Family::Method) {
        p.Access.GetMethod = &detail::GetMethod<Get>;
        if constexpr (writable)
            p.Access.SetMethod = &detail::SetMethod<Set, V>;
    } else {
        p.Access.GetVariant = &detail::GetVariant<Get>;
        if constexpr (writable)
            p.Access.SetVariant = &detail::SetVariant<Set, V>;
    }
    return p;
}

} // namespace vcl
