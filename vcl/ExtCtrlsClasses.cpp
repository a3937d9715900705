// Class-info records and published-property tables of the extra controls.

#include "vcl/ExtCtrls.h"

#include "vcl/Menus.h"
#include "vcl/TypInfo.h"

namespace vcl {

namespace {

// Builds, at compile time, the tables through which the extra controls' properties, events and a
// few methods are reached by name. Name lists feed the enumeration rows, row macros produce the
// entries several classes share, and each property table lists the rows of one class. The class
// definitions at the end tie a class to its parent, its tables and the function that creates it.
// The tables hold accessors and fixed defaults but no control state, so renaming a member of a
// control means changing its row here as well.
constexpr const char* kAlignNames[] = {"alNone", "alTop",   "alBottom",
                                       "alLeft", "alRight", "alClient"};
constexpr const char* kDragModeNames[] = {"dmManual", "dmAutomatic"};
constexpr const char* kBorderStyleNames[] = {"bsNone", "bsSingle"};
// Center comes last, not between left and right. The panel's Alignment default of 2 counts on this
// order to mean taCenter.
constexpr const char* kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
constexpr const char* kShapeTypeNames[] = {"stRectangle",   "stSquare",  "stRoundRect",
                                           "stRoundSquare", "stEllipse", "stCircle"};
// These share the bs prefix with the border and bevel style names, so take care to attach the list
// that belongs to the row's own enumeration.
constexpr const char* kBevelShapeNames[] = {"bsBox",        "bsFrame",    "bsTopLine",
                                            "bsBottomLine", "bsLeftLine", "bsRightLine"};
constexpr const char* kBevelStyleNames[] = {"bsLowered", "bsRaised"};
// Index 0 is bvNone and index 2 is bvRaised, which is what the panel's BevelInner and BevelOuter
// defaults refer to.
constexpr const char* kPanelBevelNames[] = {"bvNone", "bvLowered", "bvRaised"};

// Rows the framework publishes again on each class (not on TControl).
#define VCL_EXT_BOOL(Cls, Name) Prop<&Cls::Name, &Cls::Set##Name>(#Name, tkEnumeration, "Boolean")
// Like the other row macros, this ends without a comma, so a table can chain a further call onto
// the row, as the timer does with VCL_EXT_BOOL(TTimer, Enabled).WithDefault(1).
#define VCL_EXT_ALIGN(Cls)                                                                         \
    Prop<&Cls::Align, &Cls::SetAlign>("Align", tkEnumeration, "TAlign").WithNames(kAlignNames)
// Expands to two rows, DragCursor and then DragMode. A call chained after the macro would reach
// only the DragMode row.
#define VCL_EXT_DRAG(Cls)                                                                          \
    Prop<&Cls::DragCursor, &Cls::SetDragCursor>("DragCursor", tkInteger, "TCursor").AsField(),     \
        Prop<&Cls::DragMode, &Cls::SetDragMode>("DragMode", tkEnumeration, "TDragMode")            \
            .WithNames(kDragModeNames)
// The StaticClass() call is evaluated inside constexpr tables, so it has to remain usable in a
// constant expression. The same holds for every WithClass row.
#define VCL_EXT_POPUP(Cls)                                                                         \
    Prop<&Cls::PopupMenu, &Cls::SetPopupMenu>("PopupMenu", tkClass, "TPopupMenu")                  \
        .WithClass(TPopupMenu::StaticClass())
#define VCL_EXT_COLOR(Cls) Prop<&Cls::Color, &Cls::SetColor>("Color", tkInteger, "TColor")
#define VCL_EXT_FONT(Cls)                                                                          \
    Prop<&Cls::Font, &Cls::SetFont>("Font", tkClass, "TFont").WithClass(TFont::StaticClass())
// Two rows again, used for the panel, notebook, header and radio group. TPage writes its TabOrder
// row by hand because it publishes no TabStop.
#define VCL_EXT_TAB(Cls)                                                                           \
    Prop<&Cls::TabOrder, &Cls::SetTabOrder>("TabOrder", tkInteger, "TTabOrder"),                   \
        Prop<&Cls::TabStop, &Cls::SetTabStop>("TabStop", tkEnumeration, "Boolean")
// The same member is given for reading and for writing, so assigning a handler this way runs no
// setter. An event whose class must react to a new handler needs its own row, as OnTimer has.
#define VCL_EXT_EVENT(Cls, Name, Type) Prop<&Cls::Name, &Cls::Name>(#Name, tkMethod, Type)
// OnStartDrag is not among these three. It has its own macro, because the tables place other
// events between it and this group.
#define VCL_EXT_DRAG_EVENTS(Cls)                                                                   \
    VCL_EXT_EVENT(Cls, OnDragDrop, "TDragDropEvent"),                                              \
        VCL_EXT_EVENT(Cls, OnDragOver, "TDragOverEvent"),                                          \
        VCL_EXT_EVENT(Cls, OnEndDrag, "TEndDragEvent")
#define VCL_EXT_MOUSE_EVENTS(Cls)                                                                  \
    VCL_EXT_EVENT(Cls, OnMouseDown, "TMouseEvent"),                                                \
        VCL_EXT_EVENT(Cls, OnMouseMove, "TMouseMoveEvent"),                                        \
        VCL_EXT_EVENT(Cls, OnMouseUp, "TMouseEvent")
// Publishes both click events together. The radio group offers only OnClick and so uses
// VCL_EXT_EVENT directly.
#define VCL_EXT_CLICK_EVENTS(Cls)                                                                  \
    VCL_EXT_EVENT(Cls, OnClick, "TNotifyEvent"), VCL_EXT_EVENT(Cls, OnDblClick, "TNotifyEvent")
#define VCL_EXT_START_DRAG(Cls) VCL_EXT_EVENT(Cls, OnStartDrag, "TStartDragEvent")

// A shape has no Color or Font row: its fill comes from Brush and its outline from Pen. Both go
// through setters, and a change inside either object reaches the shape through the handlers set in
// its constructor.
constexpr TPropInfo kShapeProps[] = {
    VCL_EXT_ALIGN(TShape),
    Prop<&TShape::Brush, &TShape::SetBrush>("Brush", tkClass, "TBrush")
        .WithClass(TBrush::StaticClass()),
    VCL_EXT_DRAG(TShape),
    VCL_EXT_BOOL(TShape, Enabled),
    VCL_EXT_BOOL(TShape, ParentShowHint),
    Prop<&TShape::Pen, &TShape::SetPen>("Pen", tkClass, "TPen").WithClass(TPen::StaticClass()),
    Prop<&TShape::Shape, &TShape::SetShape>("Shape", tkEnumeration, "TShapeType")
        .WithNames(kShapeTypeNames),
    VCL_EXT_BOOL(TShape, ShowHint),
    VCL_EXT_BOOL(TShape, Visible),
    VCL_EXT_DRAG_EVENTS(TShape),
    VCL_EXT_MOUSE_EVENTS(TShape),
    VCL_EXT_START_DRAG(TShape),
};

// Canvas is given a getter and no setter, so it can be read but not replaced, and AsPublic marks
// it apart from the published rows that follow.
constexpr TPropInfo kPaintBoxProps[] = {
    Prop<&TPaintBox::Canvas>("Canvas", tkClass, "TCanvas")
        .WithClass(TCanvas::StaticClass())
        .AsPublic(),
    VCL_EXT_ALIGN(TPaintBox),
    VCL_EXT_COLOR(TPaintBox),
    VCL_EXT_DRAG(TPaintBox),
    VCL_EXT_BOOL(TPaintBox, Enabled),
    VCL_EXT_FONT(TPaintBox),
    VCL_EXT_BOOL(TPaintBox, ParentColor),
    VCL_EXT_BOOL(TPaintBox, ParentFont),
    VCL_EXT_BOOL(TPaintBox, ParentShowHint),
    VCL_EXT_POPUP(TPaintBox),
    VCL_EXT_BOOL(TPaintBox, ShowHint),
    VCL_EXT_BOOL(TPaintBox, Visible),
    VCL_EXT_CLICK_EVENTS(TPaintBox),
    VCL_EXT_DRAG_EVENTS(TPaintBox),
    VCL_EXT_MOUSE_EVENTS(TPaintBox),
    VCL_EXT_EVENT(TPaintBox, OnPaint, "TNotifyEvent"),
    VCL_EXT_START_DRAG(TPaintBox),
};

// Reading the Canvas row can change the image: TImage::Canvas() creates a bitmap when the picture
// is empty, and throws when the picture holds another kind of graphic. Code that walks the rows
// and reads each value has to expect both. IncrementalDisplay is a Field row, so writing it runs
// no setter and causes no repaint.
constexpr TPropInfo kImageProps[] = {
    Prop<&TImage::Canvas>("Canvas", tkClass, "TCanvas")
        .WithClass(TCanvas::StaticClass())
        .AsPublic(),
    VCL_EXT_ALIGN(TImage),
    VCL_EXT_BOOL(TImage, AutoSize),
    VCL_EXT_BOOL(TImage, Center),
    VCL_EXT_DRAG(TImage),
    VCL_EXT_BOOL(TImage, Enabled),
    Field<&TImage::IncrementalDisplay>("IncrementalDisplay", tkEnumeration, "Boolean"),
    VCL_EXT_BOOL(TImage, ParentShowHint),
    VCL_EXT_POPUP(TImage),
    Prop<&TImage::Picture, &TImage::SetPicture>("Picture", tkClass, "TPicture")
        .WithClass(TPicture::StaticClass()),
    VCL_EXT_BOOL(TImage, ShowHint),
    VCL_EXT_BOOL(TImage, Stretch),
    VCL_EXT_BOOL(TImage, Transparent),
    VCL_EXT_BOOL(TImage, Visible),
    VCL_EXT_CLICK_EVENTS(TImage),
    VCL_EXT_DRAG_EVENTS(TImage),
    VCL_EXT_MOUSE_EVENTS(TImage),
    VCL_EXT_EVENT(TImage, OnProgress, "TProgressEvent"),
    VCL_EXT_START_DRAG(TImage),
};

// A bevel publishes only its look, placement and hint settings. It has no event rows, nor an
// Enabled row.
constexpr TPropInfo kBevelProps[] = {
    VCL_EXT_ALIGN(TBevel),
    VCL_EXT_BOOL(TBevel, ParentShowHint),
    Prop<&TBevel::Shape, &TBevel::SetShape>("Shape", tkEnumeration, "TBevelShape")
        .WithNames(kBevelShapeNames),
    VCL_EXT_BOOL(TBevel, ShowHint),
    Prop<&TBevel::Style, &TBevel::SetStyle>("Style", tkEnumeration, "TBevelStyle")
        .WithNames(kBevelStyleNames),
    VCL_EXT_BOOL(TBevel, Visible),
};

// WithDefault only records a number in the table and cannot set anything on a timer, so the
// constructor has to start with the same values: enabled, with an interval of 1000. OnTimer names
// a separate setter, so assigning a handler runs SetOnTimer.
constexpr TPropInfo kTimerProps[] = {
    VCL_EXT_BOOL(TTimer, Enabled).WithDefault(1),
    Prop<&TTimer::Interval, &TTimer::SetInterval>("Interval", tkInteger, "Cardinal")
        .WithDefault(1000),
    Prop<&TTimer::OnTimer, &TTimer::SetOnTimer>("OnTimer", tkMethod, "TNotifyEvent"),
};

// The enumeration defaults are positions in the name lists: Alignment 2 is taCenter, BevelInner 0
// is bvNone, BevelOuter 2 is bvRaised and BorderStyle 0 is bsNone. Reordering a list would
// silently change what these numbers mean. FullRepaint and Locked are plain fields, so writing
// them triggers no repaint by itself.
constexpr TPropInfo kPanelProps[] = {
    VCL_EXT_ALIGN(TPanel),
    Prop<&TPanel::Alignment, &TPanel::SetAlignment>("Alignment", tkEnumeration, "TAlignment")
        .WithNames(kAlignmentNames)
        .WithDefault(2),
    Prop<&TPanel::BevelInner, &TPanel::SetBevelInner>("BevelInner", tkEnumeration, "TPanelBevel")
        .WithNames(kPanelBevelNames)
        .WithDefault(0),
    Prop<&TPanel::BevelOuter, &TPanel::SetBevelOuter>("BevelOuter", tkEnumeration, "TPanelBevel")
        .WithNames(kPanelBevelNames)
        .WithDefault(2),
    Prop<&TPanel::BevelWidth, &TPanel::SetBevelWidth>("BevelWidth", tkInteger, "TBevelWidth")
        .WithDefault(1),
    Prop<&TPanel::BorderWidth, &TPanel::SetBorderWidth>("BorderWidth", tkInteger, "TBorderWidth")
        .WithDefault(0),
    Prop<&TPanel::BorderStyle, &TPanel::SetBorderStyle>("BorderStyle", tkEnumeration,
                                                        "TBorderStyle")
        .WithNames(kBorderStyleNames)
        .WithDefault(0),
    VCL_EXT_DRAG(TPanel),
    VCL_EXT_BOOL(TPanel, Enabled),
    Field<&TPanel::FullRepaint>("FullRepaint", tkEnumeration, "Boolean").WithDefault(1),
    Prop<&TPanel::Caption, &TPanel::SetCaption>("Caption", tkLString, "TCaption"),
    VCL_EXT_COLOR(TPanel),
    VCL_EXT_BOOL(TPanel, Ctl3D),
    VCL_EXT_FONT(TPanel),
    Field<&TPanel::Locked>("Locked", tkEnumeration, "Boolean").WithDefault(0),
    VCL_EXT_BOOL(TPanel, ParentColor),
    VCL_EXT_BOOL(TPanel, ParentCtl3D),
    VCL_EXT_BOOL(TPanel, ParentFont),
    VCL_EXT_BOOL(TPanel, ParentShowHint),
    VCL_EXT_POPUP(TPanel),
    VCL_EXT_BOOL(TPanel, ShowHint),
    VCL_EXT_TAB(TPanel),
    VCL_EXT_BOOL(TPanel, Visible),
    VCL_EXT_CLICK_EVENTS(TPanel),
    VCL_EXT_DRAG_EVENTS(TPanel),
    VCL_EXT_EVENT(TPanel, OnEnter, "TNotifyEvent"),
    VCL_EXT_EVENT(TPanel, OnExit, "TNotifyEvent"),
    VCL_EXT_MOUSE_EVENTS(TPanel),
    VCL_EXT_EVENT(TPanel, OnResize, "TNotifyEvent"),
    VCL_EXT_START_DRAG(TPanel),
};

// A page publishes its size, caption, tab order and visibility, but no events and no Align.
constexpr TPropInfo kPageProps[] = {
    Prop<&TPage::Caption, &TPage::SetCaption>("Caption", tkLString, "TCaption"),
    Prop<&TPage::Height, &TPage::SetHeight>("Height", tkInteger, "Integer"),
    Prop<&TPage::TabOrder, &TPage::SetTabOrder>("TabOrder", tkInteger, "TTabOrder"),
    VCL_EXT_BOOL(TPage, Visible),
    Prop<&TPage::Width, &TPage::SetWidth>("Width", tkInteger, "Integer"),
};

// The current page can be set through two rows, ActivePage as a string and PageIndex as a number.
// Only PageIndex carries a default, 0.
constexpr TPropInfo kNotebookProps[] = {
    Prop<&TNotebook::ActivePage, &TNotebook::SetActivePage>("ActivePage", tkLString, "string"),
    VCL_EXT_ALIGN(TNotebook),
    VCL_EXT_COLOR(TNotebook),
    VCL_EXT_BOOL(TNotebook, Ctl3D),
    VCL_EXT_DRAG(TNotebook),
    VCL_EXT_FONT(TNotebook),
    VCL_EXT_BOOL(TNotebook, Enabled),
    Prop<&TNotebook::PageIndex, &TNotebook::SetPageIndex>("PageIndex", tkInteger, "Integer")
        .WithDefault(0),
    Prop<&TNotebook::Pages, &TNotebook::SetPages>("Pages", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass()),
    VCL_EXT_BOOL(TNotebook, ParentColor),
    VCL_EXT_BOOL(TNotebook, ParentCtl3D),
    VCL_EXT_BOOL(TNotebook, ParentFont),
    VCL_EXT_BOOL(TNotebook, ParentShowHint),
    VCL_EXT_POPUP(TNotebook),
    VCL_EXT_BOOL(TNotebook, ShowHint),
    VCL_EXT_TAB(TNotebook),
    VCL_EXT_BOOL(TNotebook, Visible),
    VCL_EXT_CLICK_EVENTS(TNotebook),
    VCL_EXT_DRAG_EVENTS(TNotebook),
    VCL_EXT_EVENT(TNotebook, OnEnter, "TNotifyEvent"),
    VCL_EXT_EVENT(TNotebook, OnExit, "TNotifyEvent"),
    VCL_EXT_MOUSE_EVENTS(TNotebook),
    VCL_EXT_EVENT(TNotebook, OnPageChanged, "TNotifyEvent"),
    VCL_EXT_START_DRAG(TNotebook),
};

// BorderStyle defaults to 1 here, which is bsSingle, whereas the panel's row defaults to 0,
// bsNone. AllowResize is a plain field with no setter. OnSizing and OnSized share one handler
// type, so a single handler can serve both.
constexpr TPropInfo kHeaderProps[] = {
    VCL_EXT_ALIGN(THeader),
    Field<&THeader::AllowResize>("AllowResize", tkEnumeration, "Boolean").WithDefault(1),
    Prop<&THeader::BorderStyle, &THeader::SetBorderStyle>("BorderStyle", tkEnumeration,
                                                          "TBorderStyle")
        .WithNames(kBorderStyleNames)
        .WithDefault(1),
    VCL_EXT_BOOL(THeader, Enabled),
    VCL_EXT_FONT(THeader),
    VCL_EXT_BOOL(THeader, ParentFont),
    VCL_EXT_BOOL(THeader, ParentShowHint),
    VCL_EXT_POPUP(THeader),
    Prop<&THeader::Sections, &THeader::SetSections>("Sections", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass()),
    VCL_EXT_BOOL(THeader, ShowHint),
    VCL_EXT_TAB(THeader),
    VCL_EXT_BOOL(THeader, Visible),
    VCL_EXT_EVENT(THeader, OnSizing, "TSectionEvent"),
    VCL_EXT_EVENT(THeader, OnSized, "TSectionEvent"),
};

// ItemIndex defaults to -1, the VCL's value for no selected item, since 0 already means the first
// button. The group publishes no mouse events.
constexpr TPropInfo kRadioGroupProps[] = {
    VCL_EXT_ALIGN(TRadioGroup),
    Prop<&TRadioGroup::Caption, &TRadioGroup::SetCaption>("Caption", tkLString, "TCaption"),
    VCL_EXT_COLOR(TRadioGroup),
    Prop<&TRadioGroup::Columns, &TRadioGroup::SetColumns>("Columns", tkInteger, "Integer")
        .WithDefault(1),
    VCL_EXT_BOOL(TRadioGroup, Ctl3D),
    VCL_EXT_DRAG(TRadioGroup),
    VCL_EXT_BOOL(TRadioGroup, Enabled),
    VCL_EXT_FONT(TRadioGroup),
    Prop<&TRadioGroup::ItemIndex, &TRadioGroup::SetItemIndex>("ItemIndex", tkInteger, "Integer")
        .WithDefault(-1),
    Prop<&TRadioGroup::Items, &TRadioGroup::SetItems>("Items", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass()),
    VCL_EXT_BOOL(TRadioGroup, ParentColor),
    VCL_EXT_BOOL(TRadioGroup, ParentCtl3D),
    VCL_EXT_BOOL(TRadioGroup, ParentFont),
    VCL_EXT_BOOL(TRadioGroup, ParentShowHint),
    VCL_EXT_POPUP(TRadioGroup),
    VCL_EXT_BOOL(TRadioGroup, ShowHint),
    VCL_EXT_TAB(TRadioGroup),
    VCL_EXT_BOOL(TRadioGroup, Visible),
    VCL_EXT_EVENT(TRadioGroup, OnClick, "TNotifyEvent"),
    VCL_EXT_DRAG_EVENTS(TRadioGroup),
    VCL_EXT_EVENT(TRadioGroup, OnEnter, "TNotifyEvent"),
    VCL_EXT_EVENT(TRadioGroup, OnExit, "TNotifyEvent"),
    VCL_EXT_START_DRAG(TRadioGroup),
};

// MinSize is a plain field that the splitter reads when the mouse button goes down, so a value
// written during a drag counts only from the next press.
constexpr TPropInfo kSplitterProps[] = {
    VCL_EXT_ALIGN(TSplitter),
    VCL_EXT_BOOL(TSplitter, Beveled).WithDefault(0),
    VCL_EXT_COLOR(TSplitter),
    Field<&TSplitter::MinSize>("MinSize", tkInteger, "NaturalNumber").WithDefault(30),
    VCL_EXT_BOOL(TSplitter, ParentColor),
    VCL_EXT_EVENT(TSplitter, OnMoved, "TNotifyEvent"),
};

// A script sees a group's buttons as the radio buttons they are.
TRadioButton* RadioGroupButton(TCustomRadioGroup* group, int index) {
    // Does no checking of its own: the group must not be null, and what happens to an index out of
    // range is up to Button().
    return group->Button(index);
}

// Buttons is bound to the free function above instead of a member, with the group as its first
// parameter, so that the declared result is TRadioButton. The header's methods below are bound to
// members directly.
constexpr TMethodInfo kCustomRadioGroupMethods[] = {
    Method<&RadioGroupButton>("Buttons"),
};

// Section widths are offered as a pair of methods, while the section texts are reached through the
// Sections property.
constexpr TMethodInfo kHeaderMethods[] = {
    Method<&THeader::SectionWidth>("SectionWidth"),
    Method<&THeader::SetSectionWidth>("SetSectionWidth"),
};

// Radio-group buttons are made only by their group.
TObject* CreateGroupButton(TComponent* owner) {
    // The cast gives null for a null owner as well as for one of another class, so both end in the
    // exception. A TRadioGroup passes, because it derives from TCustomRadioGroup.
    auto* group = dynamic_cast<TCustomRadioGroup*>(owner);
    if (!group) throw EInvalidOperation("A group button needs a radio group as its owner");
    // The constructor takes a radio group and not just any component, which is why this class has
    // its own creator in place of ComponentCreator.
    return new TGroupButton(group);
}

} // namespace

// The parent named here should match the C++ base class, and the table should be the one built
// from the same class's members. TCustomPanel, TGroupButton and TCustomRadioGroup pass an empty
// table: the panel and radio group rows belong to TPanel and TRadioGroup, which derive from them.
// Classes that also offer methods use the _METHODS form, which takes the method table as its last
// argument.
VCL_DEFINE_CLASS(TShape, TGraphicControl, "ExtCtrls", kShapeProps, true, ComponentCreator<TShape>)
VCL_DEFINE_CLASS(TPaintBox, TGraphicControl, "ExtCtrls", kPaintBoxProps, true,
                 ComponentCreator<TPaintBox>)
VCL_DEFINE_CLASS(TImage, TGraphicControl, "ExtCtrls", kImageProps, true, ComponentCreator<TImage>)
VCL_DEFINE_CLASS(TBevel, TGraphicControl, "ExtCtrls", kBevelProps, true, ComponentCreator<TBevel>)
VCL_DEFINE_CLASS(TTimer, TComponent, "ExtCtrls", kTimerProps, true, ComponentCreator<TTimer>)
VCL_DEFINE_CLASS(TCustomPanel, TCustomControl, "ExtCtrls", {}, true, ComponentCreator<TCustomPanel>)
VCL_DEFINE_CLASS(TPanel, TCustomPanel, "ExtCtrls", kPanelProps, true, ComponentCreator<TPanel>)
VCL_DEFINE_CLASS(TPage, TCustomControl, "ExtCtrls", kPageProps, true, ComponentCreator<TPage>)
VCL_DEFINE_CLASS(TNotebook, TCustomControl, "ExtCtrls", kNotebookProps, true,
                 ComponentCreator<TNotebook>)
VCL_DEFINE_CLASS_METHODS(THeader, TCustomControl, "ExtCtrls", kHeaderProps, true,
                         ComponentCreator<THeader>, kHeaderMethods)
VCL_DEFINE_CLASS(TGroupButton, TRadioButton, "ExtCtrls", {}, true, CreateGroupButton)
VCL_DEFINE_CLASS_METHODS(TCustomRadioGroup, TCustomGroupBox, "ExtCtrls", {}, true,
                         ComponentCreator<TCustomRadioGroup>, kCustomRadioGroupMethods)
VCL_DEFINE_CLASS(TRadioGroup, TCustomRadioGroup, "ExtCtrls", kRadioGroupProps, true,
                 ComponentCreator<TRadioGroup>)
VCL_DEFINE_CLASS(TSplitter, TGraphicControl, "ExtCtrls", kSplitterProps, true,
                 ComponentCreator<TSplitter>)

} // namespace vcl
