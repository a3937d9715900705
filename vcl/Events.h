#pragma once
// Method pointers: the framework's events, a code half and a data half.

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

namespace vcl {

class TObject;

/// The raw pair behind every event: the code half identifies the handler,
/// the data half is the object it runs on. Both nil means "unassigned".
struct TMethod {
    void* Code = nullptr; ///< opaque handler code (see `TEvent`)
    void* Data = nullptr; ///< the object the handler belongs to
    /// Equal when both halves are equal, as the framework compares methods.
    bool operator==(const TMethod&) const = default;
};

namespace detail {

/// The code half of an event of signature R(A...): an invoker and whatever
/// it needs. Records are interned and live for the whole process, so a code
/// half stays valid wherever a raw `TMethod` is copied to.
template <class R, class... A> struct TEventCode {
    R (*Invoke)(const TEventCode* self, void* data, A... args);
};

/// Code half for a member function of class T.
template <class T, class R, class... A> struct TMemberEventCode : TEventCode<R, A...> {
    R (T::*Member)(A...);
};

template <class T, class R, class... A> R InvokeMember(const TEventCode<R, A...>* self, void* data, A... args) {
    auto member = static_cast<const TMemberEventCode<T, R, A...>*>(self)->Member;
    return (static_cast<T*>(data)->*member)(std::forward<A>(args)...);
}

/// One code record per distinct member function: binding the same method
/// twice gives the same code half, so events compare equal.
template <class T, class R, class... A> const TEventCode<R, A...>* InternMember(R (T::*member)(A...)) {
    using Code = TMemberEventCode<T, R, A...>;
    static std::mutex mutex;
    static std::vector<std::unique_ptr<Code>> codes;
    std::lock_guard lock(mutex);
    for (const auto& c : codes)
        if (c->Member == member)
            return c.get();
    auto code = std::make_unique<Code>();
    code->Invoke = &InvokeMember<T, R, A...>;
    code->Member = member;
    codes.push_back(std::move(code));
    return codes.back().get();
}

} // namespace detail

template <class Sig> class TEvent;

/// A typed event: bound to (object, member function), callable, clearable
/// to nil and comparable. Its raw `TMethod` may be stored and restored (the
/// event properties do so); a code half must come from an event of the
/// same signature.
template <class R, class... A> class TEvent<R(A...)> {
public:
    TEvent() = default;           ///< unassigned
    TEvent(std::nullptr_t) {}     ///< unassigned, as `nil`
    /// An event bound to `obj`'s member function `member`.
    template <class T, class U>
        requires std::is_base_of_v<U, T>
    TEvent(T* obj, R (U::*member)(A...)) {
        Bind(obj, member);
    }
    /// An event from a raw pair (as read from an event property).
    explicit TEvent(TMethod method) : method_(method) {}

    /// Binds to `obj`'s member function; a null `obj` clears the event.
    template <class T, class U>
        requires std::is_base_of_v<U, T>
    void Bind(T* obj, R (U::*member)(A...)) {
        if (!obj || !member) {
            Clear();
            return;
        }
        method_.Code = const_cast<void*>(static_cast<const void*>(detail::InternMember<U, R, A...>(member)));
        method_.Data = static_cast<void*>(static_cast<U*>(obj));
    }
    /// Sets the event to nil.
    void Clear() noexcept { method_ = {}; }
    /// True when a handler is assigned.
    explicit operator bool() const noexcept { return method_.Code != nullptr; }
    /// True when a handler is assigned.
    bool Assigned() const noexcept { return method_.Code != nullptr; }

    /// Calls the handler; calling an unassigned event does nothing (and
    /// returns a value-initialised result).
    R operator()(A... args) const {
        if (!method_.Code) {
            if constexpr (std::is_void_v<R>)
                return;
            else
                return R{};
        }
        auto code = static_cast<const detail::TEventCode<R, A...>*>(method_.Code);
        return code->Invoke(code, method_.Data, std::forward<A>(args)...);
    }

    /// The raw pair.
    TMethod Method() const noexcept { return method_; }
    /// Replaces the raw pair.
    void SetMethod(TMethod method) noexcept { method_ = method; }
    /// The code half.
    void* Code() const noexcept { return method_.Code; }
    /// The data half (the bound object).
    void* Data() const noexcept { return method_.Data; }

    /// Same object and same method.
    bool operator==(const TEvent& other) const noexcept { return method_ == other.method_; }

private:
    TMethod method_;
};

/// The framework's most common event: a notification with its sender.
using TNotifyEvent = TEvent<void(TObject* Sender)>;

} // namespace vcl
