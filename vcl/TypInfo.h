#pragma once
// Class information and published properties, held as data: one static
// class-info record per class and one table of property rows per class.

#include "vcl/Events.h"
#include "vcl/SysUtils.h"
#include "vcl/Types.h"
#include "vcl/Variants.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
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
    tkInteger, ///< integers up to 32 bits (and pointer-sized ones)
    tkChar,
    tkEnumeration, ///< enumerations and Boolean
    tkFloat,
    tkString, ///< short string
    tkSet,
    tkClass,  ///< object reference
    tkMethod, ///< event
    tkWChar,
    tkLString, ///< long string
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
    std::int64_t (*GetOrd)(const TObject*) = nullptr;       ///< ordinal family
    void (*SetOrd)(TObject*, std::int64_t) = nullptr;       ///< ordinal family
    double (*GetFloat)(const TObject*) = nullptr;           ///< floating point family
    void (*SetFloat)(TObject*, double) = nullptr;           ///< floating point family
    std::string (*GetStr)(const TObject*) = nullptr;        ///< string family
    void (*SetStr)(TObject*, const std::string&) = nullptr; ///< string family
    TMethod (*GetMethod)(const TObject*) = nullptr;         ///< event family
    void (*SetMethod)(TObject*, TMethod) = nullptr;         ///< event family
    Variant (*GetVariant)(const TObject*) = nullptr;        ///< variant family
    void (*SetVariant)(TObject*, const Variant&) = nullptr; ///< variant family
    TPoint (*GetPoint)(const TObject*) = nullptr;           ///< point family
    void (*SetPoint)(TObject*, const TPoint&) = nullptr;    ///< point family
    TRect (*GetRect)(const TObject*) = nullptr;             ///< rectangle family
    void (*SetRect)(TObject*, const TRect&) = nullptr;      ///< rectangle family
};

/// One property row: name, kind, type name, accessors, type data and flags.
/// Build rows with `Prop<getter, setter>(...)`, `Field<member>(...)` or
/// `NotHandled(...)` and the `With…` / `As…` steps. A class's rows are in
/// the order scripts compare names with; published rows are the ones the
/// property functions below see, the others are public members that only
/// the script wrappers reach.
struct TPropInfo {
    const char* Name = "";      ///< property name as published
    TTypeKind Kind = tkUnknown; ///< type kind
    const char* TypeName = "";  ///< name of the property's type ("Integer", "TNotifyEvent"…)
    TPropAccess Access;         ///< getter and setter
    int SetSize = 0;            ///< bytes of a set value (tkSet)
    std::int64_t Default = 0;   ///< stored default (when HasDefault)
    bool HasDefault = false;    ///< a default is stored in `Default`
    std::span<const char* const>
        EnumNames; ///< value names (tkEnumeration) or member names (tkSet), by ordinal
    const TClassInfo* PropClass = nullptr; ///< class of a tkClass property
    int EnumCount = 0;     ///< number of values (tkEnumeration) or members (tkSet); 0 when unknown
    bool Published = true; ///< seen by GetPropInfo / GetPropInfos
    bool FieldStore = false; ///< the write stores a data member, no setter runs
    bool NotHandled = false; ///< a type with no conversion: only its type name is known
    bool ReadOnly = false;   ///< no setter (for a not-handled row: a write is refused as read-only)
    bool Stored = true;      ///< the streaming system writes the value

    /// True when the row can be read through one of its accessors.
    constexpr bool Readable() const noexcept {
        const TPropAccess& a = Access;
        return a.GetOrd || a.GetFloat || a.GetStr || a.GetMethod || a.GetVariant || a.GetPoint ||
               a.GetRect;
    }
    /// True when the row has a setter (or stores its field).
    constexpr bool Writable() const noexcept {
        const TPropAccess& a = Access;
        return a.SetOrd || a.SetFloat || a.SetStr || a.SetMethod || a.SetVariant || a.SetPoint ||
               a.SetRect;
    }

