/*
 * Supplies the classes behind the script module "_ExtCtrls": a wrapped subclass of each framework
 * class in the PYHOST_EXTCTRLS_MODULE table, and for each a constant array of the functions that
 * create it. The unit definition at the end ties the table to the module class and the module
 * name. A new class therefore takes four matching pieces: its declaration and table row in the
 * header, and its subclass definition and creator array here.
 */
#include "wrappers/Python_ExtCtrls.h"

namespace pyhost {

namespace Host_ExtCtrls {
// The final true marks a class with published-property information; classes that lack it, such as
// the shared image records of "_Graphics", pass false.
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyShape, vcl::TShape, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPaintBox, vcl::TPaintBox, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyImage, vcl::TImage, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyBevel, vcl::TBevel, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyTimer, vcl::TTimer, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomPanel, vcl::TCustomPanel, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPanel, vcl::TPanel, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPage, vcl::TPage, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyNotebook, vcl::TNotebook, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyHeader, vcl::THeader, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomRadioGroup, vcl::TCustomRadioGroup, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyRadioGroup, vcl::TRadioGroup, "ExtCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPySplitter, vcl::TSplitter, "ExtCtrls", true)
} // namespace Host_ExtCtrls

namespace {
using namespace Host_ExtCtrls;
using Host_Controls::Parented;

// Creation functions: each takes the owner (None: no owner); the windowed
// classes also take an opaque parent window number. The graphic controls
// and the timer have no window, so no parented form.
template <class TPy> constexpr TWrapCreator Owned() {
    // New lists the constructor's argument types after the class, so TPy is built from a single
    // owner pointer.
    return Ctor<&New<TPy, vcl::TComponent*>, kCreate>();
}
// An array's name is k, the first word of the table row, then Creators: the row X(Shape, ...) goes
// with kShapeCreators.
constexpr TWrapCreator kShapeCreators[] = {Owned<TPyShape>()};
constexpr TWrapCreator kPaintBoxCreators[] = {Owned<TPyPaintBox>()};
constexpr TWrapCreator kImageCreators[] = {Owned<TPyImage>()};
constexpr TWrapCreator kBevelCreators[] = {Owned<TPyBevel>()};
constexpr TWrapCreator kTimerCreators[] = {Owned<TPyTimer>()};
constexpr TWrapCreator kCustomPanelCreators[] = {
    Owned<TPyCustomPanel>(), Ctor<&Parented<TPyCustomPanel>, kCreateParented>()};
constexpr TWrapCreator kPanelCreators[] = {Owned<TPyPanel>(),
                                           Ctor<&Parented<TPyPanel>, kCreateParented>()};
constexpr TWrapCreator kPageCreators[] = {Owned<TPyPage>(),
                                          Ctor<&Parented<TPyPage>, kCreateParented>()};
constexpr TWrapCreator kNotebookCreators[] = {Owned<TPyNotebook>(),
                                              Ctor<&Parented<TPyNotebook>, kCreateParented>()};
constexpr TWrapCreator kHeaderCreators[] = {Owned<TPyHeader>(),
                                            Ctor<&Parented<TPyHeader>, kCreateParented>()};
constexpr TWrapCreator kCustomRadioGroupCreators[] = {
    Owned<TPyCustomRadioGroup>(), Ctor<&Parented<TPyCustomRadioGroup>, kCreateParented>()};
constexpr TWrapCreator kRadioGroupCreators[] = {Owned<TPyRadioGroup>(),
                                                Ctor<&Parented<TPyRadioGroup>, kCreateParented>()};
// The table puts the splitter under kGraphicControlWrap, so like the shape it gets the owner form
// alone.
constexpr TWrapCreator kSplitterCreators[] = {Owned<TPySplitter>()};
} // namespace

// The nullptr stands where "_StdCtrls" passes its function for registering event forwarders; this
// unit has none to register.
PYHOST_DEFINE_WRAPPER_UNIT(Python_ExtCtrls, TModule_ExtCtrls, PYHOST_EXTCTRLS_MODULE, "_ExtCtrls",
                           nullptr)

} // namespace pyhost
