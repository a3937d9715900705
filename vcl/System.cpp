#include "vcl/System.h"

#include "vcl/SysUtils.h"

namespace vcl {

namespace {
// A script names a class by its name: true when the object's class or an
// ancestor has that name (ASCII case ignored).
bool InheritsFromName(const TObject* self, const std::string& className) {
    for (TClass c = self->ClassType(); c; c = c->Parent)
        if (SameText(c->Name, className)) return true;
    return false;
}
constexpr TMethodInfo kObjectMethods[] = {
    Method<&TObject::ClassName>("ClassName"),
    Method<&InheritsFromName>("InheritsFrom"),
};
} // namespace

constinit const TClassInfo TObject::ClassInfo_{"TObject", "System", nullptr,       false,
                                               {},        nullptr,  kObjectMethods};

TClass TObject::ClassType() const noexcept {
    return &ClassInfo_;
}

TObject::~TObject() {
    for (TObjectGuard* g = guards_; g; g = g->next_)
        g->obj_ = nullptr;
}

bool InheritsFrom(TClass cls, TClass base) noexcept {
    for (; cls; cls = cls->Parent)
        if (cls == base) return true;
    return false;
}

namespace detail {
void InvalidClassTypecast() {
    throw EInvalidCast("Invalid class typecast");
}
void OrdinalOutOfRange(std::int64_t value) {
    throw ERangeError(Format("the value %d is out of the property's range", {value}));
}
} // namespace detail

} // namespace vcl