    /// Copy with a stored default.
    constexpr TPropInfo WithDefault(std::int64_t value) const {
        TPropInfo p = *this;
        p.Default = value;
        p.HasDefault = true;
        return p;
    }
    /// Copy with enumeration value (or set member) names; they also give
    /// the value count and, for a set, its size in bytes (1, 2 or 4, as the
    /// framework lays out a set of that many members).
    constexpr TPropInfo WithNames(std::span<const char* const> names) const {
        return WithCount(static_cast<int>(names.size())).WithNameList(names);
    }
    /// Copy with the value count of an enumeration (or member count of a
    /// set) whose names are not listed.
    constexpr TPropInfo WithCount(int count) const {
        TPropInfo p = *this;
        p.EnumCount = count;
        if (p.Kind == tkSet) p.SetSize = count <= 8 ? 1 : count <= 16 ? 2 : 4;
        return p;
    }
    /// Copy whose value the streaming system never writes (values that only
    /// mean something in this process, such as a back link's address).
    constexpr TPropInfo AsNotStored() const {
        TPropInfo p = *this;
        p.Stored = false;
        return p;
    }
    /// Copy that is public but not published: scripts reach it, the
    /// published-property functions do not.
    constexpr TPropInfo AsPublic() const {
        TPropInfo p = *this;
        p.Published = false;
        return p;
    }
    /// Copy that stands for a plain data member written in place: its
    /// setter stores the value and nothing else (no change notification);
    /// a link may still register to forget a target that is freed.
    constexpr TPropInfo AsField() const {
        TPropInfo p = *this;
        p.FieldStore = true;
        return p;
    }
    /// Copy with the names only (the count stays).
    constexpr TPropInfo WithNameList(std::span<const char* const> names) const {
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

struct TMethodInfo;

/// A name index: one probe, ASCII letter case ignored, built once from
/// (name, row) pairs; the first pair of a name wins. Rows are not owned.
class TNameIndex {
public:
    /// An index of nothing.
    TNameIndex() = default;
    /// Adds a row under `name` unless the name is there already.
    void Add(const char* name, const void* row);
    /// The row of `name`, or null.
    const void* Find(std::string_view name) const noexcept;
    /// Number of names held.
    std::size_t Size() const noexcept { return count_; }

private:
    struct TSlot {
        const char* Name = nullptr;
        std::size_t Length = 0;
        const void* Row = nullptr;
    };
    static std::size_t Hash(std::string_view name) noexcept;
    void Grow();
    std::vector<TSlot> slots_;
    std::size_t count_ = 0;
};

/// The static class-info record of one class.
struct TClassInfo {
    const char* Name;         ///< "TComponent"
    const char* UnitName;     ///< "Classes"
    const TClassInfo* Parent; ///< null for TObject
    bool HasPropInfo;         ///< the class carries published-property information
    std::span<const TPropInfo>
        Props; ///< own rows in compare order (published ones in declaration order)
    TObject* (*Create)(TComponent* owner);  ///< null when the class cannot be created by reference
    std::span<const TMethodInfo> Methods{}; ///< own methods a script may call

    /// The published-property index of the class (own rows first, then the
    /// ancestors'), built on first use.
    const TNameIndex& PublishedIndex() const;

    /// Index storage; filled once, freed with the process.
    mutable std::atomic<const TNameIndex*> PublishedIndex_{nullptr};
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

/// Where a method row's invoker takes its arguments from and puts its
/// result: the script layer implements it over its own values. A getter
/// raises when the argument does not convert; `Object` raises for an object
/// of another class than `cls` (null passes only when `nullable`).
class TMethodCall {
public:
    /// Number of arguments, left-out ones that take their defaults included
    /// (the invoker has checked the range).
    virtual int Count() const noexcept = 0;
    virtual std::int64_t Int(int i) = 0; ///< integer argument
    /// Integer argument for a parameter of a narrower type: a value outside
    /// [lo, hi] is refused, never cut to the parameter's width. This default
    /// raises `EArgumentException`; a script layer reports its own error.
    virtual std::int64_t IntInRange(int i, std::int64_t lo, std::int64_t hi) {
        const std::int64_t v = Int(i);
        if (v < lo || v > hi)
            throw EArgumentException("argument " + std::to_string(i + 1) + " out of range (" +
                                     std::to_string(v) + ")");
        return v;
    }
    virtual bool Bool(int i) = 0;         ///< Boolean argument
    virtual double Float(int i) = 0;      ///< floating point argument
    virtual std::string Str(int i) = 0;   ///< string argument
    virtual std::string Bytes(int i) = 0; ///< bytes-like argument, as raw bytes
    virtual TObject* Object(int i, TClass cls, bool nullable) = 0; ///< object argument
    virtual void* Opaque(int i) = 0; ///< untyped pointer, an opaque number
    virtual TPoint Point(int i) = 0; ///< point argument
    virtual TRect Rect(int i) = 0;   ///< rectangle argument
    /// Set argument as the bits of its members (bit n: the member of
    /// ordinal n). This default takes an integer of bits; a script layer
    /// takes its own form of a set.
    virtual std::uint64_t SetBits(int i) { return static_cast<std::uint64_t>(Int(i)); }

    virtual void ResultNone() = 0;                         ///< no result
    virtual void ResultInt(std::int64_t v) = 0;            ///< integer result
    virtual void ResultBool(bool v) = 0;                   ///< Boolean result
    virtual void ResultFloat(double v) = 0;                ///< floating point result
    virtual void ResultStr(const std::string& v) = 0;      ///< string result
    virtual void ResultBytes(const std::string& v) = 0;    ///< bytes result
    virtual void ResultObject(TObject* v, TClass cls) = 0; ///< object result (of class cls)
    virtual void ResultOpaque(const void* v) = 0;          ///< untyped pointer result, as a number
    virtual void ResultPoint(const TPoint& v) = 0;         ///< point result
    virtual void ResultRect(const TRect& v) = 0;           ///< rectangle result
    /// Starts a result tuple of `n` items; the next `n` results fill it.
    virtual void ResultTuple(int n) = 0;
    /// Set result as the bits of its members. This default gives the
    /// integer of bits; a script layer gives its own form of a set.
    virtual void ResultSetBits(std::uint64_t bits) { ResultInt(static_cast<std::int64_t>(bits)); }

protected:
    ~TMethodCall() = default;
};

/// Number of values of the enumeration `E` when they run 0 … n-1, for a
/// method argument of that type to be checked against: a specialisation
/// next to the enumeration declares it. 0 (unknown) takes any integer.
template <class E> inline constexpr int kEnumValueCount = 0;

/// Raw bytes passed to or returned from a method (a script's `bytes`).
struct TByteString {
    std::string Data; ///< the bytes
};

/// The value a trailing method argument takes when a call leaves it out:
/// a script-side constant (integer or enumeration value, Boolean, floating
/// point, string, or nil for an object), converted as a passed value is.
struct TArgDefault {
    /// What the value is.
    enum TKind : unsigned char { Int, Bool, Float, Str, Nil };
    TKind Kind = Nil;        ///< which member holds the value
    std::int64_t I = 0;      ///< `Int` (enumerations as their ordinal), `Bool` as 0 or 1
    double F = 0;            ///< `Float`
    const char* S = nullptr; ///< `Str`
};

/// Most trailing arguments a method row can give defaults.
inline constexpr int kMaxArgDefaults = 4;

/// One method a script may call: name, the C++ signature's argument range
/// and its text, and the invoker converting through a `TMethodCall`.
///
/// A table may hold several rows of one name whose argument ranges do not
/// overlap: they are one method to scripts, the row taking the number of
/// arguments given answers (overloads picked by argument count).
struct TMethodInfo {
    const char* Name = "";                ///< method name ("Add")
    TClass SelfClass = nullptr;           ///< class the object must be of
    int MinArgs = 0;                      ///< arguments required (the arity less the defaults)
    int MaxArgs = 0;                      ///< arguments accepted (the arity)
    std::string (*Signature)() = nullptr; ///< "(str) -> int", without the defaults
    void (*Invoke)(TObject* self, TMethodCall& call) = nullptr; ///< converts, calls, converts back
    /// Values of the last `MaxArgs - MinArgs` arguments, in order, for a
    /// call that leaves them out; the invoker sees them as given.
    TArgDefault Defaults[kMaxArgDefaults]{};
    const char* (*ArgType)(int i) =
        nullptr; ///< script type of argument `i` ("int", "str", "TStream")

    /// Number of trailing arguments with a default.
    constexpr int DefaultCount() const noexcept { return MaxArgs - MinArgs; }
};

/// The signature as scripts read it, defaults included:
/// "(int, int=0) -> int".
std::string MethodSignature(const TMethodInfo& m);

namespace detail {

template <class T> struct Unqual { using type = std::remove_cvref_t<T>; };
template <class T> using UnqualT = typename Unqual<T>::type;

template <class T> constexpr bool IsObjectPtr = false;
template <class T> constexpr bool IsObjectPtr<T*> = std::is_base_of_v<TObject, std::remove_cv_t<T>>;

/// A set type: its members as bits (`TSet<E>`).
template <class V>
concept SetLike = requires(const V& v) {
    v.Bits();
    V::FromBits(v.Bits());
};

template <class A> constexpr const char* ArgTypeName() {
    using V = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<V, bool>)
        return "bool";
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        return "int";
    else if constexpr (std::is_floating_point_v<V>)
        return "float";
    else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>)
        return "str";
    else if constexpr (std::is_same_v<V, TByteString>)
        return "bytes";
    else if constexpr (std::is_same_v<V, TPoint>)
        return "TPoint";
    else if constexpr (std::is_same_v<V, TRect>)
        return "TRect";
    else if constexpr (std::is_same_v<V, void*> || std::is_same_v<V, const void*>)
        return "pointer";
    else if constexpr (IsObjectPtr<V>)
        return std::remove_cv_t<std::remove_pointer_t<V>>::ClassInfo_.Name;
    else if constexpr (SetLike<V>)
        return "list";
    else if constexpr (std::is_lvalue_reference_v<A> && std::is_base_of_v<TObject, V>)
        return V::ClassInfo_.Name;
    else
        static_assert(sizeof(V) == 0, "method argument type has no script conversion");
}

template <class A> decltype(auto) TakeArg(TMethodCall& c, int i) {
    using V = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<V, bool>)
        return c.Bool(i);
    else if constexpr (std::is_enum_v<V> && (kEnumValueCount<V> > 0))
        return static_cast<V>(c.IntInRange(i, 0, kEnumValueCount<V> - 1));
    else if constexpr (std::is_enum_v<V>)
        return static_cast<V>(c.Int(i));
    else if constexpr (std::is_integral_v<V> && sizeof(V) < sizeof(std::int64_t))
        return static_cast<V>(
            c.IntInRange(i, static_cast<std::int64_t>(std::numeric_limits<V>::min()),
                         static_cast<std::int64_t>(std::numeric_limits<V>::max())));
    else if constexpr (std::is_integral_v<V> && std::is_unsigned_v<V>)
        return static_cast<V>(c.IntInRange(i, 0, std::numeric_limits<std::int64_t>::max()));
    else if constexpr (std::is_integral_v<V>)
        return static_cast<V>(c.Int(i));
    else if constexpr (std::is_floating_point_v<V>)
        return static_cast<V>(c.Float(i));
    else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>)
        return c.Str(i);
    else if constexpr (std::is_same_v<V, TByteString>)
        return TByteString{c.Bytes(i)};
    else if constexpr (std::is_same_v<V, TPoint>)
        return c.Point(i);
    else if constexpr (std::is_same_v<V, TRect>)
        return c.Rect(i);
    else if constexpr (std::is_same_v<V, void*> || std::is_same_v<V, const void*>)
        return static_cast<V>(c.Opaque(i));
    else if constexpr (IsObjectPtr<V>) {
        using T = std::remove_pointer_t<V>;
        return static_cast<V>(c.Object(i, std::remove_cv_t<T>::StaticClass(), true));
    } else if constexpr (SetLike<V>) {
        using Bits = decltype(std::declval<const V&>().Bits());
        return V::FromBits(static_cast<Bits>(c.SetBits(i))); // only the set's own members
    } else {
        static_assert(std::is_lvalue_reference_v<A> && std::is_base_of_v<TObject, V>,
                      "method argument type has no script conversion");
        return static_cast<A>(*static_cast<V*>(c.Object(i, V::StaticClass(), false)));
    }
}

