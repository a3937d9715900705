/*
 * Reads and writes trees of components as text, and keeps the registry that turns class names into
 * classes. Reading has two stages: the parser builds a tree of nodes from the whole text, then
 * TReader::TState creates or finds the components, sets their properties and notes references by
 * name. Those references are resolved after the whole tree has been read, and then the components
 * are told that they are loaded. Writing walks the owned components and their property tables and
 * emits the values that differ from an ancestor or a default. Handlers may free objects while
 * reading, so object guards are checked between steps.
 */
#include "vcl/Filer.h"

#include "vcl/Collection.h"
#include "vcl/Parser.h"
#include "vcl/StringList.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace vcl {

namespace {
constexpr TPropInfo kFilerProps[] = {
    Prop<&TFiler::Root, &TFiler::SetRoot>("Root", tkClass, "TComponent").AsPublic(),
    Prop<&TFiler::Ancestor, &TFiler::SetAncestor>("Ancestor", tkClass, "TPersistent").AsPublic(),
    Prop<&TFiler::IgnoreChildren, &TFiler::SetIgnoreChildren>("IgnoreChildren", tkEnumeration,
                                                              "Boolean")
        .AsPublic(),
};
constexpr TPropInfo kReaderProps[] = {
    Prop<&TReader::Owner, &TReader::SetOwner>("Owner", tkClass, "TComponent").AsPublic(),
    Prop<&TReader::Parent, &TReader::SetParent>("Parent", tkClass, "TComponent").AsPublic(),
    Prop<&TReader::Position, &TReader::SetPosition>("Position", tkInt64, "Int64").AsPublic(),
    Prop<&TReader::OnError, &TReader::SetOnError>("OnError", tkMethod, "TReaderError").AsPublic(),
    Prop<&TReader::OnFindMethod, &TReader::SetOnFindMethod>("OnFindMethod", tkMethod,
                                                            "TFindMethodEvent")
        .AsPublic(),
    Prop<&TReader::OnSetName, &TReader::SetOnSetName>("OnSetName", tkMethod, "TSetNameEvent")
        .AsPublic(),
    Prop<&TReader::OnReferenceName, &TReader::SetOnReferenceName>("OnReferenceName", tkMethod,
                                                                  "TReferenceNameEvent")
        .AsPublic(),
    Prop<&TReader::OnAncestorNotFound, &TReader::SetOnAncestorNotFound>(
        "OnAncestorNotFound", tkMethod, "TAncestorNotFoundEvent")
        .AsPublic(),
};
constexpr TPropInfo kWriterProps[] = {
    Prop<&TWriter::Position, &TWriter::SetPosition>("Position", tkInt64, "Int64").AsPublic(),
    Prop<&TWriter::RootAncestor, &TWriter::SetRootAncestor>("RootAncestor", tkClass, "TComponent")
        .AsPublic(),
};
// Adapters that give the two root calls the plain function form the method tables take. A null
// root is meaningful for reading, where the reader then makes the component itself, so this one
// takes a pointer.
TComponent* ReadRoot(TReader* r, TComponent* root) {
    return r->ReadRootComponent(root);
}
void WriteRoot(TWriter* w, TComponent& root) {
    w->WriteRootComponent(&root);
}
constexpr TMethodInfo kReaderMethods[] = {
    Method<&ReadRoot>("ReadRootComponent"),
};
constexpr TMethodInfo kWriterMethods[] = {
    Method<&WriteRoot>("WriteRootComponent"),
};
} // namespace

// These tie the tables above to the classes. TReader and TWriter name TFiler as their parent
// class.
VCL_DEFINE_CLASS(TFiler, TObject, "Classes", kFilerProps, false, nullptr)
VCL_DEFINE_CLASS_METHODS(TReader, TFiler, "Classes", kReaderProps, false, nullptr, kReaderMethods)
VCL_DEFINE_CLASS_METHODS(TWriter, TFiler, "Classes", kWriterProps, false, nullptr, kWriterMethods)

// --- class registry ------------------------------------------------------------

namespace {

// The mutex guards the map; the functions below take it for each access.
struct ClassRegistry {
    std::mutex Mutex;
    std::map<std::string, TClass> Classes; // by upper-case name
};

ClassRegistry& Registry() {
    // A function-local static is built on first use, so a registration from another translation
    // unit's static constructor cannot arrive before the map exists.
    static ClassRegistry registry; // registrations may run from static constructors
    return registry;
}

} // namespace

// Names are compared without case. Registering the same class again does nothing; a different
// class under a taken name raises EFilerError, and the first one stays, because emplace does not
// overwrite.
void RegisterClass(TClass cls) {
    if (!cls) return;
    ClassRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    auto [it, inserted] = r.Classes.emplace(UpperCase(cls->Name), cls);
    if (!inserted && it->second != cls)
        throw EFilerError(Format("A class named %s already exists", {std::string(cls->Name)}));
}

void RegisterClasses(std::initializer_list<TClass> classes) {
    for (TClass cls : classes)
        RegisterClass(cls);
}

void UnRegisterClass(TClass cls) {
    if (!cls) return;
    ClassRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    auto it = r.Classes.find(UpperCase(cls->Name));
    // The entry goes only if it is this very class, so a class that was never registered cannot
    // remove another of the same name.
    if (it != r.Classes.end() && it->second == cls) r.Classes.erase(it);
}

// An unknown name gives null here and EClassNotFound in FindClass. Create needs the exception,
// while AncestorNotFound passes the null on to its handler.
TClass GetClass(const std::string& name) {
    ClassRegistry& r = Registry();
    std::lock_guard lock(r.Mutex);
    auto it = r.Classes.find(UpperCase(name));
    return it == r.Classes.end() ? nullptr : it->second;
}

