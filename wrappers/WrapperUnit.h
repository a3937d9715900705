#pragma once
// A wrapper unit made from its class list. The list is an X-macro whose
// rows `X(Name, TClass, Parent)` stand for the class record `k<Name>Wrap`
// of framework class `TClass`, its wrapped subclass `TPy<Name>`, its
// creator list `k<Name>Creators` and the record its attribute chain falls
// back to. A unit's header declares the unit with
// `PYHOST_DECLARE_WRAPPER_UNIT`; its .cpp defines the wrapped subclasses and
// creator lists, then the unit with `PYHOST_DEFINE_WRAPPER_UNIT`.

#include "wrappers/WrapperCore.h"

#include <span>

#define PYHOST_UNIT_RECORD_DECLARATION_(X, TCls, Parent)                                           \
    extern const TWrapClass k##X##Wrap;                                                            \
    PYHOST_CHAIN_FUNCTIONS(TCls, k##X##Wrap)
#define PYHOST_UNIT_RECORD_DEFINITION_(X, TCls, Parent)                                            \
    constinit const TWrapClass k##X##Wrap =                                                        \
        WrapClass<k##X##Wrap>(#X, TPy##X::StaticClass(), &Parent, k##X##Creators);
#define PYHOST_UNIT_RECORD_ADDRESS_(X, TCls, Parent) &k##X##Wrap,

/// Declares (in namespace pyhost) the class records of `List` with their
/// chain functions (`kEditWrap`, `TEdit_ReadAttribute` …), the module
/// component `Mod`, and the unit's namespace `Unit` with:
/// - `ClassRecords()`: the module's class records in registration order;
/// - `Init(owner, engine)`: once per process, creates the module component
///   owned by `owner` and attached to `engine`; later calls change nothing.
#define PYHOST_DECLARE_WRAPPER_UNIT(Unit, Mod, List)                                               \
    List(PYHOST_UNIT_RECORD_DECLARATION_) PYHOST_DECLARE_WRAPPER_MODULE(Mod) namespace Unit {      \
        std::span<const ::pyhost::TWrapClass* const> ClassRecords() noexcept;                      \
        void Init(::vcl::TComponent* owner, ::pyhost::TPythonEngine* engine);                      \
    }

/// Defines (in the unit's .cpp, in namespace pyhost) what
/// `PYHOST_DECLARE_WRAPPER_UNIT` declared; the module is published to
/// scripts as `ModuleName`. `FirstInit`, a `void()` function or nullptr,
/// runs once before the module is made: where a unit registers the event
/// forwarders its classes need before any class index is built.
#define PYHOST_DEFINE_WRAPPER_UNIT(Unit, Mod, List, ModuleName, FirstInit)                         \
    List(PYHOST_UNIT_RECORD_DEFINITION_) namespace {                                               \
        constexpr const ::pyhost::TWrapClass* k##Unit##Classes[] = {                               \
            List(PYHOST_UNIT_RECORD_ADDRESS_)};                                                    \
        bool g##Unit##Done = false;                                                                \
        Mod* g##Unit##Module = nullptr;                                                            \
    }                                                                                              \
    PYHOST_DEFINE_WRAPPER_MODULE(Mod, #Unit, k##Unit##Classes)                                     \
    std::span<const ::pyhost::TWrapClass* const> Unit::ClassRecords() noexcept {                   \
        return k##Unit##Classes;                                                                   \
    }                                                                                              \
    void Unit::Init(::vcl::TComponent* owner, ::pyhost::TPythonEngine* engine) {                   \
        void (*first)() = FirstInit;                                                               \
        if (!g##Unit##Done && first) first();                                                      \
        ::pyhost::InitModuleOnce(g##Unit##Done, g##Unit##Module, owner, engine, ModuleName);       \
    }