template <class R> void PutResult(TMethodCall& c, R&& r) {
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_same_v<V, bool>)
        c.ResultBool(r);
    else if constexpr (std::is_integral_v<V> || std::is_enum_v<V>)
        c.ResultInt(static_cast<std::int64_t>(r));
    else if constexpr (std::is_floating_point_v<V>)
        c.ResultFloat(static_cast<double>(r));
    else if constexpr (std::is_same_v<V, std::string>)
        c.ResultStr(r);
    else if constexpr (std::is_same_v<V, TByteString>)
        c.ResultBytes(r.Data);
    else if constexpr (std::is_same_v<V, TPoint>)
        c.ResultPoint(r);
    else if constexpr (std::is_same_v<V, TRect>)
        c.ResultRect(r);
    else if constexpr (std::is_same_v<V, void*> || std::is_same_v<V, const void*>)
        c.ResultOpaque(r);
    else if constexpr (IsObjectPtr<V>)
        c.ResultObject(const_cast<TObject*>(static_cast<const TObject*>(r)),
                       std::remove_cv_t<std::remove_pointer_t<V>>::StaticClass());
    else if constexpr (SetLike<V>)
        c.ResultSetBits(static_cast<std::uint64_t>(r.Bits()));
    else if constexpr (requires { std::tuple_size<V>::value; }) {
        c.ResultTuple(static_cast<int>(std::tuple_size_v<V>));
        std::apply([&](auto&&... items) { (PutResult(c, items), ...); }, r);
    } else
        static_assert(sizeof(V) == 0, "method result type has no script conversion");
}