TClass FindClass(const std::string& name) {
    TClass cls = GetClass(name);
    if (!cls) throw EClassNotFound(Format("Class %s not found", {name}));
    return cls;
}

// --- TFiler --------------------------------------------------------------------

namespace {
// Returns its argument so that it can stand in the constructor's initializer list, which rejects a
// bad size before the filer exists.
int RequireBufSize(int size) {
    if (size <= 0) throw EArgumentException("Buffer size must be greater than 0");
    return size;
}
} // namespace

TFiler::TFiler(TStream* stream, int bufSize)
    : stream_(RequireStream(stream)), bufSize_(RequireBufSize(bufSize)) {}

TFiler::~TFiler() = default;

// The filer does not keep the stream alive. Access goes through here, so a stream freed in the
// meantime raises EFilerError instead of being used.
TStream& TFiler::LiveStream() const {
    TStream* s = stream_.Get();
    if (!s) throw EFilerError("Stream has been freed");
    return *s;
}

// --- the text form, read ---------------------------------------------------------

namespace {

// Declared ahead because values and properties nest in each other: a collection value holds items,
// and an item is a list of properties.
struct TPropNode;

// One value as written, before it meets a property.
struct TValue {
    // Kind tells which of the fields below holds the value; the others keep their defaults.
    enum TKind { vInt, vFloat, vString, vIdent, vSet, vList, vCollection, vBinary } Kind = vInt;
    std::int64_t Int = 0;
    double Float = 0;
    std::string Str;                           // string, identifier, binary bytes
    std::vector<std::string> Names;            // set members
    std::vector<TValue> List;                  // ( … )
    std::vector<std::vector<TPropNode>> Items; // < item … end … >
};

struct TPropNode {
    std::string Name;
    TValue Value;
};

// ClassName is set for both header forms, while Name stays empty when the header gives just a
// class. Properties and children are kept apart, so their order relative to each other in the text
// is lost.
struct TObjectNode {
    bool Inherited = false;
    std::string Name;
    std::string ClassName;
    std::vector<TPropNode> Props;
    std::vector<TObjectNode> Children;
};

// Deeper nesting than any real form has is refused rather than allowed to
// exhaust the stack.
constexpr int kMaxNesting = 200;

TValue ParseValue(TParser& p, int depth);

void CheckDepth(const TParser& p, int depth) {
    if (depth > kMaxNesting) p.Error("Nesting too deep");
}

// Starts on the property name and ends on the token after the value. The name may be a dotted path
// such as Font.Size, which Apply takes apart later.
TPropNode ParseProp(TParser& p, int depth) {
    TPropNode prop;
    prop.Name = p.TokenComponentIdent();
    p.NextToken();
    p.CheckToken('=');
    p.NextToken();
    prop.Value = ParseValue(p, depth);
    return prop;
}

TValue ParseValue(TParser& p, int depth) {
    // Lists and item properties come back here with depth + 1, so this check bounds the recursion
    // through values.
    CheckDepth(p, depth);
    TValue v;
    switch (p.Token()) {
    case toInteger:
        v.Kind = TValue::vInt;
        v.Int = p.TokenInt();
        p.NextToken();
        break;
    case toFloat:
        v.Kind = TValue::vFloat;
        v.Float = p.TokenFloat();
        p.NextToken();
        break;
    case toString:
    case toWString:
        v.Kind = TValue::vString;
        v.Str = p.TokenString();
        // A long string may go on after a '+', on the next line.
        while (p.NextToken() == '+') {
            p.NextToken();
            p.CheckToken(toString);
            v.Str += p.TokenString();
        }
        break;
    case toSymbol:
        v.Kind = TValue::vIdent;
        v.Str = p.TokenString();
        p.NextToken();
        break;
    case '-': // -INF
        p.NextToken();
        if (!p.TokenSymbolIs("INF")) p.Error("Invalid property value");
        // Kept as an identifier, as INF and NAN are, and turned into a number by Float once the
        // property's type is known.
        v.Kind = TValue::vIdent;
        v.Str = "-INF";
        p.NextToken();
        break;
    case '[':
        v.Kind = TValue::vSet;
        p.NextToken();
        // `[]` gives no names, and a comma right before the bracket is accepted, because the loop
        // ends on the bracket that follows it.
        while (p.Token() != ']') {
            p.CheckToken(toSymbol);
            v.Names.push_back(p.TokenString());
            if (p.NextToken() == ',')
                p.NextToken();
            else
                p.CheckToken(']');
        }
        p.NextToken();
        break;
    case '(':
        v.Kind = TValue::vList;
        p.NextToken();
        while (p.Token() != ')')
            v.List.push_back(ParseValue(p, depth + 1));
        p.NextToken();
        break;
    case '<':
        v.Kind = TValue::vCollection;
        p.NextToken();
        while (p.Token() != '>') {
            p.CheckTokenSymbol("item");
            p.NextToken();
            // The item is added before its properties are read, so `item end` still counts as an
            // item.
            v.Items.emplace_back();
            while (!p.TokenSymbolIs("end"))
                v.Items.back().push_back(ParseProp(p, depth + 1));
            p.NextToken();
        }
        p.NextToken();
        break;
    case '{': {
        v.Kind = TValue::vBinary;
        TStringStream bytes;
        p.HexToBinary(&bytes);
        v.Str = bytes.DataString();
        break;
    }
    default:
        p.Error("Invalid property value");
    }
    return v;
}

// Reads one object block; stops at its `end` (the caller moves on).
TObjectNode ParseObject(TParser& p, int depth) {
    CheckDepth(p, depth);
    TObjectNode node;
    if (p.TokenSymbolIs("inherited"))
        node.Inherited = true;
    else
        p.CheckTokenSymbol("object");
    p.NextToken();
    // The first name can be the component's or the class's, and the colon decides: `object
    // Button1: TButton` has both, `object TButton` has a class and no name.
    std::string first = p.TokenComponentIdent();
    if (p.NextToken() == ':') {
        p.NextToken();
        node.Name = std::move(first);
        node.ClassName = p.TokenComponentIdent();
        p.NextToken();
    } else {
        node.ClassName = std::move(first);
    }
    while (!p.TokenSymbolIs("end")) {
        if (p.TokenSymbolIs("object") || p.TokenSymbolIs("inherited")) {
            // The nested call stops on the child's `end`. The NextToken after it keeps that word
            // from also closing this object.
            node.Children.push_back(ParseObject(p, depth + 1));
            p.NextToken();
        } else {
            node.Props.push_back(ParseProp(p, depth));
        }
    }
    return node;
}

// `Font.Size` gives Font and Size, and a text without a dot gives itself, so the result has at
// least one part and callers may use front or back freely. At the last part `dot - start` runs
// past the end, which substr cuts to what is left.
std::vector<std::string> SplitDots(const std::string& s) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = s.find('.', start);
        parts.push_back(s.substr(start, dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// One code point of a UTF-8 text that holds exactly one; -1 otherwise.
std::int64_t SingleCodePoint(const std::string& s) {
    // A single byte is taken as its own value, even above 0x7F. Two bytes such as C3 A9 give (3 <<
    // 6) | 0x29 = 233, and E2 82 AC gives 0x20AC. Empty text, four-byte characters and longer text
    // give -1.
    if (s.size() == 1) return static_cast<unsigned char>(s[0]);
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    if (s.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
        return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    if (s.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return -1;
}

[[noreturn]] void InvalidValue() {
    throw EReadError("Invalid property value");
}

// Update bracket that closes on any exit.
template <class T> struct TUpdating {
    explicit TUpdating(T* t) : Target(t) { Target->BeginUpdate(); }
    // Destructors are noexcept by default, so an exception from EndUpdate would end the program;
    // this lets it reach the caller.
    ~TUpdating() noexcept(false) { Target->EndUpdate(); }
    T* Target;
};

} // namespace

// Both flags go on while a component is read. EndReading takes off csReading alone, since
// csLoading is for Loaded to clear, whereas CancelReading removes both because Loaded will not be
// called.
void TReader::BeginReading(TComponent* c) {
    c->state_.Include(TComponentStateFlag::csLoading).Include(TComponentStateFlag::csReading);
}
void TReader::CancelReading(TComponent* c) {
    c->state_.Exclude(TComponentStateFlag::csLoading).Exclude(TComponentStateFlag::csReading);
}
void TReader::EndReading(TComponent* c) {
    c->state_.Exclude(TComponentStateFlag::csReading);
}
void TReader::CallLoaded(TComponent* c) {
    c->Loaded();
}

struct TReader::TState {
    TReader& R;

    // A reference waiting for its target. The guard tells whether Instance still exists when the
    // time comes.
    struct TFixup {
        std::unique_ptr<TObjectGuard> Guard;
        TPersistent* Instance;
        const TPropInfo* Info;
        std::string Name;
    };
    std::vector<TFixup> Fixups;
    std::vector<TComponent*> Read;                     // in reading order
    std::vector<std::unique_ptr<TObjectGuard>> Guards; // one per entry of Read

    // The guard goes in first, so Guards is never shorter than Read, whose size bounds the loops
    // in Finish and Cancel.
    void Mark(TComponent* c) {
        Guards.push_back(std::make_unique<TObjectGuard>(c));
        Read.push_back(c);
        BeginReading(c);
    }

    // Names a component read, through OnSetName.
    void Name(TComponent* c, const std::string& written) {
        // A copy, because the handler receives the name by reference and may change it before it
        // is set.
        std::string name = written;
        R.onSetName_(&R, c, name);
        c->SetName(name);
    }

    // Reads a component's properties, then (unless ignored) its children,
    // with the reader's Owner and Parent on the component meanwhile.
    void Body(TComponent* c, const TObjectNode& node) {
        TObjectGuard alive(c);
        for (const TPropNode& prop : node.Props) {
            Property(c, prop);
            // A property setter or an error handler may free the component, so the remaining
            // properties and children are dropped.
            if (!alive.Alive()) return;
        }
        if (R.IgnoreChildren() || node.Children.empty()) return;
        TComponent* owner = R.Owner();
        TComponent* parent = R.Parent();
        TObjectGuard ownerAlive(owner), parentAlive(parent);
        // Puts Owner and Parent back on each way out, exceptions included, with null in place of
        // one that was freed meanwhile.
        struct Restore {
            TState& S;
            TComponent *Owner, *Parent;
            TObjectGuard &OwnerAlive, &ParentAlive;
            ~Restore() {
                S.R.SetOwner(OwnerAlive.Alive() ? Owner : nullptr);
                S.R.SetParent(ParentAlive.Alive() ? Parent : nullptr);
            }
        } restore{*this, owner, parent, ownerAlive, parentAlive};
        for (const TObjectNode& child : node.Children) {
            // Set again for each child, so a change made while one child was read does not carry
            // over to the next.
            R.SetOwner(c);
            R.SetParent(c);
            Child(c, child);
            if (!alive.Alive()) return;
        }
    }

    void Child(TComponent* owner, const TObjectNode& node) {
        TComponent* c = nullptr;
        std::unique_ptr<TObjectGuard> made; // set when the reader made the component
        try {
            // An `inherited` child must already exist under the owner, or be supplied by the
            // handler; an `object` child is created.
            if (node.Inherited) {
                c = owner->FindComponent(node.Name);
                if (!c) c = AncestorNotFound(node);
            } else {
                c = Create(node.ClassName, owner);
                made = std::make_unique<TObjectGuard>(c);
            }
            Mark(c);
            Name(c, node.Name);
        } catch (const Exception& e) {
            // A component the reader made is freed, while one it merely found is left alone. If
            // the error is handled, the child's whole subtree is skipped and reading goes on with
            // the next sibling.
            if (made && made->Alive()) delete c;
            if (!R.Error(e.Message)) throw;
            return;
        }
        Body(c, node);
    }

    TComponent* AncestorNotFound(const TObjectNode& node) {
        TComponent* found = nullptr;
        // The class passed along is null when its name is not registered. The handler answers by
        // setting `found`; without an answer, reading this component fails.
        R.onAncestorNotFound_(&R, node.Name, GetClass(node.ClassName), found);
        if (!found) throw EReadError(Format("Ancestor for '%s' not found", {node.Name}));
        return found;
    }

    static TComponent* Create(const std::string& className, TComponent* owner) {
        TClass cls = FindClass(className);
        // The cast below relies on this check: a registered class need not be a component, and one
        // without Create cannot be built from text.
        if (!vcl::InheritsFrom(cls, TComponent::StaticClass()) || !cls->Create)
            throw EReadError(Format("Class %s is not a component class", {className}));
        return static_cast<TComponent*>(cls->Create(owner));
    }

    // One property; a failure goes to OnError.
    void Property(TPersistent* instance, const TPropNode& prop) {
        try {
            // A handled error costs this one property and reading goes on. Otherwise the exception
            // travels up to ReadRootComponent, which undoes the read.
            Apply(instance, prop.Name, prop.Value);
        } catch (const Exception& e) {
            if (!R.Error(e.Message)) throw;
        }
    }

    static TObject* ObjectOf(const TPersistent* instance, const TPropInfo* info) {
        // A class property travels through the ordinal accessors as a TObject pointer in an
        // integer, so it must be read back as TObject and cast from there.
        return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(GetOrdProp(instance, info)));
    }

    void Apply(TPersistent* instance, const std::string& path, const TValue& v) {
        const std::vector<std::string> parts = SplitDots(path);
        TPersistent* target = instance;
        // All parts but the last must be class properties that hold an object. For Font.Size the
        // loop ends with the font as target, and Size is then looked up on it.
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
            const TPropInfo* info = GetPropInfo(target, parts[i]);
            if (!info) throw EReadError(Format("Property %s does not exist", {path}));
            auto* sub = info->Kind == tkClass ? dynamic_cast<TPersistent*>(ObjectOf(target, info))
                                              : nullptr;
            if (!sub) throw EReadError("Invalid property path");
            target = sub;
        }
        // The writer puts string lists out as `Lines.Strings = (...)`. Strings is matched here by
        // name, before the property lookup, when the target is a TStrings.
        if (v.Kind == TValue::vList && SameText(parts.back(), "Strings"))
            if (auto* strings = dynamic_cast<TStrings*>(target)) {
                Strings(strings, v);
                return;
            }
        const TPropInfo* info = GetPropInfo(target, parts.back());
        if (!info) throw EReadError(Format("Property %s does not exist", {path}));
        Value(target, info, v);
    }

    static void Strings(TStrings* strings, const TValue& v) {
        // All elements are checked before Clear, so a list with a wrong element leaves the old
        // lines in place.
        for (const TValue& item : v.List)
            if (item.Kind != TValue::vString) InvalidValue();
        TUpdating<TStrings> update(strings);
        strings->Clear();
        for (const TValue& item : v.List)
            strings->Add(item.Str);
    }

    void Collection(TCollection* collection, const TValue& v) {
        // TUpdating would call EndUpdate on a collection freed by a handler, so the bracket is
        // closed by hand and left out when the collection is gone.
        TObjectGuard alive(collection);
        collection->BeginUpdate();
        try {
            // The items read replace those the collection had, including any its owner created.
            collection->Clear();
            for (const auto& props : v.Items) {
                TCollectionItem* item = collection->Add();
                for (const TPropNode& prop : props)
                    Property(item, prop);
                if (!alive.Alive()) return;
            }
        } catch (...) {
            if (alive.Alive()) collection->EndUpdate();
            throw;
        }
        collection->EndUpdate();
    }

    void Value(TPersistent* target, const TPropInfo* info, const TValue& v) {
        switch (info->Kind) {
        case tkInteger:
        case tkInt64:
            if (v.Kind != TValue::vInt) InvalidValue();
            SetOrdProp(target, info, v.Int);
            return;
        case tkChar:
        case tkWChar: {
            // A character may be written as a number or as a string of one character; 'A' gives
            // 65. Any other kind yields -1 and is refused along with codes above the type's limit.
            std::int64_t code = v.Kind == TValue::vInt      ? v.Int
                                : v.Kind == TValue::vString ? SingleCodePoint(v.Str)
                                                            : -1;
            if (code < 0 || code > (info->Kind == tkChar ? 0xFF : 0xFFFF)) InvalidValue();
            SetOrdProp(target, info, code);
            return;
        }
        case tkEnumeration: {
            const int value = v.Kind == TValue::vIdent ? GetEnumValue(info, v.Str) : -1;
            if (value < 0) InvalidValue();
            SetOrdProp(target, info, value);
            return;
        }
        case tkSet: {
            if (v.Kind != TValue::vSet) InvalidValue();
            std::int64_t bits = 0;
            // One byte allows members 0 to 7 and two bytes allow 0 to 15. Otherwise the limit is
            // 63, which keeps the shift below the sign bit. Members 0 and 2 give 1 | 4 = 5.
            const int width = info->SetSize > 0 && info->SetSize < 8 ? info->SetSize * 8 : 63;
            for (const std::string& name : v.Names) {
                const int member = GetEnumValue(info, name);
                if (member < 0 || member >= width) InvalidValue();
                bits |= std::int64_t{1} << member;
            }
            SetOrdProp(target, info, bits);
            return;
        }
        case tkFloat:
            SetFloatProp(target, info, Float(v));
            return;
        case tkString:
        case tkLString:
        case tkWString:
            if (v.Kind != TValue::vString) InvalidValue();
            SetStrProp(target, info, v.Str);
            return;
        case tkVariant:
            SetVariantProp(target, info, VariantOf(v));
            return;
        case tkClass:
            ClassValue(target, info, v);
            return;
        case tkMethod:
            Method(target, info, v);
            return;
        default:
            InvalidValue();
        }
    }

    static double Float(const TValue& v) {
        if (v.Kind == TValue::vFloat) return v.Float;
        // A float property also accepts an integer, so `2` is as good as `2.0`.
        if (v.Kind == TValue::vInt) return static_cast<double>(v.Int);
        if (v.Kind == TValue::vIdent) {
            if (SameText(v.Str, "INF")) return std::numeric_limits<double>::infinity();
            if (SameText(v.Str, "-INF")) return -std::numeric_limits<double>::infinity();
            if (SameText(v.Str, "NAN")) return std::numeric_limits<double>::quiet_NaN();
        }
        InvalidValue();
    }

    static Variant VariantOf(const TValue& v) {
        switch (v.Kind) {
        case TValue::vInt:
            // A whole number takes the 32-bit type if it fits: 5 becomes an int, while 3000000000
            // stays 64 bits wide.
            if (v.Int >= std::numeric_limits<std::int32_t>::min() &&
                v.Int <= std::numeric_limits<std::int32_t>::max())
                return Variant(static_cast<int>(v.Int));
            return Variant(v.Int);
        case TValue::vString:
            return Variant(v.Str);
        case TValue::vIdent:
            if (SameText(v.Str, "True") || SameText(v.Str, "False"))
                return Variant(SameText(v.Str, "True"));
            if (SameText(v.Str, "Null")) return Variant::Null();
            // What is left may be INF, -INF or NAN; Float raises for any other word.
            return Variant(Float(v));
        default:
            return Variant(Float(v));
        }
    }

    void ClassValue(TPersistent* target, const TPropInfo* info, const TValue& v) {
        if (v.Kind == TValue::vIdent) {
            if (SameText(v.Str, "nil")) {
                SetOrdProp(target, info, 0);
                return;
            }
            std::string name = v.Str;
            R.onReferenceName_(&R, name);
            // The component named may come later in the text, so the reference is stored and set
            // by ResolveFixups. OnReferenceName may change the name first.
            Fixups.push_back({std::make_unique<TObjectGuard>(target), target, info, name});
            return;
        }
        // Collections and string lists are filled in place; the object the property holds is kept.
        // A null property matches neither cast and ends in InvalidValue.
        TObject* current = ObjectOf(target, info);
        if (v.Kind == TValue::vCollection)
            if (auto* collection = dynamic_cast<TCollection*>(current)) {
                Collection(collection, v);
                return;
            }
        if (v.Kind == TValue::vList)
            if (auto* strings = dynamic_cast<TStrings*>(current)) {
                Strings(strings, v);
                return;
            }
        InvalidValue();
    }

    void Method(TPersistent* target, const TPropInfo* info, const TValue& v) {
        if (v.Kind != TValue::vIdent) InvalidValue();
        if (SameText(v.Str, "nil")) {
            SetMethodProp(target, info, TMethod{});
            return;
        }
        void* address = nullptr;
        // Starts as true, so a name that no handler answers counts as not found.
        bool error = true;
        R.onFindMethod_(&R, v.Str, address, error);
        if (error) throw EReadError(Format("Method %s not found", {v.Str}));
        // A handler that clears Error without an address leaves the event unassigned.
        SetMethodProp(target, info, address ? TMethod{address, R.Root()} : TMethod{});
    }

    // A root-relative name: `Button1`, `Panel1.Edit1`, or the root's own.
    TComponent* Resolve(const std::string& name) const {
        TComponent* c = R.Root();
        if (!c) return nullptr;
        const std::vector<std::string> parts = SplitDots(name);
        std::size_t i = 0;
        // The root's own name may lead the path: with root Form1, `Form1.Edit1` skips the first
        // part and `Form1` alone gives the root. A component of that name directly in the root
        // takes precedence. A part that is not found ends the loop with null.
        if (!c->FindComponent(parts[0]) && SameText(c->Name(), parts[0])) i = 1;
        for (; c && i < parts.size(); ++i)
            c = c->FindComponent(parts[i]);
        return c;
    }

    void ResolveFixups() {
        // Runs once the whole tree exists, so references forward and backward in the text resolve
        // alike. A reference whose holder has been freed is passed over.
        for (TFixup& f : Fixups) {
            if (!f.Guard->Alive()) continue;
            try {
                TComponent* c = Resolve(f.Name);
                if (!c) throw EReadError(Format("Unresolved reference to %s", {f.Name}));
                // Converted to TObject before it becomes an integer, since ObjectOf and the setter
                // read it back as that type.
                SetOrdProp(f.Instance, f.Info,
                           static_cast<std::int64_t>(
                               reinterpret_cast<std::intptr_t>(static_cast<TObject*>(c))));
            } catch (const Exception& e) {
                if (!R.Error(e.Message)) throw;
            }
        }
        Fixups.clear();
    }

    // Reading went well: reading ends, then each component is told it is loaded.
    void Finish() {
        // Two passes, so that no surviving component is still marked as reading when the first
        // Loaded runs. The guards are tested again in the second pass because Loaded may free
        // other components.
        for (std::size_t i = 0; i < Read.size(); ++i)
            if (Guards[i]->Alive()) EndReading(Read[i]);
        for (std::size_t i = 0; i < Read.size(); ++i)
            if (Guards[i]->Alive()) CallLoaded(Read[i]);
    }

    // Reading failed: nothing stays marked loading.
    void Cancel() noexcept {
        for (std::size_t i = 0; i < Read.size(); ++i)
            if (Guards[i]->Alive()) CancelReading(Read[i]);
    }
};

TReader::TReader(TStream* stream, int bufSize) : TFiler(stream, bufSize) {}

TReader::~TReader() = default;

// False unless a handler says otherwise. Callers are inside a catch block and rethrow on false, so
// without a handler errors end the read.
bool TReader::Error(const std::string& message) {
    bool handled = false;
    onError_(this, message, handled);
    return handled;
}

// An instance passed in is filled whatever class the header names; with null the root is created,
// or obtained from OnAncestorNotFound for `inherited`. The result is null if making the root
// failed and the error was handled, or if the root was freed while being read.
TComponent* TReader::ReadRootComponent(TComponent* root) {
    TStream& stream = LiveStream();
    const std::int64_t start = stream.Position();
    TObjectNode node;
    std::int64_t end = 0;
    {
        TParser parser(&stream, BufSize());
        // The whole text is parsed before a component is touched, so a syntax error leaves nothing
        // half built.
        node = ParseObject(parser, 0);
        // The parser is still on the closing `end`, and its length is added to get past it: a
        // start of 10 with `end` at offset 40 gives 10 + 40 + 3 = 53.
        end = start + parser.SourcePos() + static_cast<std::int64_t>(parser.TokenString().size());
    }
    // The parser reads ahead in blocks, so the stream is put right behind the object for whoever
    // reads next. It happens after the parser is gone, so the parser cannot move the stream again.
    stream.SetPosition(end);

    TState state{*this, {}, {}, {}};
    std::unique_ptr<TObjectGuard> made; // set when the reader made the root
    try {
        try {
            if (!root && node.Inherited) {
                root = state.AncestorNotFound(node);
            } else if (!root) {
                root = TState::Create(node.ClassName, Owner());
                made = std::make_unique<TObjectGuard>(root);
            }
        } catch (const Exception& e) {
            if (!Error(e.Message)) throw;
            return nullptr;
        }
        TObjectGuard alive(root);
        SetRoot(root);
        state.Mark(root);
        try {
            state.Name(root, node.Name);
        } catch (const Exception& e) {
            // Unlike a child, a root whose name is refused is kept once the error is handled, and
            // its properties are still read.
            if (!Error(e.Message)) throw;
        }
        if (alive.Alive()) state.Body(root, node);
        if (alive.Alive()) state.ResolveFixups();
        if (!alive.Alive()) root = nullptr;
    } catch (...) {
        // The loading flags come off first, while a root made here still exists; a root the caller
        // passed in is not freed.
        state.Cancel();
        if (made && made->Alive()) delete root;
        throw;
    }
    state.Finish();
    return root;
}

// --- the text form, written --------------------------------------------------------

void TWriter::BeginWriting(TComponent* c) {
    c->state_.Include(TComponentStateFlag::csWriting);
}
void TWriter::EndWriting(TComponent* c) {
    c->state_.Exclude(TComponentStateFlag::csWriting);
}

namespace {

// Printable bytes (text beyond ASCII included) go inside quotes, control
// characters as #nn codes, so any string comes back byte for byte.
std::string Quote(const std::string& s) {
    if (s.empty()) return "''";
    std::string out;
    bool open = false;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        // A control character closes an open quote and follows it directly: a, line feed, b
        // becomes 'a'#10'b'. A quote mark inside the text is doubled, so it's becomes 'it''s'.
        if (c < 0x20 || c == 0x7F) {
            if (open) out += '\'';
            open = false;
            out += '#' + std::to_string(c);
        } else {
            if (!open) out += '\'';
            open = true;
            out += ch;
            if (ch == '\'') out += '\'';
        }
    }
    if (open) out += '\'';
    return out;
}

// Code 65 gives 'A' in quotes, and 233 gives #233. Codes outside printable ASCII are written as
// numbers.
std::string CharText(std::int64_t c) {
    if (c >= 0x20 && c < 0x7F) return Quote(std::string(1, static_cast<char>(c)));
    return '#' + std::to_string(c);
}

std::string FloatText(double d) {
    if (std::isnan(d)) return "NAN";
    if (std::isinf(d)) return d > 0 ? "INF" : "-INF";
    char buf[64];
    // Without a precision to_chars gives the shortest text that reads back as the same double,
    // which fits easily in 64 bytes.
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    // A whole number such as 2 becomes 2.0, so the text still shows that it is a float.
    if (s.find_first_of(".eE") == std::string::npos) s += ".0";
    return s;
}

std::string SetText(const TPropInfo* info, std::int64_t bits) {
    std::string out = "[";
    for (int i = 0; i < 63; ++i)
        if (bits & (std::int64_t{1} << i)) {
            const std::string name = GetEnumName(info, i);
            // Bits without a name are left out, since the reader accepts sets by name alone.
            if (name.empty()) continue;
            if (out.size() > 1) out += ", ";
            out += name;
        }
    return out + "]";
}

// The name by which the reader finds `c` from `root`; "" when it has none.
std::string ReferenceName(const TComponent* c, const TComponent* root) {
    if (c == root) return root->Name();
    std::string path;
    // Builds the path from the component upward: Edit1 owned by Panel1 in the root gives
    // Panel1.Edit1, which Resolve walks down again. An unnamed component on the way makes the path
    // unusable, hence the empty result.
    for (const TComponent* p = c; p; p = p->Owner()) {
        if (p->Name().empty()) return "";
        path = path.empty() ? p->Name() : p->Name() + "." + path;
        if (p->Owner() == root) return path;
    }
    // Outside the tree: the framework's `Owner.Name`.
    if (c->Owner() && !c->Owner()->Name().empty()) return c->Owner()->Name() + "." + c->Name();
    return c->Name();
}

// The ancestor's value of a row is comparable when the ancestor has the very row.
const TPersistent* Comparable(const TPersistent* ancestor, const TPropInfo* info) {
    // The very row, not just the same name: a class that redeclares a property may give it another
    // kind, and the values could not be compared.
    return ancestor && GetPropInfo(ancestor, info->Name) == info ? ancestor : nullptr;
}

bool Writable(const TPropInfo* info) {
    const TPropAccess& a = info->Access;
    return a.SetOrd || a.SetFloat || a.SetStr || a.SetMethod || a.SetVariant;
}

} // namespace

struct TWriter::TState {
    TWriter& W;
    TComponent* Root;

