#include "vcl/System.h"

namespace vcl {

constinit const TClassInfo TObject::ClassInfo_{"TObject", "System", nullptr, false, {}, nullptr};

TClass TObject::ClassType() const noexcept { return &ClassInfo_; }

TObject::~TObject() {
    for (TObjectGuard* g = guards_; g; g = g->next_)
        g->obj_ = nullptr;
}

TObjectGuard::TObjectGuard(const TObject* obj) noexcept : obj_(obj) {
    if (obj_) {
        next_ = obj_->guards_;
        obj_->guards_ = this;
    }
}

TObjectGuard::~TObjectGuard() {
    if (!obj_)
        return;
    // Unlink from the still living object.
    for (TObjectGuard** p = &obj_->guards_; *p; p = &(*p)->next_)
        if (*p == this) {
            *p = next_;
            break;
        }
}

bool InheritsFrom(TClass cls, TClass base) noexcept {
    for (; cls; cls = cls->Parent)
        if (cls == base)
            return true;
    return false;
}

namespace detail {
void InvalidClassTypecast() { throw EInvalidCast("Invalid class typecast"); }
} // namespace detail

} // namespace vcl