template <class R> constexpr const char* ResultTypeName() {
    if constexpr (std::is_void_v<R>)
        return "None";
    else if constexpr (requires { std::tuple_size<std::remove_cvref_t<R>>::value; })
        return "tuple";
    else
        return ArgTypeName<R>();
}

/// True when a default of type `D` may stand for an argument of type `A`.
template <class A, class D> constexpr bool DefaultFits() {
    using V = std::remove_cvref_t<A>;
    using W = std::remove_cvref_t<D>;
    if constexpr (std::is_same_v<W, std::nullptr_t>)
        return IsObjectPtr<V>;
    else if constexpr (std::is_same_v<V, bool>)
        return std::is_same_v<W, bool>;
    else if constexpr (std::is_enum_v<V>)
        return std::is_same_v<W, V>;
    else if constexpr (std::is_integral_v<V>)
        return std::is_integral_v<W> && !std::is_same_v<W, bool>;
    else if constexpr (std::is_floating_point_v<V>)
        return std::is_arithmetic_v<W> && !std::is_same_v<W, bool>;
    else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>)
        return std::is_convertible_v<W, const char*>;
    else
        return false;
}

/// The defaults `D…` against the last arguments of the tuple `Args`.
template <class Args, class... D> constexpr bool DefaultsFitArgs() {
    constexpr std::size_t n = std::tuple_size_v<Args>;
    if constexpr (sizeof...(D) > n)
        return false;
    else
        return []<std::size_t... K>(std::index_sequence<K...>) {
            return (DefaultFits<std::tuple_element_t<n - sizeof...(D) + K, Args>,
                                std::tuple_element_t<K, std::tuple<D...>>>() &&
                    ...);
        }
    (std::index_sequence_for<D...>{});
}

