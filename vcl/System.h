#pragma once
// The root class and the class-reference machinery (unit "System").

#include "vcl/TypInfo.h"

#include <string>

/// In a class body (first, where members are private): declares the class's
/// info record, `StaticClass` and the `ClassType` override. Ends private.
#define VCL_DECLARE_CLASS(Cls)                                                                     \
public:                                                                                            \
    static const ::vcl::TClassInfo ClassInfo_; /** the class's info record */                      \
    static constexpr ::vcl::TClass StaticClass() noexcept {                                        \
        return &ClassInfo_;                                                                        \
    }                                                  /** its class */                            \
    ::vcl::TClass ClassType() const noexcept override; /** dynamic class */                        \
                                                                                                   \
private:

/// In one .cpp, inside the class's namespace: defines the info record
/// (name, parent, unit, own property rows or {}, whether the class carries
/// published-property information, creator or nullptr) and `ClassType`.
#define VCL_DEFINE_CLASS(Cls, Base, Unit, Props, HasProps, Creator)                                \
    constinit const ::vcl::TClassInfo Cls::ClassInfo_{#Cls,     Unit,  Base::StaticClass(),        \
                                                      HasProps, Props, Creator};                   \
    ::vcl::TClass Cls::ClassType() const noexcept {                                                \
        return &ClassInfo_;                                                                        \
    }

/// `VCL_DEFINE_CLASS` with the class's method rows (a span of `TMethodInfo`).
#define VCL_DEFINE_CLASS_METHODS(Cls, Base, Unit, Props, HasProps, Creator, Methods)               \
    constinit const ::vcl::TClassInfo Cls::ClassInfo_{                                             \
        #Cls, Unit, Base::StaticClass(), HasProps, Props, Creator, Methods};                       \
    ::vcl::TClass Cls::ClassType() const noexcept {                                                \
        return &ClassInfo_;                                                                        \
    }

namespace vcl {

class TObjectGuard; // vcl/ObjectGuard.h, included at the end

/// The root of every framework class: a virtual destructor and its class
/// information (name, unit, parent, published properties). Not copyable.
class TObject {
public:
    /// An object of no particular state.
    TObject() = default;
    /// Tells the object's guards that it is gone.
    virtual ~TObject();
    TObject(const TObject&) = delete;            ///< objects have identity
    TObject& operator=(const TObject&) = delete; ///< objects have identity

    /// The class-info record of TObject.
    static const TClassInfo ClassInfo_;
    /// Class info of TObject itself.
    static constexpr TClass StaticClass() noexcept { return &ClassInfo_; }
    /// Class info of the dynamic class.
    virtual TClass ClassType() const noexcept;
    /// Name of the dynamic class.
    std::string ClassName() const { return ClassType()->Name; }
    /// Name of the unit that declares the dynamic class.
    const char* UnitName() const noexcept { return ClassType()->UnitName; }
    /// Class info of the parent class (null for TObject).
    TClass ClassParent() const noexcept { return ClassType()->Parent; }
    /// True when the dynamic class is `cls` or descends from it.
    bool InheritsFrom(TClass cls) const noexcept { return vcl::InheritsFrom(ClassType(), cls); }

private:
    friend class TObjectGuard;
    mutable TObjectGuard* guards_ = nullptr;
};

/// Creator for class-info records of components: `ComponentCreator<TFoo>`.
template <class T> TObject* ComponentCreator(TComponent* owner) {
    return new T(owner);
}

/// The framework's `is`: `o` is non-null and its class inherits from T.
template <class T> bool Is(const TObject* o) noexcept {
    return o && o->InheritsFrom(T::StaticClass());
}

/// The framework's `as`: null stays null; an object of another class raises
/// EInvalidCast "Invalid class typecast".
template <class T> T* As(TObject* o) {
    if (o && !o->InheritsFrom(T::StaticClass())) detail::InvalidClassTypecast();
    return static_cast<T*>(o);
}
template <class T> const T* As(const TObject* o) {
    if (o && !o->InheritsFrom(T::StaticClass())) detail::InvalidClassTypecast();
    return static_cast<const T*>(o);
}

} // namespace vcl

// The guards inline their hot paths on the complete TObject above.
#include "vcl/ObjectGuard.h"
