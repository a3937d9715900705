#pragma once
// The framework's event types beyond `TNotifyEvent`, and the small value
// types their handlers take (units "Classes", "Controls", "Forms",
// "StdCtrls", "ComCtrls", "Graphics").
//
// Every event type is a distinct C++ type, even where two of them share a
// signature (`TCloseQueryEvent` and `TIdleEvent`, `TDragDropEvent` and
// `TEndDragEvent`), so that code which only knows an event's C++ type (an
// event property's accessor, say) also knows which event type it is.
//
// Classes that later units define (controls, drag objects, the reader) are
// only declared here: the signatures need no more.

#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Messages.h"
#include "vcl/Types.h"

#include <cstdint>
#include <string>

namespace vcl {

class Exception;
class TControl;
class TWinControl;
class TDragObject;
class TReader;
struct TClassInfo;

/// A class reference to a persistent class (the framework's `TPersistentClass`).
using TPersistentClass = const TClassInfo*;

// ---- Value types ------------------------------------------------------------------------

/// The mouse button of a mouse event.
enum class TMouseButton : std::uint8_t {
    mbLeft,   ///< the left (primary) button
    mbRight,  ///< the right button
    mbMiddle, ///< the middle button
};

/// Members of the state of the modifier keys and mouse buttons.
enum class TShiftStateFlag : std::uint8_t {
    ssShift,  ///< a Shift key is down
    ssAlt,    ///< an Alt key is down
    ssCtrl,   ///< a Control key is down
    ssLeft,   ///< the left mouse button is down
    ssRight,  ///< the right mouse button is down
    ssMiddle, ///< the middle mouse button is down
    ssDouble, ///< the click is a double click
};
/// The members by their framework names (`ssShift`, `ssCtrl` …).
using enum TShiftStateFlag;
/// The modifier keys and mouse buttons held during an input event.
using TShiftState = TSet<TShiftStateFlag>;

/// Where a dragged object is relative to a control it moves over.
enum class TDragState : std::uint8_t {
    dsDragEnter, ///< it just entered the control
    dsDragLeave, ///< it just left the control
    dsDragMove,  ///< it moves inside the control
};

/// What closing a form does; a handler of `OnClose` may change it.
enum class TCloseAction : std::uint8_t {
    caNone,     ///< the form is not closed
    caHide,     ///< the form is hidden
    caFree,     ///< the form is freed
    caMinimize, ///< the form is minimised
};

/// The kind of scroll-bar action that raised a scroll event.
enum class TScrollCode : std::uint8_t {
    scLineUp,    ///< one line up or left
    scLineDown,  ///< one line down or right
    scPageUp,    ///< one page up or left
    scPageDown,  ///< one page down or right
    scPosition,  ///< the thumb was released at a position
    scTrack,     ///< the thumb is being dragged
    scTop,       ///< to the very top or left
    scBottom,    ///< to the very bottom or right
    scEndScroll, ///< the scrolling ended
};

/// Members of the state of an item an owner-drawn control draws.
enum class TOwnerDrawStateFlag : std::uint8_t {
    odSelected, ///< the item is selected
    odGrayed,   ///< the item is grayed
    odDisabled, ///< the item is disabled
    odChecked,  ///< the item is checked
    odFocused,  ///< the item has the focus
};
/// The state of an item an owner-drawn control draws.
using TOwnerDrawState = TSet<TOwnerDrawStateFlag>;

/// The stage of a long operation that reports its progress.
enum class TProgressStage : std::uint8_t {
    psStarting, ///< the operation starts
    psRunning,  ///< the operation runs
    psEnding,   ///< the operation ends
};
/// The stages by their framework names (`psStarting` …).
using enum TProgressStage;

/// A message as the application's message loop takes it from its queue.
struct TMsg {
    std::uintptr_t Hwnd = 0;   ///< the window it is for (an opaque handle)
    std::uint32_t Message = 0; ///< the message number
    std::intptr_t WParam = 0;  ///< the first parameter
    std::intptr_t LParam = 0;  ///< the second parameter
    std::uint32_t Time = 0;    ///< when it was posted
    TPoint Pt;                 ///< the cursor position when it was posted
};

/// What the application is about to show as a hint; a handler of
/// `OnShowHint` may change it.
struct THintInfo {
    TControl* HintControl = nullptr; ///< the control the hint is for
    TPoint HintPos;                  ///< where the hint window appears (screen)
    std::int32_t HintMaxWidth = 0;   ///< the widest the hint window may be
    std::uint32_t HintColor = 0;     ///< the hint window's colour
    TRect CursorRect;                ///< where the cursor may move without hiding the hint
    TPoint CursorPos;                ///< the cursor position (client)
};

// ---- Event types ------------------------------------------------------------------------

/// Declares the event type `Name`: a `TEvent` of the signature `...`, as a
/// type of its own.
#define VCL_EVENT_TYPE(Name, ...)                                                                  \
    struct Name : ::vcl::TEvent<__VA_ARGS__> {                                                     \
        using TEvent::TEvent;                                                                      \
    }

/// A mouse button went down or up at (X, Y).
VCL_EVENT_TYPE(TMouseEvent, void(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                 std::int32_t X, std::int32_t Y));
/// The mouse moved to (X, Y).
VCL_EVENT_TYPE(TMouseMoveEvent,
               void(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y));
/// A key went down or up; the handler may change the key code (0 swallows it).
VCL_EVENT_TYPE(TKeyEvent, void(TObject* Sender, std::uint16_t& Key, TShiftState Shift));
/// A character was typed; the handler may change it.
VCL_EVENT_TYPE(TKeyPressEvent, void(TObject* Sender, char& Key));
/// `Source` was dropped on the control at (X, Y).
VCL_EVENT_TYPE(TDragDropEvent,
               void(TObject* Sender, TObject* Source, std::int32_t X, std::int32_t Y));
/// `Source` is dragged over the control; the handler tells whether it would accept it.
VCL_EVENT_TYPE(TDragOverEvent, void(TObject* Sender, TObject* Source, std::int32_t X,
                                    std::int32_t Y, TDragState State, bool& Accept));
/// A drag ended over `Target` (nil when not dropped) at (X, Y).
VCL_EVENT_TYPE(TEndDragEvent,
               void(TObject* Sender, TObject* Target, std::int32_t X, std::int32_t Y));
/// A drag starts; the handler may supply the drag object.
VCL_EVENT_TYPE(TStartDragEvent, void(TObject* Sender, TDragObject*& DragObject));
/// A form closes; the handler may change what closing does.
VCL_EVENT_TYPE(TCloseEvent, void(TObject* Sender, TCloseAction& Action));
/// A form is asked whether it may close; the handler may refuse.
VCL_EVENT_TYPE(TCloseQueryEvent, void(TObject* Sender, bool& CanClose));
/// Help was asked for; the result tells whether the handler dealt with it.
VCL_EVENT_TYPE(THelpEvent, bool(std::uint16_t Command, std::intptr_t Data, bool& CallHelp));
/// An owner-drawn control draws item `Index` into `Rect`.
VCL_EVENT_TYPE(TDrawItemEvent,
               void(TWinControl* Control, std::int32_t Index, TRect Rect, TOwnerDrawState State));
/// An owner-drawn control asks for the height of item `Index`.
VCL_EVENT_TYPE(TMeasureItemEvent,
               void(TWinControl* Control, std::int32_t Index, std::int32_t& Height));
/// A scroll bar scrolled; the handler may change the position.
VCL_EVENT_TYPE(TScrollEvent,
               void(TObject* Sender, TScrollCode ScrollCode, std::int32_t& ScrollPos));
/// A header section was clicked or resized.
VCL_EVENT_TYPE(TSectionEvent, void(TObject* Sender, std::int32_t ASection, std::int32_t AWidth));
/// A long operation (loading an image, say) reports its progress.
VCL_EVENT_TYPE(TProgressEvent, void(TObject* Sender, TProgressStage Stage, std::uint8_t PercentDone,
                                    bool RedrawNow, const TRect& R, const std::string& Msg));
/// An exception reached the application's handler.
VCL_EVENT_TYPE(TExceptionEvent, void(TObject* Sender, Exception* E));
/// The application is idle; the handler tells whether it is done.
VCL_EVENT_TYPE(TIdleEvent, void(TObject* Sender, bool& Done));
/// The application took a message from its queue; the handler may handle it.
VCL_EVENT_TYPE(TMessageEvent, void(TMsg& Msg, bool& Handled));
/// The application is about to show a hint; the handler may change or refuse it.
VCL_EVENT_TYPE(TShowHintEvent, void(std::string& HintStr, bool& CanShow, THintInfo& HintInfo));
/// A control's window procedure.
VCL_EVENT_TYPE(TWndMethod, void(TMessage& Message));
/// A reader met an error; the handler may declare it handled.
VCL_EVENT_TYPE(TReaderError, void(TReader* Reader, const std::string& Message, bool& Handled));
/// A reader looks for the method named `MethodName`; the handler may supply it.
VCL_EVENT_TYPE(TFindMethodEvent,
               void(TReader* Reader, const std::string& MethodName, void*& Address, bool& Error));
/// A reader names `Component`; the handler may change the name.
VCL_EVENT_TYPE(TSetNameEvent, void(TReader* Reader, TComponent* Component, std::string& Name));
/// A reader resolves a reference by name; the handler may change the name.
VCL_EVENT_TYPE(TReferenceNameEvent, void(TReader* Reader, std::string& Name));
/// A reader cannot find an ancestor component; the handler may supply it.
VCL_EVENT_TYPE(TAncestorNotFoundEvent,
               void(TReader* Reader, const std::string& ComponentName,
                    TPersistentClass ComponentClass, TComponent*& Component));

} // namespace vcl