    void Line(int indent, const std::string& text) {
        std::string line(static_cast<std::size_t>(indent) * 2, ' ');
        line += text;
        line += '\n';
        W.Write(line.data(), static_cast<std::int64_t>(line.size()));
    }

    void Component(TComponent* c, TComponent* ancestor, int indent) {
        // An ancestor makes the block `inherited`, which tells the reader to find the component
        // instead of creating it.
        std::string header = ancestor ? "inherited " : "object ";
        header += c->Name().empty() ? c->ClassName() : c->Name() + ": " + c->ClassName();
        Line(indent, header);
        BeginWriting(c);
        // Takes the writing flag off even if a property or a child throws.
        struct Done {
            TComponent* C;
            ~Done() { EndWriting(C); }
        } done{c};
        W.SetAncestor(ancestor);
        Properties(c, ancestor, "", indent + 1, 0);
        if (!W.IgnoreChildren())
            for (int i = 0; i < c->ComponentCount(); ++i) {
                TComponent* child = c->Components(i);
                if (child->ComponentStyle().Contains(TComponentStyleFlag::csSubComponent))
                    continue; // written as the property that holds it
                // Matched by name: a child the ancestor also has is written as its differences,
                // and a new one is written in full as an `object`.
                TComponent* childAncestor =
                    ancestor ? ancestor->FindComponent(child->Name()) : nullptr;
                Component(child, childAncestor, indent + 1);
            }
        Line(indent, "end");
    }

