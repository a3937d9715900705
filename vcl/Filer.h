#pragma once
// Writing components to streams and reading them back (unit "Classes"):
// the class registry, the filer base and its reader and writer.
//
// The streamed form is the framework's text form of components, UTF-8:
//
//     object Form1: TForm1          (or `inherited Name: TClass`, see TReader)
//       Caption = 'Hello'#13#10'world'
//       Width = 320
//       Ratio = 1.5
//       Visible = True              (enumerations and Boolean by value name)
//       Anchors = [akLeft, akTop]   (sets by member names)
//       OnClick = Form1Click        (events by method name)
//       Next = Button1              (object references by name, `Owner.Name` further down)
//       Font.Height = 12            (owned sub-objects by their own properties)
//       Lines.Strings = ('one' 'two')
//       Items = <item Caption = 'x' end item end>
//       object Button1: TButton     (owned components, nested by ownership)
//       end
//     end
//
// A component's published properties are written in declaration order
// (ancestors' first); a property holding its stored default, an empty
// string, a zero float, nil, an unassigned event or an empty list or
// collection is left out, and so is Name, which the header carries, and any
// read-only property that is not a sub-object (it could not be read back). An
// object reference is a name relative to the root (`Button1`, `Panel1.Edit1`)
// and is resolved once the whole tree has been read, so it may point
// forward. A component without a name cannot be referred to: such a
// reference is left out.

#include "vcl/Component.h"
#include "vcl/EventTypes.h"
#include "vcl/ObjectRef.h"
#include "vcl/Streams.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// --- class registry ------------------------------------------------------------

/// Makes `cls` known by name to the reader. Registering it again does
/// nothing; another class of the same name raises EFilerError "A class
/// named %s already exists". Thread-safe.
void RegisterClass(TClass cls);
/// Registers each class of `classes`.
void RegisterClasses(std::initializer_list<TClass> classes);
/// Forgets `cls`; unknown classes are ignored.
void UnRegisterClass(TClass cls);
/// The registered class named `name` (ASCII case ignored); null when none.
TClass GetClass(const std::string& name);
/// The registered class named `name`; EClassNotFound "Class %s not found".
TClass FindClass(const std::string& name);

// --- filer ---------------------------------------------------------------------

/// What reader and writer share: the stream, the buffer size, the root of
/// the tree being streamed and its ancestor. The stream, root and ancestor
/// are references the filer does not own: each reads as null once its
/// object has been freed, and an operation that needs a freed stream raises
/// EFilerError "Stream has been freed".
class TFiler : public TObject {
    VCL_DECLARE_CLASS(TFiler)
public:
    /// A filer on `stream` with a buffer of `bufSize` bytes. A null stream
    /// raises EArgumentException "Stream must not be nil", a size below 1
    /// EArgumentException "Buffer size must be greater than 0"; both are
    /// checked before anything is constructed.
    TFiler(TStream* stream, int bufSize);
    /// Nothing to free.
    ~TFiler() override;

    /// The stream (null once freed).
    TStream* Stream() const noexcept { return stream_.Get(); }
    /// The buffer size.
    int BufSize() const noexcept { return bufSize_; }
    /// The root component of the tree being streamed (null once freed).
    TComponent* Root() const noexcept { return root_.Get(); }
    /// Sets `Root`.
    void SetRoot(TComponent* value) { root_.Set(value); }
    /// The object whose values are the defaults of the one streamed (null once freed).
    TPersistent* Ancestor() const noexcept { return ancestor_.Get(); }
    /// Sets `Ancestor`.
    void SetAncestor(TPersistent* value) { ancestor_.Set(value); }
    /// When true, owned components are neither written nor read.
    bool IgnoreChildren() const noexcept { return ignoreChildren_; }
    /// Sets `IgnoreChildren`.
    void SetIgnoreChildren(bool value) noexcept { ignoreChildren_ = value; }

    /// Hands buffered bytes to the stream (nothing to do for a plain filer).
    virtual void FlushBuffer() {}

protected:
    /// The stream, or EFilerError when it has been freed.
    TStream& LiveStream() const;

private:
    TObjectRef<TStream> stream_;
    int bufSize_;
    TObjectRef<TComponent> root_;
    TObjectRef<TPersistent> ancestor_;
    bool ignoreChildren_ = false;
};

class TReader;
class TWriter;

// The reader's events (TReaderError, TFindMethodEvent, TSetNameEvent,
// TReferenceNameEvent, TAncestorNotFoundEvent) are declared with the other
// event types in vcl/EventTypes.h. What their handlers may do here:
// - TReaderError: `Handled` set to true skips what failed and reading goes on.
// - TFindMethodEvent: set `Address` to the handler's code half (of an event
//   bound to the root, whose data half the property receives) and `Error` to
//   false; `Error` left true reports the name as not found, false without an
//   address leaves the event unassigned.
// - TSetNameEvent / TReferenceNameEvent: the handler may change `Name`.
// - TAncestorNotFoundEvent: the ancestor of an inherited component was not
//   found: set `Component`.
/// The writer needs the name of an event's handler: set `MethodName` (left
/// empty, the event is not written).
using TFindMethodNameEvent = TEvent<void(TWriter* Writer, TMethod Method, std::string& MethodName)>;

