#include "wrappers/Python_Forms.h"

#include "bridge/InstanceLink.h"

namespace pyhost {

namespace Host_Forms {
// Designers carry no published-property information: their association
// field is a plain field.
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyControlScrollBar, vcl::TControlScrollBar, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyScrollingWinControl, vcl::TScrollingWinControl, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyScrollBox, vcl::TScrollBox, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyDesigner, vcl::TDesigner, "Forms", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomForm, vcl::TCustomForm, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyForm, vcl::TForm, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyDataModule, vcl::TDataModule, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyScreen, vcl::TScreen, "Forms", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyApplication, vcl::TApplication, "Forms", true)
} // namespace Host_Forms

namespace {
using namespace Host_Forms;
using Host_Controls::Parented;

// Forms and data modules are built in code (there are no form resources):
// `Create` and `CreateNew` make the same object. OnCreate fires later, once
// the script's instance has its handlers (`Application.CreateForm`).
template <class TPy> TPy* NewWithoutResource(vcl::TComponent* owner) {
    return new TPy(owner, 0);
}

// `CreateScreen` and `CreateApplication` make nothing: they link the
// process-wide object to the instance without owning it (the instance going
// away leaves the object alive), the back link going to its `Tag`. The
// second argument is parsed and ignored.
template <auto Get> struct TLinkProcessWide {
    static std::string Format() {
        return std::string("OO:") + std::remove_reference_t<decltype(Get())>::StaticClass()->Name +
               "." + kCreate;
    }
    static py::PPyObject Entry(py::PPyObject, py::PPyObject args) noexcept {
        return RunAtBoundary([&]() -> py::PPyObject {
            TPythonEngine& e = GetPythonEngine();
            static const std::string format = Format();
            py::PPyObject inst = nullptr;
            py::PPyObject unused = nullptr;
            if (!e.PyArg_ParseTuple(args, format.c_str(),
                                    {static_cast<void*>(&inst), static_cast<void*>(&unused)}))
                return nullptr;
            if (!DefInterfaceObject(&Get(), inst, false)) return nullptr;
            e.Py_INCREF(inst);
            return inst;
        });
    }
    static constexpr TWrapCreator Creator() { return TWrapCreator{kCreate, &Entry, &Format}; }
};

// Creation functions, class by class; owners may be None.
constexpr TWrapCreator kControlScrollBarCreators[] = {Ctor<&New<TPyControlScrollBar>, kCreate>()};
constexpr TWrapCreator kScrollingWinControlCreators[] = {
    Ctor<&New<TPyScrollingWinControl, vcl::TComponent*>, kCreate>(),
    Ctor<&Parented<TPyScrollingWinControl>, kCreateParented>()};
constexpr TWrapCreator kScrollBoxCreators[] = {
    Ctor<&New<TPyScrollBox, vcl::TComponent*>, kCreate>(),
    Ctor<&Parented<TPyScrollBox>, kCreateParented>()};
constexpr TWrapCreator kDesignerCreators[] = {Ctor<&New<TPyDesigner>, kCreate>()};
constexpr TWrapCreator kCustomFormCreators[] = {
    Ctor<&New<TPyCustomForm, vcl::TComponent*>, kCreate>(),
    Ctor<&NewWithoutResource<TPyCustomForm>, kCreateNew>(),
    Ctor<&Parented<TPyCustomForm>, kCreateParented>()};
constexpr TWrapCreator kFormCreators[] = {Ctor<&New<TPyForm, vcl::TComponent*>, kCreate>(),
                                          Ctor<&NewWithoutResource<TPyForm>, kCreateNew>(),
                                          Ctor<&Parented<TPyForm>, kCreateParented>()};
constexpr TWrapCreator kDataModuleCreators[] = {
    Ctor<&New<TPyDataModule, vcl::TComponent*>, kCreate>(),
    Ctor<&NewWithoutResource<TPyDataModule>, kCreateNew>()};
constexpr TWrapCreator kScreenCreators[] = {TLinkProcessWide<&vcl::Screen>::Creator()};
constexpr TWrapCreator kApplicationCreators[] = {TLinkProcessWide<&vcl::Application>::Creator()};
} // namespace

PYHOST_DEFINE_WRAPPER_UNIT(Python_Forms, TModule_Forms, PYHOST_FORMS_MODULE, "_Forms", nullptr)

} // namespace pyhost
