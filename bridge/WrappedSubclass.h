#pragma once
// The association field every wrapped subclass carries.
//
// A wrapped subclass derives from its framework class and, listed last, from
// `TWrappedSubclass`:
//
//     class TPyButton : public vcl::TButton, public pyhost::TWrappedSubclass {
//         VCL_DECLARE_CLASS(TPyButton)
//     public:
//         using vcl::TButton::TButton;
//         ~TPyButton() override { CutLink(); }
//     };
//     // where the framework class carries published-property information:
//     constexpr vcl::TPropInfo TPyButtonProps[] = {pyhost::AssocProp<TPyButton>()};
//
// The field tells `DefInterfaceObject` and `GetPythonObject` that an object
// is a wrapped subclass, and holds the address of its association. Listed
// last among the bases, its destructor runs before the framework class's, so
// the link is cut before the framework destructor raises any event, even
// when the subclass's own destructor forgot to.

#include "vcl/TypInfo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vcl {
class TObject;
}

namespace pyhost {

class THostAssoc;

/// Mixin of the wrapped subclasses: the association field and the cutting
/// of the link when the object dies.
class TWrappedSubclass {
public:
    /// An object not linked to any association yet.
    TWrappedSubclass() noexcept { live_.fetch_add(1, std::memory_order_relaxed); }
    TWrappedSubclass(const TWrappedSubclass&) = delete;
    TWrappedSubclass& operator=(const TWrappedSubclass&) = delete;
    /// Cuts the link if it is still there.
    virtual ~TWrappedSubclass();

    /// The association the field names, when it is a live association that
    /// links this object; null otherwise (empty, stale or foreign values).
    THostAssoc* Assoc() const noexcept;
    /// The raw field: an association's address or 0.
    std::intptr_t AssocAddress() const noexcept { return assoc_; }
    /// Stores a value in the field (0 to empty it) without naming the object
    /// it belongs to: until `SetAssoc` does, the field is never believed.
    void SetAssocAddress(std::intptr_t address) noexcept { assoc_ = address; }
    /// Links the field to `assoc` (null: 0) for the host object `self`, which
    /// is this very object seen as a framework object.
    void SetAssoc(vcl::TObject* self, THostAssoc* assoc) noexcept;
    /// Cuts the link because the object is being destroyed: `ClearInterface`
    /// on the field's association (and on any other association that links
    /// this object), then empties the field. Safe to call more than once.
    void CutLink() noexcept;
    /// True when something on the host side keeps this object alive, so
    /// that a script dropping its instance must not free it: by default a
    /// component with an owner. A subclass whose objects are kept otherwise
    /// (a control on a parent) says so here.
    virtual bool HostKeepsAlive() const noexcept;
    /// Wrapped-subclass objects alive now, in the whole process: the host
    /// objects made for scripts, linked or not.
    static std::size_t LiveCount() noexcept { return live_.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<std::size_t> live_{0};
    std::intptr_t assoc_ = 0;
    vcl::TObject* self_ = nullptr;
};

namespace detail {
template <class T> std::intptr_t GetAssocField(const T* o) {
    return o->AssocAddress();
}
// Written through the property, the field still learns which object it
// belongs to, so that a foreign address is recognised as one.
template <class T> void SetAssocField(T* o, std::intptr_t v) {
    o->SetAssoc(o, reinterpret_cast<THostAssoc*>(v));
}
} // namespace detail

/// The published pointer-sized integer property `__assoc__` of the wrapped
/// subclass T, reading and writing its association field.
template <class T> constexpr vcl::TPropInfo AssocProp() {
    return vcl::Prop<&detail::GetAssocField<T>, &detail::SetAssocField<T>>(
        "__assoc__", vcl::tkInteger, "NativeInt");
}

/// The association field of `obj` when it is a wrapped subclass, else null.
TWrappedSubclass* AsWrappedSubclass(vcl::TObject* obj) noexcept;

} // namespace pyhost
