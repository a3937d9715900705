/*
 * Pushes a guard onto the head of the linked list its object holds, and unlinks it when the guard
 * is destroyed first.
 */
#include "vcl/ObjectGuard.h"

#include "vcl/System.h"

namespace vcl {

TObjectGuard::TObjectGuard(const TObject* obj) noexcept : obj_(obj) {
    if (obj_) {
        next_ = obj_->guards_;
        obj_->guards_ = this;
    }
}

TObjectGuard::~TObjectGuard() {
    if (!obj_) return;
    // Unlink from the still living object.
    for (TObjectGuard** p = &obj_->guards_; *p; p = &(*p)->next_)
        if (*p == this) {
            *p = next_;
            break;
        }
}

} // namespace vcl
