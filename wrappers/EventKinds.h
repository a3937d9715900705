#pragma once
// The event kinds of the wrapper modules: how each framework event type is
// handed to a script's method, and what comes back from it.
//
// An event kind is a framework event type (`TNotifyEvent`, `TKeyEvent`, …).
// `kEventKinds` holds one row per kind: the Python argument each parameter
// becomes, in signature order, and from that which parameters are boxed in
// a `VarArg` and written back after the call. One forwarder template reads
// the row at compile time; `EventForwarder<EventType, Site>` instantiates it
// for an event of a class, and its (code, data) pair is what the wrapper
// modules store in a host object's event when a script assigns a method.
//
// When the event fires, the forwarder builds the arguments, calls the method
// that the host object's Python instance holds under the event's name
// (looked up afresh every time, exact letter case) through the bridge's
// `ExecuteEvent`, and writes the boxes back:
// - no method to call (no link, no instance, no member, no running
//   interpreter): nothing is called, nothing changes;
// - a box whose `Value` the script left alone leaves its parameter alone;
// - a method that raises: the traceback is printed and the matching
//   `EPythonError` exception leaves the event; no parameter changes;
// - a value that does not convert back: the conversion's exception leaves
//   the event; parameters written back before it keep their new values.

#include "bridge/InstanceLink.h"
#include "engine/PythonTypes.h"
#include "vcl/EventTypes.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace pyhost {

class THostAssoc;
class TPythonEngine;

/// The rows of the event-kind table: X(type name, calls a script, the
/// Python argument of each parameter in signature order).
#define PYHOST_EVENT_KINDS(X)                                                                      \
    X(TNotifyEvent, true, Sender)                                                                  \
    X(TMouseEvent, true, Sender, Enumeration, Set, Integer, Integer)                               \
    X(TMouseMoveEvent, true, Sender, Set, Integer, Integer)                                        \
    X(TKeyEvent, true, Sender, VarWord, Set)                                                       \
    X(TKeyPressEvent, true, Sender, VarNone)                                                       \
    X(TDragDropEvent, true, Sender, Object, Integer, Integer)                                      \
    X(TDragOverEvent, true, Sender, Object, Integer, Integer, Enumeration, VarBoolean)             \
    X(TEndDragEvent, true, Sender, Object, Integer, Integer)                                       \
    X(TStartDragEvent, true, Sender, VarObject)                                                    \
    X(TCloseEvent, true, Sender, VarCloseAction)                                                   \
    X(TCloseQueryEvent, true, Sender, VarBoolean)                                                  \
    X(THelpEvent, false, None, None, None)                                                         \
    X(TDrawItemEvent, true, Object, Integer, Rect, Set)                                            \
    X(TMeasureItemEvent, true, Object, Integer, VarInteger)                                        \
    X(TScrollEvent, true, Sender, Enumeration, VarInteger)                                         \
    X(TSectionEvent, true, Sender, Integer, Integer)                                               \
    X(TProgressEvent, true, Sender, Enumeration, Integer, Boolean, Rect, String)                   \
    X(TExceptionEvent, true, Sender, None)                                                         \
    X(TIdleEvent, true, Sender, VarBoolean)                                                        \
    X(TMessageEvent, true, VarNone, VarBoolean)                                                    \
    X(TShowHintEvent, true, VarString, VarBoolean, VarNone)                                        \
    X(TWndMethod, true, VarNone)                                                                   \
    X(TReaderError, true, Object, String, VarBoolean)                                              \
    X(TFindMethodEvent, true, Object, String, VarNone, VarBoolean)                                 \
    X(TSetNameEvent, true, Object, Object, VarString)                                              \
    X(TReferenceNameEvent, true, Object, VarString)                                                \
    X(TAncestorNotFoundEvent, true, Object, String, None, VarObject)

/// The event kinds, in the order of the table.
enum class EventKind : std::uint8_t {
#define PYHOST_EVENT_KIND_ENUM(Name, ...) Name,
    PYHOST_EVENT_KINDS(PYHOST_EVENT_KIND_ENUM)
#undef PYHOST_EVENT_KIND_ENUM
};