template <class D> constexpr TArgDefault MakeArgDefault(D d) {
    TArgDefault a;
    if constexpr (std::is_same_v<D, std::nullptr_t>) {
        a.Kind = TArgDefault::Nil;
    } else if constexpr (std::is_same_v<D, bool>) {
        a.Kind = TArgDefault::Bool;
        a.I = d ? 1 : 0;
    } else if constexpr (std::is_enum_v<D> || std::is_integral_v<D>) {
        a.Kind = TArgDefault::Int;
        a.I = static_cast<std::int64_t>(d);
    } else if constexpr (std::is_floating_point_v<D>) {
        a.Kind = TArgDefault::Float;
        a.F = static_cast<double>(d);
    } else {
        a.Kind = TArgDefault::Str;
        a.S = d;
    }
    return a;
}

template <class F> struct MethodTraits;
// What a row knows of a method from its result and parameter types alone.
template <class R, class... A> struct MethodShape {
    using Result = R;
    static constexpr int Arity = sizeof...(A);
    static std::string Signature() {
        std::string s = "(";
        ((s += (s.size() > 1 ? ", " : ""), s += ArgTypeName<A>()), ...);
        return s + ") -> " + ResultTypeName<R>();
    }
    static const char* ArgType(int i) {
        static const char* const names[] = {ArgTypeName<A>()..., ""};
        return names[i];
    }
    template <class... D> static constexpr bool DefaultsFit() {
        return DefaultsFitArgs<std::tuple<A...>, D...>();
    }
};
template <class C, class R, class... A> struct MethodTraits<R (C::*)(A...)> : MethodShape<R, A...> {
    using Class = C;
    template <auto M> static void Call(TObject* self, TMethodCall& c) {
        Invoke<M>(self, c, std::index_sequence_for<A...>{});
    }
    template <auto M, std::size_t... I>
    static void Invoke(TObject* self, TMethodCall& c, std::index_sequence<I...>) {
        auto* o = static_cast<C*>(self);
        if constexpr (std::is_void_v<R>) {
            (o->*M)(TakeArg<A>(c, static_cast<int>(I))...);
            c.ResultNone();
        } else {
            PutResult(c, (o->*M)(TakeArg<A>(c, static_cast<int>(I))...));
        }
    }
};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const> : MethodTraits<R (C::*)(A...)> {
    template <auto M> static void Call(TObject* self, TMethodCall& c) {
        Invoke<M>(self, c, std::index_sequence_for<A...>{});
    }
    template <auto M, std::size_t... I>
    static void Invoke(TObject* self, TMethodCall& c, std::index_sequence<I...>) {
        const auto* o = static_cast<const C*>(self);
        if constexpr (std::is_void_v<R>) {
            (o->*M)(TakeArg<A>(c, static_cast<int>(I))...);
            c.ResultNone();
        } else {
            PutResult(c, (o->*M)(TakeArg<A>(c, static_cast<int>(I))...));
        }
    }
};
// A free function whose first parameter is the object: adaptors for
// members whose C++ form does not fit a script (out parameters, buffers).
template <class C, class R, class... A>
struct MethodTraits<R (*)(C*, A...)> : MethodShape<R, A...> {
    using Class = std::remove_cv_t<C>;
    template <auto M> static void Call(TObject* self, TMethodCall& c) {
        Invoke<M>(self, c, std::index_sequence_for<A...>{});
    }
    template <auto M, std::size_t... I>
    static void Invoke(TObject* self, TMethodCall& c, std::index_sequence<I...>) {
        auto* o = static_cast<C*>(self);
        if constexpr (std::is_void_v<R>) {
            M(o, TakeArg<A>(c, static_cast<int>(I))...);
            c.ResultNone();
        } else {
            PutResult(c, M(o, TakeArg<A>(c, static_cast<int>(I))...));
        }
    }
};

