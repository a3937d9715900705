#pragma once
// Method pointers: the framework's events, a code half and a data half,
// bound to an object's member function or to any callable.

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

template <class T, class R, class... A>
R InvokeMember(const TEventCode<R, A...>* self, void* data, A... args) {
    auto member = static_cast<const TMemberEventCode<T, R, A...>*>(self)->Member;
    return (static_cast<T*>(data)->*member)(std::forward<A>(args)...);
}

/// One code record per distinct member function: binding the same method
/// twice gives the same code half, so events compare equal.
template <class T, class R, class... A>
const TEventCode<R, A...>* InternMember(R (T::*member)(A...)) {
    using Code = TMemberEventCode<T, R, A...>;
    static std::mutex mutex;
    static std::vector<std::unique_ptr<Code>> codes;
    std::lock_guard lock(mutex);
    for (const auto& c : codes)
        if (c->Member == member) return c.get();
    auto code = std::make_unique<Code>();
    code->Invoke = &InvokeMember<T, R, A...>;
    code->Member = member;
    codes.push_back(std::move(code));
    return codes.back().get();
}

/// Invoker of a callable of type F kept by the event (its data half).
template <class F, class R, class... A>
R InvokeCallable(const TEventCode<R, A...>*, void* data, A... args) {
    return (*static_cast<F*>(data))(std::forward<A>(args)...);
}

/// One code record per callable type, for the whole process.
template <class F, class R, class... A> const TEventCode<R, A...>* CallableCode() noexcept {
    static const TEventCode<R, A...> code{&InvokeCallable<F, R, A...>};
    return &code;
}

} // namespace detail

template <class Sig> class TEvent;

/// A typed event: bound to (object, member function) or to any callable
/// (a lambda, a function), callable, clearable to nil and comparable. Its raw
/// `TMethod` may be stored and restored (the event properties do so); a code
/// half must come from an event of the same signature.
///
/// An event bound to a callable keeps its own copy of it, shared by the
/// event's copies; the data half of its raw pair points at that copy, so a
/// raw pair read from such an event is valid while an event holding the
/// callable lives. A handler may free the object that holds the event: the
/// callable lives until its call returns.
template <class R, class... A> class TEvent<R(A...)> {
    template <class F>
    static constexpr bool IsHandler = !std::is_same_v<std::remove_cvref_t<F>, TEvent> &&
                                      !std::is_same_v<std::remove_cvref_t<F>, TMethod> &&
                                      !std::is_null_pointer_v<std::remove_cvref_t<F>> &&
                                      std::is_invocable_r_v<R, std::decay_t<F>&, A...>;

public:
    TEvent() = default;       ///< unassigned
    TEvent(std::nullptr_t) {} ///< unassigned, as `nil`
    /// An event bound to `obj`'s member function `member`.
    template <class T, class U>
    requires std::is_base_of_v<U, T> TEvent(T* obj, R (U::*member)(A...)) { Bind(obj, member); }
    /// An event bound to a copy of `handler` (a lambda, a function or any
    /// callable taking the event's arguments).
    template <class F>
    requires IsHandler<F> TEvent(F&& handler) { // implicit, as std::function converts
        Bind(std::forward<F>(handler));
    }
    /// An event from a raw pair (as read from an event property).
    explicit TEvent(TMethod method) : method_(method) {}

    TEvent(const TEvent&) = default;     ///< shares a bound callable
    TEvent(TEvent&&) noexcept = default; ///< takes a bound callable over
    /// Same handler as `other`. Assigning the raw pair an event already has
    /// (an event property written with what was read from it) keeps the
    /// callable it holds alive.
    TEvent& operator=(const TEvent& other) {
        if (other.closure_ || other.method_ != method_) closure_ = other.closure_;
        method_ = other.method_;
        return *this;
    }
    /// As the copy assignment.
    TEvent& operator=(TEvent&& other) noexcept {
        if (other.closure_ || other.method_ != method_) closure_ = std::move(other.closure_);
        method_ = other.method_;
        return *this;
    }

    /// Binds to `obj`'s member function; a null `obj` clears the event.
    template <class T, class U>
    requires std::is_base_of_v<U, T>
    void Bind(T* obj, R (U::*member)(A...)) {
        if (!obj || !member) {
            Clear();
            return;
        }
        method_.Code =
            const_cast<void*>(static_cast<const void*>(detail::InternMember<U, R, A...>(member)));
        method_.Data = static_cast<void*>(static_cast<U*>(obj));
        closure_.reset();
    }
    /// Binds to a copy of `handler`; a null function pointer clears the event.
    template <class F>
    requires IsHandler<F>
    void Bind(F&& handler) {
        using Fn = std::decay_t<F>;
        if constexpr (std::is_pointer_v<Fn>) {
            if (!handler) {
                Clear();
                return;
            }
        }
        auto closure = std::make_shared<Fn>(std::forward<F>(handler));
        method_.Code =
            const_cast<void*>(static_cast<const void*>(detail::CallableCode<Fn, R, A...>()));
        method_.Data = closure.get();
        closure_ = std::move(closure);
    }
    /// Sets the event to nil.
    void Clear() noexcept {
        method_ = {};
        closure_.reset();
    }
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
        if (!closure_) return code->Invoke(code, method_.Data, std::forward<A>(args)...);
        // The handler may free the event's holder, and so the event.
        std::shared_ptr<void> keep = closure_;
        return code->Invoke(code, keep.get(), std::forward<A>(args)...);
    }

    /// The raw pair.
    TMethod Method() const noexcept { return method_; }
    /// Replaces the raw pair (the pair the event has already keeps its callable).
    void SetMethod(TMethod method) noexcept {
        if (method != method_) closure_.reset();
        method_ = method;
    }
    /// The code half.
    void* Code() const noexcept { return method_.Code; }
    /// The data half (the bound object, or the event's copy of the callable).
    void* Data() const noexcept { return method_.Data; }

    /// Same object and same method (or the same copy of a callable).
    bool operator==(const TEvent& other) const noexcept { return method_ == other.method_; }

private:
    TMethod method_;
    std::shared_ptr<void> closure_; // the bound callable, when there is one
};

/// The framework's most common event: a notification with its sender.
using TNotifyEvent = TEvent<void(TObject* sender)>;

} // namespace vcl