/// What one event parameter becomes in the Python argument tuple.
enum class EventArg : std::uint8_t {
    Sender,         ///< the sender: its Python instance (None for nil)
    Object,         ///< another object by value: its Python instance (None for nil)
    Integer,        ///< an integer by value: int
    Boolean,        ///< a Boolean by value: bool
    String,         ///< a string by value: str
    Enumeration,    ///< an enumeration by value: int of the ordinal
    Set,            ///< a set by value: list of the members' ordinals
    Rect,           ///< a rectangle by value: a new `TRect` record
    VarInteger,     ///< a `var` integer: VarArg(int), written back as an integer
    VarWord,        ///< a `var` word: VarArg(int), written back keeping the low 16 bits
    VarBoolean,     ///< a `var` Boolean: VarArg(bool), written back as a Boolean
    VarString,      ///< a `var` string: VarArg(str), written back as a string
    VarCloseAction, ///< a `var` close action: VarArg(int of the ordinal), written back keeping the
                    ///< low 8 bits
    VarObject,      ///< a `var` object: VarArg(instance), written back as its host object
    VarNone,        ///< a `var` of a type with no conversion: VarArg(None), never written back
    None,           ///< a value of a type with no conversion: None
};

/// One row of the event-kind table.
struct TEventKindInfo {
    const char* TypeName;  ///< the framework's name of the event type ("TNotifyEvent")
    bool CallsScript;      ///< false for kinds whose events call nothing (`THelpEvent`)
    std::uint8_t ArgCount; ///< number of parameters
    EventArg Args[6];      ///< the Python argument of each parameter
};

namespace detail {
constexpr TEventKindInfo EventKindRow(const char* name, bool calls,
                                      std::initializer_list<EventArg> args) {
    TEventKindInfo row{name, calls, static_cast<std::uint8_t>(args.size()), {}};
    std::size_t i = 0;
    for (EventArg a : args)
        row.Args[i++] = a;
    return row;
}
} // namespace detail