    void Properties(const TPersistent* obj, const TPersistent* ancestor, const std::string& prefix,
                    int indent, int depth) {
        if (depth > 8) return; // sub-objects that hold each other
        const bool component = Is<TComponent>(obj);
        for (const TPropInfo* info : GetPropInfos(obj->ClassType())) {
            // The header already carries the name. Under a prefix there is no header, so a
            // subcomponent's Name is written like any other property.
            if (component && prefix.empty() && SameText(info->Name, "Name")) continue;
            // A read-only class property still passes, because its object is written by its
            // contents and needs no setter.
            if ((info->Kind != tkClass && !Writable(info)) || !info->Stored) continue;
            Property(obj, Comparable(ancestor, info), info, prefix + info->Name, indent, depth);
        }
    }

    void Property(const TPersistent* obj, const TPersistent* anc, const TPropInfo* info,
                  const std::string& name, int indent, int depth) {
        auto put = [&](const std::string& value) { Line(indent, name + " = " + value); };
        switch (info->Kind) {
        case tkInteger:
        case tkInt64:
        case tkChar:
        case tkWChar:
        case tkEnumeration:
        case tkSet: {
            const std::int64_t v = GetOrdProp(obj, info);
            // With an ancestor the value is left out when both agree, even if it differs from the
            // default. Without one it is left out when it equals the declared default; a property
            // that declares none is written whatever its value.
            if (anc ? v == GetOrdProp(anc, info) : info->HasDefault && v == info->Default) return;
            if (info->Kind == tkEnumeration) {
                const std::string text = GetEnumName(info, static_cast<int>(v));
                put(text.empty() ? std::to_string(v) : text);
            } else if (info->Kind == tkSet) {
                put(SetText(info, v));
            } else if (info->Kind == tkChar || info->Kind == tkWChar) {
                put(CharText(v));
            } else {
                put(std::to_string(v));
            }
            return;
        }
        case tkFloat: {
            const double v = GetFloatProp(obj, info);
            if (anc ? v == GetFloatProp(anc, info) : v == 0) return;
            put(FloatText(v));
            return;
        }
        case tkString:
        case tkLString:
        case tkWString: {
            const std::string v = GetStrProp(obj, info);
            if (anc ? v == GetStrProp(anc, info) : v.empty()) return;
            put(Quote(v));
            return;
        }
        case tkVariant: {
            const Variant v = GetVariantProp(obj, info);
            // The mask removes the flag bits, so the comparisons below see the bare type. Types
            // that match no branch produce no line.
            const std::uint16_t type = VarType(v) & varTypeMask;
            if (type == varEmpty) return;
            if (type == varNull)
                put("Null");
            else if (type == varBoolean)
                put(v.AsBoolean() ? "True" : "False");
            else if (type == varSmallint || type == varInteger || type == varByte ||
                     type == varInt64)
                put(std::to_string(v.AsInt64()));
            else if (type == varSingle || type == varDouble || type == varCurrency ||
                     type == varDate)
                put(FloatText(v.AsDouble()));
            else if (type == varString || type == varOleStr)
                put(Quote(v.AsString()));
            return;
        }
        case tkMethod: {
            const TMethod m = GetMethodProp(obj, info);
            // Empty events are skipped, as are those equal to the ancestor's. The name comes from
            // a handler, and without one no line is written.
            if (!m.Code || (anc && m == GetMethodProp(anc, info))) return;
            std::string method;
            W.onFindMethodName_(&W, m, method);
            if (!method.empty()) put(method);
            return;
        }
        case tkClass:
            ClassProperty(obj, anc, info, name, indent, depth);
            return;
        default:
            return;
        }
    }