template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) noexcept> : MethodTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...) const noexcept> : MethodTraits<R (C::*)(A...) const> {};
template <class C, class R, class... A>
struct MethodTraits<R (*)(C*, A...) noexcept> : MethodTraits<R (*)(C*, A...)> {};

} // namespace detail

/// One method row: `Method<&TStrings::Add>("Add")`. Arguments and result
/// convert by their C++ types (integers, enumerations, bool, floating
/// point, strings, `TByteString`, `TPoint`, `TRect`, objects of a class —
/// a pointer may be nil, a reference may not — and untyped pointers as
/// opaque numbers); a free function `(C*, args…)` adapts what does not fit.
///
/// Values after the name are the defaults of the last arguments, checked
/// against their C++ types: `Method<&TStream::Seek>("Seek",
/// TSeekOrigin::soBeginning)` lets a script write `s.Seek(0)`. An object
/// argument's default is `nullptr` (a pointer parameter only).
template <auto M, class... D> constexpr TMethodInfo Method(const char* name, D... defaults) {
    using Tr = detail::MethodTraits<decltype(M)>;
    static_assert(sizeof...(D) <= Tr::Arity, "more defaults than arguments");
    static_assert(sizeof...(D) <= kMaxArgDefaults, "too many defaults for one method row");
    static_assert(Tr::template DefaultsFit<D...>(), "a default does not fit its argument's type");
    TMethodInfo m;
    m.Name = name;
    m.SelfClass = Tr::Class::StaticClass();
    m.MinArgs = Tr::Arity - static_cast<int>(sizeof...(D));
    m.MaxArgs = Tr::Arity;
    m.Signature = &Tr::Signature;
    m.Invoke = &Tr::template Call<M>;
    int i = 0;
    ((m.Defaults[i++] = detail::MakeArgDefault(defaults)), ...);
    m.ArgType = &Tr::ArgType;
    return m;
}