/// The event-kind table, indexed by `EventKind`.
inline constexpr TEventKindInfo kEventKinds[] = {
#define PYHOST_EVENT_KIND_ROW(Name, Calls, ...)                                                    \
    [] {                                                                                           \
        using enum EventArg;                                                                       \
        return detail::EventKindRow(#Name, Calls, {__VA_ARGS__});                                  \
    }(),
    PYHOST_EVENT_KINDS(PYHOST_EVENT_KIND_ROW)
#undef PYHOST_EVENT_KIND_ROW
};
/// The number of event kinds.
inline constexpr std::size_t kEventKindCount = std::size(kEventKinds);
static_assert(kEventKindCount == 27);

/// The row of `kind`.
constexpr const TEventKindInfo& EventKindInfo(EventKind kind) noexcept {
    return kEventKinds[static_cast<std::size_t>(kind)];
}
/// The framework's name of the event type of `kind` ("TNotifyEvent", "TMouseEvent", …).
constexpr const char* EventTypeName(EventKind kind) noexcept {
    return EventKindInfo(kind).TypeName;
}
/// A short name of an argument kind ("sender", "var integer", …), for listings.
const char* EventArgName(EventArg arg) noexcept;

/// Maps a framework event type to its kind; specialised for every event
/// type of vcl/EventTypes.h (and open to further types of the same shapes).
template <class EventType> struct TEventKindOf;
#define PYHOST_EVENT_KIND_OF(Name, ...)                                                            \
    template <> struct TEventKindOf<vcl::Name> {                                                   \
        static constexpr EventKind value = EventKind::Name;                                        \
    };
PYHOST_EVENT_KINDS(PYHOST_EVENT_KIND_OF)
#undef PYHOST_EVENT_KIND_OF

/// True for the event types that have a kind.
template <class EventType>
concept KnownEventType = requires {
    TEventKindOf<EventType>::value;
};

/// The kind of the framework event type `EventType`, at compile time.
template <KnownEventType EventType>
inline constexpr EventKind EventKindOf = TEventKindOf<EventType>::value;

/// Where an event is handled: the event's attribute name ("OnClick"), which
/// is also the name of the method called, and the unit and class names
/// ("Forms", "TForm") used to make Python instances for objects passed that
/// have none yet. Class tables own these as constexpr objects.
struct TEventSite {
    const char* name;      ///< event attribute and method name, exact letter case
    const char* unit;      ///< fallback script-side module name
    const char* className; ///< fallback script-side class name
};

// ---- The forwarder ------------------------------------------------------------------------

namespace detail {

/// One event call in progress: the argument entries, the boxes' starting
/// values and the handler's result, all released on every path. The
/// entries are handed to the handler in place (no argument list, no tuple
/// of ours), so a call allocates nothing beyond the arguments themselves.
class TEventCall {
public:
    /// A call of an event of `host` with `count` arguments (at most 6).
    /// Inline, with every slot cleared by fixed-size stores: the call is
    /// made on every event and must cost no library call of its own.
    TEventCall(vcl::TObject* host, int count) noexcept : host_(host), count_(count) {}
    ~TEventCall();
    TEventCall(const TEventCall&) = delete;
    TEventCall& operator=(const TEventCall&) = delete;

    /// True when the host is linked to an association and the interpreter
    /// runs; otherwise there is nothing to call and nothing may be made.
    bool Linked() noexcept;
    /// Stores argument `index` (a new reference; null when making it failed).
    void Set(int index, py::PPyObject entry) noexcept;
    /// The instance standing for `obj` (new reference; None for nil).
    py::PPyObject ObjectArg(vcl::TObject* obj, const TEventSite& site);
    /// Stores argument `index` as a new box holding `value` (a new
    /// reference, which the call keeps as the box's starting value).
    void SetBoxed(int index, py::PPyObject value) noexcept;
    /// Calls the method `name` of the host's instance when there is one;
    /// true when it was called. A pending error of the argument building,
    /// or the method's own, raises the `EPythonError` family exception.
    bool Execute(const TEventName& name);
    /// The value a script stored in the box `index`, or null when it left
    /// the box as it was made (or when the entry is no box).
    py::PPyObject ChangedValue(int index) const noexcept;

private:
    vcl::TObject* host_;
    TPythonEngine* engine_ = nullptr;
    THostAssoc* assoc_ = nullptr;
    py::PPyObject inst_ = nullptr; // the linked instance (borrowed: the link holds it)
    bool linkUnchecked_ = false;   // Python code may have run since the link was checked
    int count_;
    py::PPyObject entries_[6] = {};
    py::PPyObject starts_[6] = {};
    py::PPyObject result_ = nullptr;
};

// Arguments: each a new reference, null (with the Python error set) on failure.
py::PPyObject ObjectArg(vcl::TObject* obj, const TEventSite& site);
py::PPyObject IntegerArg(std::int64_t value);
py::PPyObject BooleanArg(bool value);
py::PPyObject StringArg(const std::string& value);
py::PPyObject EnumerationArg(long ordinal);
py::PPyObject SetArg(std::uint32_t bits, int size);
py::PPyObject RectArg(const vcl::TRect& rect);
py::PPyObject NoneArg() noexcept;

// Write-backs of a changed box value (never null); conversion errors raise.
std::int64_t IntegerResult(py::PPyObject value);
bool BooleanResult(py::PPyObject value);
std::string StringResult(py::PPyObject value);
/// The host object of an instance (None: nil). A value that names no host
/// object gives nil; its Python error is printed, never left pending.
vcl::TObject* ObjectResult(py::PPyObject value);

/// The whole of a forwarded notification (`TNotifyEvent`, the most
/// frequent kind): the same outcome as marshal, call and write back, with
/// no call record, since its one argument is the sender and nothing is
/// written back.
void ForwardNotification(vcl::TObject* host, vcl::TObject* sender, const TEventSite& site,
                         const TEventName& name);

template <class T> inline constexpr bool kIsSet = false;
template <class E> inline constexpr bool kIsSet<vcl::TSet<E>> = true;

/// The framework object behind a pointer of any framework class (the class
/// must be complete where the forwarder is instantiated).
template <class C> vcl::TObject* AsObject(C* p) noexcept {
    static_assert(std::is_base_of_v<vcl::TObject, C>,
                  "an object argument must be a framework object");
    return p;
}

template <class Param> constexpr bool IsVarParam() {
    return std::is_lvalue_reference_v<Param> && !std::is_const_v<std::remove_reference_t<Param>>;
}

/// Builds argument `index` from the parameter `p` of declared type `Param`.
template <EventArg Arg, class Param>
void MarshalArg(TEventCall& call, int index, std::remove_reference_t<Param>& p,
                const TEventSite& site) {
    using V = std::remove_cvref_t<Param>;
    constexpr bool isVar = Arg >= EventArg::VarInteger && Arg <= EventArg::VarNone;
    static_assert(isVar == IsVarParam<Param>(),
                  "a var argument needs a non-const reference parameter");
    if constexpr (Arg == EventArg::Sender || Arg == EventArg::Object) {
        static_assert(std::is_pointer_v<V>);
        call.Set(index, call.ObjectArg(AsObject(p), site));
    } else if constexpr (Arg == EventArg::Integer) {
        static_assert(std::is_integral_v<V> && !std::is_same_v<V, bool>);
        call.Set(index, IntegerArg(p));
    } else if constexpr (Arg == EventArg::Boolean) {
        static_assert(std::is_same_v<V, bool>);
        call.Set(index, BooleanArg(p));
    } else if constexpr (Arg == EventArg::String) {
        static_assert(std::is_same_v<V, std::string>);
        call.Set(index, StringArg(p));
    } else if constexpr (Arg == EventArg::Enumeration) {
        static_assert(std::is_enum_v<V>);
        call.Set(index, EnumerationArg(static_cast<long>(p)));
    } else if constexpr (Arg == EventArg::Set) {
        static_assert(kIsSet<V>);
        call.Set(index, SetArg(p.Bits(), static_cast<int>(sizeof(V))));
    } else if constexpr (Arg == EventArg::Rect) {
        static_assert(std::is_same_v<V, vcl::TRect>);
        call.Set(index, RectArg(p));
    } else if constexpr (Arg == EventArg::VarInteger) {
        static_assert(std::is_same_v<V, std::int32_t>);
        call.SetBoxed(index, IntegerArg(p));
    } else if constexpr (Arg == EventArg::VarWord) {
        static_assert(std::is_same_v<V, std::uint16_t>);
        call.SetBoxed(index, IntegerArg(p));
    } else if constexpr (Arg == EventArg::VarBoolean) {
        static_assert(std::is_same_v<V, bool>);
        call.SetBoxed(index, BooleanArg(p));
    } else if constexpr (Arg == EventArg::VarString) {
        static_assert(std::is_same_v<V, std::string>);
        call.SetBoxed(index, StringArg(p));
    } else if constexpr (Arg == EventArg::VarCloseAction) {
        static_assert(std::is_same_v<V, vcl::TCloseAction>);
        call.SetBoxed(index, EnumerationArg(static_cast<long>(p)));
    } else if constexpr (Arg == EventArg::VarObject) {
        static_assert(std::is_pointer_v<V>);
        call.SetBoxed(index, call.ObjectArg(AsObject(p), site));
    } else if constexpr (Arg == EventArg::VarNone) {
        call.SetBoxed(index, NoneArg());
    } else {
        call.Set(index, NoneArg());
    }
}

/// Writes box `index` back into the parameter `p` when the script changed it.
template <EventArg Arg, class Param>
void WriteBackArg(const TEventCall& call, int index, std::remove_reference_t<Param>& p) {
    if constexpr (Arg >= EventArg::VarInteger && Arg <= EventArg::VarObject) {
        py::PPyObject value = call.ChangedValue(index);
        if (!value) return;
        using V = std::remove_cvref_t<Param>;
        if constexpr (Arg == EventArg::VarInteger)
            p = static_cast<V>(IntegerResult(value));
        else if constexpr (Arg == EventArg::VarWord)
            p = static_cast<V>(IntegerResult(value) & 0xFFFF);
        else if constexpr (Arg == EventArg::VarBoolean)
            p = BooleanResult(value);
        else if constexpr (Arg == EventArg::VarString)
            p = StringResult(value);
        else if constexpr (Arg == EventArg::VarCloseAction)
            p = static_cast<V>(IntegerResult(value) & 0xFF);
        else
            p = vcl::As<std::remove_pointer_t<V>>(ObjectResult(value));
    }
}

/// The body of every forwarded event: marshal, call, write back.
template <EventKind Kind, const TEventSite& Site, class R, class... A>
R Forward(vcl::TObject* host, A... args) {
    constexpr const TEventKindInfo& info = EventKindInfo(Kind);
    if constexpr (!info.CallsScript) {
        // Nothing is called and every parameter stays as it was; to the
        // framework the event is not handled (a help event's result false).
        (void)host;
        ((void)args, ...);
        return R{};
    } else if constexpr (Kind == EventKind::TNotifyEvent) {
        static const TEventName name(Site.name);
        ForwardNotification(host, AsObject(args)..., Site, name);
    } else {
        static_assert(info.ArgCount == sizeof...(A),
                      "the event type does not match its kind's row");
        static_assert(std::is_void_v<R>, "events that call a script return nothing");
        auto params = std::forward_as_tuple(args...);
        using Params = std::tuple<A...>;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            TEventCall call(host, static_cast<int>(sizeof...(A)));
            if (!call.Linked()) return;
            (MarshalArg<info.Args[I], std::tuple_element_t<I, Params>>(call, static_cast<int>(I),
                                                                       std::get<I>(params), Site),
             ...);
            static const TEventName name(Site.name);
            if (call.Execute(name))
                (WriteBackArg<info.Args[I], std::tuple_element_t<I, Params>>(
                     call, static_cast<int>(I), std::get<I>(params)),
                 ...);
        }
        (std::index_sequence_for<A...>{});
    }
}

template <class R, class... A> auto SignatureOf(const vcl::TEvent<R(A...)>*) -> R (*)(A...);
/// The signature R(A...) of an event type (a `TEvent` or a type derived from one).
template <class EventType>
using TSignatureOf = std::remove_pointer_t<decltype(SignatureOf(static_cast<EventType*>(nullptr)))>;

/// The code half of the forwarders: an empty class whose member function
/// an event calls with the host object's address as its object. The
/// function never touches the object as a member of this class; it only
/// hands the address back as the host object. Bound through `TEvent`'s own
/// binding, so the code half is one the event type itself makes.
template <class EventType, const TEventSite& Site, class Sig> struct TForwarderCode;
template <class EventType, const TEventSite& Site, class R, class... A>
struct TForwarderCode<EventType, Site, R(A...)> {
    R Handle(A... args) {
        return Forward<EventKindOf<EventType>, Site, R, A...>(
            static_cast<vcl::TObject*>(static_cast<void*>(this)), std::forward<A>(args)...);
    }
    static void* Code() {
        static void* const code = [] {
            TForwarderCode carrier;
            return vcl::TEvent<R(A...)>(&carrier, &TForwarderCode::Handle).Code();
        }();
        return code;
    }
};

} // namespace detail

/// The (code, data) pair that, stored in an event of type `EventType` of
/// the wrapped host object `host`, makes the event call the Python method
/// named `Site.name` of the instance linked to `host`, with the arguments
/// and write-backs of the event's kind. Nil for a null `host`. The pair
/// compares equal for the same event type, site and host.
template <KnownEventType EventType, const TEventSite& Site>
vcl::TMethod EventForwarder(vcl::TObject* host) {
    if (!host) return {};
    using Code = detail::TForwarderCode<EventType, Site, detail::TSignatureOf<EventType>>;
    return vcl::TMethod{Code::Code(), static_cast<void*>(host)};
}

} // namespace pyhost