    static TObject* ObjectOf(const TPersistent* instance, const TPropInfo* info) {
        return reinterpret_cast<TObject*>(static_cast<std::intptr_t>(GetOrdProp(instance, info)));
    }

    void ClassProperty(const TPersistent* obj, const TPersistent* anc, const TPropInfo* info,
                       const std::string& name, int indent, int depth) {
        TObject* value = ObjectOf(obj, info);
        if (!value) return;
        auto* ancValue = anc ? dynamic_cast<TPersistent*>(ObjectOf(anc, info)) : nullptr;
        if (auto* collection = dynamic_cast<TCollection*>(value)) {
            if (collection->Count() == 0) return;
            Line(indent, name + " = <");
            for (int i = 0; i < collection->Count(); ++i) {
                Line(indent + 1, "item");
                // Items are written without an ancestor, so each stands on its own defaults; the
                // reader clears the collection before it fills it.
                Properties(collection->Items(i), nullptr, "", indent + 2, depth + 1);
                Line(indent + 1, i + 1 == collection->Count() ? "end>" : "end");
            }
            return;
        }
        if (auto* strings = dynamic_cast<TStrings*>(value)) {
            const int count = strings->Count();
            if (count == 0) return;
            Line(indent, name + ".Strings = (");
            // The closing bracket shares a line with the last string. An empty list has returned
            // already, so the bracket is sure to be written.
            for (int i = 0; i < count; ++i)
                Line(indent + 1, Quote(strings->Strings(i)) + (i + 1 == count ? ")" : ""));
            return;
        }
        if (auto* component = dynamic_cast<TComponent*>(value)) {
            // A subcomponent owned by this object is written inline, as Name.Property lines. Any
            // other component is just referred to by name.
            if (component->ComponentStyle().Contains(TComponentStyleFlag::csSubComponent) &&
                component->Owner() == obj) {
                Properties(component, ancValue, name + ".", indent, depth + 1);
                return;
            }
            // The same component as in the ancestor, so the inherited reference already says it.
            if (anc && ancValue == component) return;
            const std::string ref = ReferenceName(component, Root);
            if (!ref.empty()) Line(indent, name + " = " + ref);
            return;
        }
        if (auto* persistent = dynamic_cast<TPersistent*>(value))
            Properties(persistent, ancValue, name + ".", indent, depth + 1);
    }
};

TWriter::TWriter(TStream* stream, int bufSize) : TFiler(stream, bufSize) {}

TWriter::~TWriter() {
    try {
        if (Stream()) FlushBuffer();
    } catch (...) {
        // A destructor cannot report it; WriteDescendent has flushed already.
    }
}

void TWriter::Write(const void* buffer, std::int64_t count) {
    // The buffer may grow past BufSize by one write, and then goes out whole, so long lines need
    // no splitting.
    if (count <= 0) return;
    buffer_.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    if (buffer_.size() >= static_cast<std::size_t>(BufSize())) FlushBuffer();
}

void TWriter::FlushBuffer() {
    if (buffer_.empty()) return;
    // Cleared after the write, so if WriteBuffer throws the bytes stay pending.
    LiveStream().WriteBuffer(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
    buffer_.clear();
}

std::int64_t TWriter::Position() const {
    // Pending bytes count as written: a stream at 100 with 20 bytes in the buffer reports 120.
    return LiveStream().Position() + static_cast<std::int64_t>(buffer_.size());
}

void TWriter::SetPosition(std::int64_t value) {
    // Pending bytes belong at the old position, so they go out before the stream moves.
    FlushBuffer();
    LiveStream().SetPosition(value);
}

void TWriter::WriteDescendent(TComponent* root, TComponent* ancestor) {
    if (!root) throw EArgumentException("Root must not be nil");
    SetRoot(root);
    SetRootAncestor(ancestor);
    TState state{*this, root};
    state.Component(root, ancestor, 0);
    // Component set this for each object on the way down; cleared so the writer does not go on
    // pointing into the ancestor tree.
    SetAncestor(nullptr);
    // Flushed here so that a failing write reaches the caller; the destructor would swallow it.
    FlushBuffer();
}

// --- TStream's component helpers -------------------------------------------------

TComponent* TStream::ReadComponent(TComponent* instance) {
    // The reader leaves the stream right after the object's `end`, so components stored one after
    // another can be read by repeated calls.
    TReader reader(this, 4096);
    return reader.ReadRootComponent(instance);
}

void TStream::WriteComponent(TComponent* instance) {
    TWriter writer(this, 4096);
    writer.WriteRootComponent(instance);
}

} // namespace vcl