namespace detail {

template <class G> struct AccessorClass;
template <class C, class T> struct AccessorClass<T C::*> { using type = C; };
template <class R, class C> struct AccessorClass<R (*)(const C*)> { using type = C; };
template <class V, class C> struct AccessorClass<void (*)(C*, V)> { using type = C; };

template <auto G, class C> decltype(auto) Read(const C* o) {
    using F = decltype(G);
    if constexpr (std::is_member_function_pointer_v<F> && std::is_invocable_v<F, const C*>)
        return (o->*G)();
    else if constexpr (std::is_member_function_pointer_v<F>)
        return (
            const_cast<C*>(o)->*G)(); // a getter the class did not mark const (a stream's Position)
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
template <auto G>
using ValueOf = std::remove_cvref_t<decltype(Read<G>(std::declval<const OwnerOf<G>*>()))>;

template <class V>
concept EventLike = requires(const V& v) {
    { v.Method() } -> std::same_as<TMethod>;
};

enum class Family { Ord, Float, Str, Method, Variant, Point, Rect };
template <class V> constexpr Family FamilyOf() {
    if constexpr (std::is_floating_point_v<V>)
        return Family::Float;
    else if constexpr (std::is_pointer_v<V>) {
        // An untyped or foreign pointer is no object: reading it as one would
        // hand out an address nothing vouches for. Declare such members with
        // `NotHandled`.
        static_assert(IsObjectPtr<V>,
                      "a pointer property must point to a framework class; use NotHandled");
        return Family::Ord;
    } else if constexpr (std::is_integral_v<V> || std::is_enum_v<V> || SetLike<V>)
        return Family::Ord;
    else if constexpr (std::is_same_v<V, TPoint>)
        return Family::Point;
    else if constexpr (std::is_same_v<V, TRect>)
        return Family::Rect;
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
/// A value that the property's type cannot hold (an integer row narrower
/// than 64 bits): refused, so the property never takes a wrapped value.
[[noreturn]] void OrdinalOutOfRange(std::int64_t value);

/// True when `n` is a value of the integral type I.
template <class I> constexpr bool FitsIn(std::int64_t n) noexcept {
    if constexpr (sizeof(I) >= sizeof(std::int64_t)) {
        return true; // 64-bit rows (handles, sizes) take every value as it is
    } else if constexpr (std::is_signed_v<I>) {
        return n >= std::numeric_limits<I>::min() && n <= std::numeric_limits<I>::max();
    } else {
        return n >= 0 && static_cast<std::uint64_t>(n) <= std::numeric_limits<I>::max();
    }
}
template <class V> std::int64_t ToOrd(const V& v) {
    if constexpr (std::is_pointer_v<V>)
        return static_cast<std::int64_t>(
            reinterpret_cast<std::intptr_t>(static_cast<const TObject*>(v)));
    else if constexpr (SetLike<V>)
        return static_cast<std::int64_t>(v.Bits());
    else
        return static_cast<std::int64_t>(v);
}
template <class V> V FromOrd(std::int64_t n) {
    if constexpr (std::is_pointer_v<V>) {
        auto* o = reinterpret_cast<TObject*>(static_cast<std::intptr_t>(n));
        if (!o) return nullptr;
        auto* t = dynamic_cast<V>(o);
        if (!t) InvalidClassTypecast();
        return t;
    } else if constexpr (SetLike<V>) {
        return V::FromBits(static_cast<decltype(std::declval<V>().Bits())>(n));
    } else if constexpr (std::is_same_v<V, bool>) {
        return n != 0;
    } else if constexpr (std::is_enum_v<V>) {
        if (!FitsIn<std::underlying_type_t<V>>(n)) OrdinalOutOfRange(n);
        return static_cast<V>(n);
    } else {
        if (!FitsIn<V>(n)) OrdinalOutOfRange(n);
        return static_cast<V>(n);
    }
}
template <class V> TMethod ToMethod(const V& v) {
    if constexpr (std::is_same_v<V, TMethod>)
        return v;
    else
        return v.Method();
}

template <auto G> std::int64_t GetOrd(const TObject* o) {
    return ToOrd(Read<G>(static_cast<const OwnerOf<G>*>(o)));
}
template <auto S, class V> void SetOrd(TObject* o, std::int64_t v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), FromOrd<V>(v));
}
template <auto G> double GetFloat(const TObject* o) {
    return static_cast<double>(Read<G>(static_cast<const OwnerOf<G>*>(o)));
}
template <auto S, class V> void SetFloat(TObject* o, double v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), static_cast<V>(v));
}
template <auto G> std::string GetStr(const TObject* o) {
    return Read<G>(static_cast<const OwnerOf<G>*>(o));
}
template <auto S, class V> void SetStr(TObject* o, const std::string& v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), v);
}
template <auto G> TMethod GetMethod(const TObject* o) {
    return ToMethod(Read<G>(static_cast<const OwnerOf<G>*>(o)));
}
template <auto S, class V> void SetMethod(TObject* o, TMethod v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), V(v));
}
template <auto G> Variant GetVariant(const TObject* o) {
    return Read<G>(static_cast<const OwnerOf<G>*>(o));
}
template <auto S, class V> void SetVariant(TObject* o, const Variant& v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), v);
}
template <auto G> TPoint GetPoint(const TObject* o) {
    return Read<G>(static_cast<const OwnerOf<G>*>(o));
}
template <auto S, class V> void SetPoint(TObject* o, const TPoint& v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), v);
}
template <auto G> TRect GetRect(const TObject* o) {
    return Read<G>(static_cast<const OwnerOf<G>*>(o));
}
template <auto S, class V> void SetRect(TObject* o, const TRect& v) {
    Write<S>(static_cast<OwnerOf<S>*>(o), v);
}

} // namespace detail

