#include "vcl/System.h"

namespace vcl {

constinit const TClassInfo TObject::ClassInfo_{"TObject", "System", nullptr, false, {}, nullptr};

TClass TObject::ClassType() const noexcept { return &ClassInfo_; }

TObject::~TObject() {
    for (TObjectGuard* g = guards_; g; g = g->next_)
        g->obj_ = nullptr;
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