/// Reads a component tree in the text form (see the top of this header).
///
/// `object Name: TClass` makes a new component of the registered class
/// (see `RegisterClass`), owned by the enclosing one; `inherited Name:
/// TClass` reads into the existing component of that name (the root itself
/// at the top), and when there is none asks `OnAncestorNotFound`. Each
/// component read is marked loading and reading, named through `OnSetName`,
/// and once the whole tree is read and its references resolved, has
/// `Loaded` called, in reading order.
///
/// Whatever fails for one property, one component or one reference (an
/// unknown property or class, a value of the wrong kind, a name taken, a
/// method or a referenced component not found) goes to `Error`, that is to
/// `OnError`: handled, the property, the component with its children or the
/// reference is skipped; not handled, the exception goes on to the caller.
/// A text that breaks the form itself raises EParserError. After a failure
/// no component is left marked loading; a root the reader made is freed.
class TReader : public TFiler {
    VCL_DECLARE_CLASS(TReader)
public:
    /// A reader on `stream` (see `TFiler`).
    TReader(TStream* stream, int bufSize);
    /// Nothing to free.
    ~TReader() override;

    /// Reads the component at the stream's position into `root`, or into a
    /// new component of the class the text names (owned by `Owner`) when
    /// `root` is null, and leaves the stream just after it. Returns the root.
    TComponent* ReadRootComponent(TComponent* root);

    /// The owner of the components being read (null once freed).
    TComponent* Owner() const noexcept { return owner_.Get(); }
    /// Sets `Owner`.
    void SetOwner(TComponent* value) { owner_.Set(value); }
    /// The component whose children are being read (null once freed).
    TComponent* Parent() const noexcept { return parent_.Get(); }
    /// Sets `Parent`.
    void SetParent(TComponent* value) { parent_.Set(value); }
    /// The stream's position.
    std::int64_t Position() const { return LiveStream().Position(); }
    /// Moves the stream.
    void SetPosition(std::int64_t value) { LiveStream().SetPosition(value); }

    /// Reports a failure: true when `OnError` handled it.
    virtual bool Error(const std::string& message);

    /// Failures (see the class).
    const TReaderError& OnError() const noexcept { return onError_; }
    /// Sets `OnError`.
    void SetOnError(TReaderError value) noexcept { onError_ = value; }
    /// Event names.
    const TFindMethodEvent& OnFindMethod() const noexcept { return onFindMethod_; }
    /// Sets `OnFindMethod`.
    void SetOnFindMethod(TFindMethodEvent value) noexcept { onFindMethod_ = value; }
    /// Component names.
    const TSetNameEvent& OnSetName() const noexcept { return onSetName_; }
    /// Sets `OnSetName`.
    void SetOnSetName(TSetNameEvent value) noexcept { onSetName_ = value; }
    /// Object reference names.
    const TReferenceNameEvent& OnReferenceName() const noexcept { return onReferenceName_; }
    /// Sets `OnReferenceName`.
    void SetOnReferenceName(TReferenceNameEvent value) noexcept { onReferenceName_ = value; }
    /// Missing inherited components.
    const TAncestorNotFoundEvent& OnAncestorNotFound() const noexcept {
        return onAncestorNotFound_;
    }
    /// Sets `OnAncestorNotFound`.
    void SetOnAncestorNotFound(TAncestorNotFoundEvent value) noexcept {
        onAncestorNotFound_ = value;
    }

private:
    struct TState;
    static void BeginReading(TComponent* c);
    static void EndReading(TComponent* c);
    static void CancelReading(TComponent* c);
    static void CallLoaded(TComponent* c);
    TObjectRef<TComponent> owner_;
    TObjectRef<TComponent> parent_;
    TReaderError onError_;
    TFindMethodEvent onFindMethod_;
    TSetNameEvent onSetName_;
    TReferenceNameEvent onReferenceName_;
    TAncestorNotFoundEvent onAncestorNotFound_;
};

/// Writes a component tree in the text form (see the top of this header),
/// through a buffer of `BufSize` bytes that is handed to the stream when
/// full and at the end of each root written.
class TWriter : public TFiler {
    VCL_DECLARE_CLASS(TWriter)
public:
    /// A writer on `stream` (see `TFiler`).
    TWriter(TStream* stream, int bufSize);
    /// Hands what is still buffered to the stream (when it still exists).
    ~TWriter() override;

    /// Writes `root` with its owned components and published properties.
    void WriteRootComponent(TComponent* root) { WriteDescendent(root, nullptr); }
    /// Writes `root` as a descendant of `ancestor`: properties equal to the
    /// ancestor's are left out, and owned components the ancestor has by
    /// name are written as `inherited`. A null `root` raises EArgumentException.
    void WriteDescendent(TComponent* root, TComponent* ancestor);

    /// The ancestor of the root (null once freed).
    TComponent* RootAncestor() const noexcept { return rootAncestor_.Get(); }
    /// Sets `RootAncestor`.
    void SetRootAncestor(TComponent* value) { rootAncestor_.Set(value); }
    /// The position in the stream, buffered bytes included.
    std::int64_t Position() const;
    /// Hands the buffer to the stream, then moves it.
    void SetPosition(std::int64_t value);
    /// Hands the buffer to the stream.
    void FlushBuffer() override;
    /// Buffers `count` bytes.
    void Write(const void* buffer, std::int64_t count);

    /// Names of event handlers.
    const TFindMethodNameEvent& OnFindMethodName() const noexcept { return onFindMethodName_; }
    /// Sets `OnFindMethodName`.
    void SetOnFindMethodName(TFindMethodNameEvent value) noexcept { onFindMethodName_ = value; }

private:
    struct TState;
    static void BeginWriting(TComponent* c);
    static void EndWriting(TComponent* c);
    TObjectRef<TComponent> rootAncestor_;
    std::string buffer_;
    TFindMethodNameEvent onFindMethodName_;
};

} // namespace vcl