/// One property row. `Get` is a const member function, a data member or a
/// function taking `const C*`; `Set` (omit for read-only) a member function
/// taking the value, a data member or a function `(C*, value)`. The value
/// type picks the family: integers, enums, bool, object pointers and sets
/// (types with `Bits()`/`FromBits`) are ordinal; floating point; `std::string`;
/// events or `TMethod`; `Variant`; `TPoint`; `TRect`. An object pointer
/// row knows its class from the pointer type; a Boolean row has two values.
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
        if constexpr (writable) p.Access.SetOrd = &detail::SetOrd<Set, V>;
        if (kind == tkSet) p.SetSize = static_cast<int>(sizeof(V));
        if constexpr (std::is_same_v<V, bool>) p = p.WithNames(BooleanNames);
        if constexpr (std::is_pointer_v<V>)
            p.PropClass = std::remove_cv_t<std::remove_pointer_t<V>>::StaticClass();
    } else if constexpr (family == detail::Family::Float) {
        p.Access.GetFloat = &detail::GetFloat<Get>;
        if constexpr (writable) p.Access.SetFloat = &detail::SetFloat<Set, V>;
    } else if constexpr (family == detail::Family::Str) {
        p.Access.GetStr = &detail::GetStr<Get>;
        if constexpr (writable) p.Access.SetStr = &detail::SetStr<Set, V>;
    } else if constexpr (family == detail::Family::Method) {
        p.Access.GetMethod = &detail::GetMethod<Get>;
        if constexpr (writable) p.Access.SetMethod = &detail::SetMethod<Set, V>;
    } else if constexpr (family == detail::Family::Point) {
        p.Access.GetPoint = &detail::GetPoint<Get>;
        if constexpr (writable) p.Access.SetPoint = &detail::SetPoint<Set, V>;
    } else if constexpr (family == detail::Family::Rect) {
        p.Access.GetRect = &detail::GetRect<Get>;
        if constexpr (writable) p.Access.SetRect = &detail::SetRect<Set, V>;
    } else {
        p.Access.GetVariant = &detail::GetVariant<Get>;
        if constexpr (writable) p.Access.SetVariant = &detail::SetVariant<Set, V>;
    }
    p.ReadOnly = !writable;
    return p;
}

/// A row over a public data member, read and written in place (a write
/// stores the member; no setter runs).
template <auto Member>
constexpr TPropInfo Field(const char* name, TTypeKind kind, const char* typeName) {
    static_assert(std::is_member_object_pointer_v<decltype(Member)>, "Field needs a data member");
    TPropInfo p = Prop<Member, Member>(name, kind, typeName);
    p.FieldStore = true;
    return p;
}

/// A row of a type that has no conversion (pointers, interfaces, class
/// references, characters…): reading it reports its type name as not
/// handled; writing it does the same, or reports it read-only when
/// `readOnly`. It carries no accessors, so it is never published.
constexpr TPropInfo NotHandled(const char* name, const char* typeName, bool readOnly,
                               TTypeKind kind = tkUnknown) {
    TPropInfo p;
    p.Name = name;
    p.Kind = kind;
    p.TypeName = typeName;
    p.NotHandled = true;
    p.ReadOnly = readOnly;
    p.Published = false;
    return p;
}

} // namespace vcl
