// The generic attribute chain, the row conversions, event installation,
// creation support and module registration of the wrapper modules.

#include "wrappers/WrapperCore.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "vcl/Filer.h"
#include "vcl/ObjectGuard.h"
#include "wrappers/internal/SiteForwarder.h"
#include "wrappers/internal/WrapIndex.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace pyhost {

using py::PPyObject;

namespace {

// Everything here is called by the running interpreter: the engine is there
// (GetPythonEngine still reports the case where it is not).
TPythonEngine& E() {
    TPythonEngine* e = PythonEngineOrNull();
    return e ? *e : GetPythonEngine();
}

void SetError(PPyObject* exc, const std::string& text) {
    E().PyErr_SetString(*exc, text.c_str());
}

// ---- Event forwarding ------------------------------------------------------------------

std::mutex gForwardersMutex;
using TMakers = std::vector<std::pair<std::string, TEventCodeMaker>>;

// Kinds whose parameters are classes of later units (drag objects, windowed
// controls): the module that defines those classes registers them with
// `MakeSiteForwarder`.
template <class EventType> constexpr bool kForwardedByLaterUnit = false;
template <> constexpr bool kForwardedByLaterUnit<vcl::TStartDragEvent> = true;
template <> constexpr bool kForwardedByLaterUnit<vcl::TDrawItemEvent> = true;
template <> constexpr bool kForwardedByLaterUnit<vcl::TMeasureItemEvent> = true;
// The discarded branch of the if constexpr is not instantiated, so a kind marked for a later unit
// needs no marshalling for its parameter classes here. Such a kind has no entry until
// RegisterEventForwarder adds one.
template <class EventType> void AddMaker(TMakers& m, const char* name) {
    if constexpr (!kForwardedByLaterUnit<EventType>)
        m.emplace_back(name, &wrap_detail::MakeSiteForwarder<EventType>);
}

// Every event kind, with its marshalling and write-backs; notifications, the
// most frequent, take the short way of the shared notification forwarder.
TMakers& Forwarders() {
    // The list is filled once, on the first call. It stays changeable afterwards, so both users of
    // the returned reference hold gForwardersMutex while they search or alter it.
    static TMakers makers = [] {
        TMakers m;
#define PYHOST_EVENT_KIND_MAKER(Name, ...) AddMaker<vcl::Name>(m, #Name);
        PYHOST_EVENT_KINDS(PYHOST_EVENT_KIND_MAKER)
#undef PYHOST_EVENT_KIND_MAKER
        return m;
    }();
    return makers;
}

/// The code half for an event of type `typeName` calling `site`; null when
/// the type is not forwarded (the handler is then stored, not installed).
void* MakeForwarderCode(const char* typeName, const TEventSite& site) {
    // TWrapClass::Index() calls this with its own build mutex held, so the lock order is index
    // mutex first, then this one. A maker runs under this lock too and must not call
    // RegisterEventForwarder or build an index, or it would deadlock.
    std::lock_guard lock(gForwardersMutex);
    for (const auto& [name, maker] : Forwarders())
        if (name == typeName) return maker(site);
    return nullptr;
}

// ---- Registry ------------------------------------------------------------------------------

std::mutex gRegistryMutex;
// A function-local static is constructed on first use, so registration does not depend on the
// initialization order of other translation units.
std::vector<const TWrapClass*>& Known() {
    static std::vector<const TWrapClass*> known;
    return known;
}

// ---- Conversions --------------------------------------------------------------------------

// Characters have no conversion for scripts, published or not: a script
// sees a character row as a type it cannot handle, never as its code.
bool Unconverted(const vcl::TPropInfo& p) noexcept {
    return p.NotHandled || p.Kind == vcl::tkChar || p.Kind == vcl::tkWChar;
}

bool IsBoolean(const vcl::TPropInfo& p) noexcept {
    // Boolean is an enumeration whose names are the shared BooleanNames table. The test compares
    // the table's address, not its text, so another enumeration with two names stays an
    // enumeration.
    return p.Kind == vcl::tkEnumeration && p.EnumNames.data() == vcl::BooleanNames;
}

std::string Str(std::string_view s) {
    return std::string(s);
}

/// The integer a script value stands for; false with the error set.
bool IntegerOf(PPyObject value, std::int64_t& out) {
    TPythonEngine& e = E();
    if (e.PyInt_Check(value) || e.PyBool_Check(value)) {
        out = e.PyLong_AsLongLong(value);
        // PyLong_AsLongLong returns -1 both for the value -1 and for a failure such as an integer
        // beyond 64 bits. Only the pending error tells them apart, so a script can still assign
        // -1.
        return !(out == -1 && e.PyErr_Occurred());
    }
    out = e.PyObjectAsVariant(value).AsInteger(); // an unsuitable value raises the conversion error
    return true;
}

bool BooleanOf(PPyObject value, bool& out) {
    TPythonEngine& e = E();
    if (e.PyInt_Check(value) || e.PyBool_Check(value)) {
        // Numbers follow Python truth: 0 is false, and 2 or -1 is true. Asking for truth instead
        // of the integer value also keeps very large integers from overflowing.
        out = e.PyObject_IsTrue(value) == 1;
        return true;
    }
    out = e.PyObjectAsVariant(value).AsBoolean();
    return true;
}

std::string StringOf(PPyObject value) {
    std::string s;
    if (E().PyStringAsHost(value, s)) return s;
    return E().PyObjectAsVariant(value).AsString();
}

// Mask with one low bit per member: 3 members give (1 << 3) - 1 = 7. Without a member count, every
// bit of the set's bytes counts, so 2 bytes give 16 members and 0xFFFF. From 63 members on, all
// bits are kept, because the shift and subtraction would no longer fit a signed 64-bit value.
std::int64_t SetMask(const vcl::TPropInfo& p) noexcept {
    int members = p.EnumCount > 0 ? p.EnumCount : p.SetSize * 8;
    return members >= 63 ? -1 : (std::int64_t{1} << members) - 1;
}

PPyObject WriteEvent(const TWrapRow& row, vcl::TObject* host, PPyObject inst, std::string_view name,
                     PPyObject value) {
    TPythonEngine& e = E();
    const vcl::TPropInfo& p = *row.Prop;
    if (value == e.Py_None()) {
        // None uninstalls the event on the host object. Control still reaches AddNewMember below,
        // so the None is recorded under the event's name as a handler would be.
        p.Access.SetMethod(host, vcl::TMethod{});
    } else if (!CheckMethod(value)) {
        ErrorBadEventType(inst, Str(name));
        return nullptr;
    } else if (row.ForwarderCode && host->InheritsFrom(row.Owner->Wrapped)) {
        // The code half identifies the event site and the data half is the host object, which the
        // forwarder's Run casts back to TObject. Installation needs a host of the row owner's
        // wrapped subclass; for a plain framework object the handler is stored on the instance
        // without being installed.
        p.Access.SetMethod(host, vcl::TMethod{row.ForwarderCode, static_cast<void*>(host)});
    }
    // The handler is looked up under this very name when the event fires.
    return AddNewMember(inst, Str(name), value);
}

} // namespace

// The first matching test names the type, so the order matters: sets, objects and Booleans are
// ordinal rows too and must be tested before the plain integer case, and Boolean before
// enumeration. The flags follow, as in "set of 1 byte, 3 members, read-only, published".
std::string DescribeRow(const vcl::TPropInfo& p) {
    const vcl::TPropAccess& a = p.Access;
    std::string text;
    if (Unconverted(p))
        text = std::string("not handled (") + p.TypeName + ")";
    else if (a.GetMethod)
        text = std::string("event ") + p.TypeName;
    else if (a.GetOrd && p.Kind == vcl::tkSet)
        text = "set of " + std::to_string(p.SetSize) + (p.SetSize == 1 ? " byte" : " bytes") +
               (p.EnumCount ? ", " + std::to_string(p.EnumCount) + " members" : std::string());
    else if (a.GetOrd && p.Kind == vcl::tkClass)
        text = std::string("object ") + p.PropClass->Name;
    else if (a.GetOrd && IsBoolean(p))
        text = "Boolean";
    else if (a.GetOrd && p.Kind == vcl::tkEnumeration)
        text = "enumeration of " + std::to_string(p.EnumCount);
    else if (a.GetOrd)
        text = "integer";
    else if (a.GetStr)
        text = "string";
    else if (a.GetFloat)
        text = "float";
    else if (a.GetVariant)
        text = "variant";
    else if (a.GetPoint)
        text = "point";
    else if (a.GetRect)
        text = "rectangle";
    if (p.ReadOnly) text += ", read-only";
    if (p.FieldStore) text += ", field";
    if (p.Published) text += ", published";
    return text;
}

// Replaces the maker of a known event type or adds a new one. An index fixes each row's forwarder
// code when it is built, so a registration after that has no effect on the classes already
// indexed.
void RegisterEventForwarder(const char* typeName, TEventCodeMaker maker) {
    std::lock_guard lock(gForwardersMutex);
    for (auto& [name, m] : Forwarders())
        if (name == typeName) {
            m = maker;
            return;
        }
    Forwarders().emplace_back(typeName, maker);
}

bool IsPropertiesName(std::string_view name) noexcept {
    // The word has ten letters, so the length test rejects most names before the slower comparison
    // that ignores case.
    return name.size() == 10 && vcl::SameText(name, "Properties");
}

const std::vector<const TWrapClass*>& KnownWrapClasses() {
    return Known();
}

// Compares the framework class name exactly, case included, and not the record's own short Name.
// An unregistered class gives null.
const TWrapClass* FindWrapClass(std::string_view className) noexcept {
    std::lock_guard lock(gRegistryMutex);
    for (const TWrapClass* w : Known())
        if (className == w->Class()->Name) return w;
    return nullptr;
}

// A framework class between this one and the chain parent has no place of its own in the chain, so
// its tables count as this class's. If C derives from B and B from A, and the parent record stands
// for A, the result is C, B. A record without a parent takes the tables up to the root.
std::vector<vcl::TClass> OwnTables(const TWrapClass& w) {
    std::vector<vcl::TClass> tables;
    vcl::TClass stop = w.Parent ? w.Parent->Class() : nullptr;
    for (vcl::TClass c = w.Class(); c && c != stop; c = c->Parent)
        tables.push_back(c);
    return tables;
}

// Built on first use and then read without a lock. The acquire load pairs with the release store
// at the end, so a thread that sees the pointer also sees the filled index.
const TWrapIndex& TWrapClass::Index() const {
    if (const TWrapIndex* index = Index_.load(std::memory_order_acquire)) return *index;
    // One mutex serves all class records, so a build must not call Index() on another record, not
    // even a parent's. That is why the loop below walks the parents' tables directly.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Another thread may have finished the build while this one waited. The mutex already orders
    // the two, so a relaxed load is enough.
    if (const TWrapIndex* index = Index_.load(std::memory_order_relaxed)) return *index;
    auto index = std::make_unique<TWrapIndex>();
    // The walk TX_ReadAttribute → parent → … stands for: the first row of a
    // name along the chain is the one that answers.
    for (const TWrapClass* w = this; w; w = w->Parent)
        for (vcl::TClass table : OwnTables(*w))
            for (const vcl::TPropInfo& p : table->Props) {
                // Tables are visited from the most derived class upwards, so a redeclared property
                // hides the inherited row of the same name.
                if (index->names_.Find(p.Name)) continue;
                auto row = std::make_unique<TWrapRow>();
                row->Prop = &p;
                // The owner is the chain class whose table holds the row, which may be a parent of
                // the class being indexed. WriteEvent tests the host against this owner's wrapped
                // subclass.
                row->Owner = w;
                row->Site = TEventSite{p.Name, w->Class()->UnitName, w->Class()->Name};
                row->ForwarderCode = p.Kind == vcl::tkMethod && !p.NotHandled
                                         ? MakeForwarderCode(p.TypeName, row->Site)
                                         : nullptr;
                // The name index keeps a bare pointer while rows_ owns the row. Moving the
                // unique_ptr, or growing the vector, leaves the row at the same address, so the
                // pointer stays valid.
                index->names_.Add(p.Name, row.get());
                index->rows_.push_back(std::move(row));
            }
    for (vcl::TClass table : OwnTables(*this))
        for (const vcl::TMethodInfo& m : table->Methods) {
            index->methods_.push_back(&m);
            // Groups overloads by exact name in order of first appearance: methods A, B, A become
            // the sets {A, A} and {B}.
            auto set = std::find_if(
                index->methodSets_.begin(), index->methodSets_.end(),
                [&](const auto& rows) { return std::string_view(rows.front()->Name) == m.Name; });
            if (set == index->methodSets_.end())
                index->methodSets_.push_back({&m});
            else
                set->push_back(&m);
        }
    // Published only when complete. If anything above throws, the unique_ptr frees the partial
    // index and Index_ stays null, so the next call builds again.
    Index_.store(index.get(), std::memory_order_release);
    return *index.release(); // lives as long as the class record: the whole process
}

PPyObject ReadRow(const TWrapRow& row, vcl::TObject* host, PPyObject inst, std::string_view name) {
    TPythonEngine& e = E();
    const vcl::TPropInfo& p = *row.Prop;
    const vcl::TPropAccess& a = p.Access;
    // Event rows end here as well: a handler is kept on the script instance, and the method
    // pointer in the host has no Python form.
    if (Unconverted(p) || p.Kind == vcl::tkMethod || !p.Readable()) {
        ErrorTypeNotHandled(inst, Str(name), p.TypeName);
        return nullptr;
    }
    if (a.GetOrd) {
        std::int64_t v = a.GetOrd(host);
        switch (p.Kind) {
        case vcl::tkSet:
            return SetToList(&v, p.SetSize);
        case vcl::tkClass: {
            // Object properties travel through the ordinal accessor as a pointer widened to 64
            // bits. WriteRow does the reverse cast.
            auto* obj = reinterpret_cast<vcl::TObject*>(static_cast<std::intptr_t>(v));
            return GetPythonObject(obj, p.PropClass->UnitName, p.PropClass->Name);
        }
        default:
            return IsBoolean(p) ? e.PyBool_FromLong(v != 0) : e.PyLong_FromLongLong(v);
        }
    }
    if (a.GetStr) return e.MakePyString(a.GetStr(host));
    if (a.GetFloat) return e.PyFloat_FromDouble(a.GetFloat(host));
    if (a.GetVariant) return e.VariantAsPyObject(a.GetVariant(host));
    if (a.GetPoint) {
        TPyPoint* point = CreatePoint(a.GetPoint(host));
        return point ? point->GetSelf() : nullptr;
    }
    // Readable() was checked at the top, so a row that reaches this point is taken to have the
    // rectangle getter.
    TPyRect* rect = CreateRect(a.GetRect(host));
    return rect ? rect->GetSelf() : nullptr;
}

PPyObject WriteRow(const TWrapRow& row, vcl::TObject* host, PPyObject inst, std::string_view name,
                   PPyObject value) {
    TPythonEngine& e = E();
    const vcl::TPropInfo& p = *row.Prop;
    const vcl::TPropAccess& a = p.Access;
    // A row marked read-only reports that first, even when its type has no conversion either. The
    // type error is kept for rows a script could otherwise expect to write.
    if (!p.Writable() || Unconverted(p)) {
        if (Unconverted(p) && !p.ReadOnly)
            ErrorTypeNotHandled(inst, Str(name), p.TypeName);
        else
            ErrorPropReadOnly(inst, Str(name));
        return nullptr;
    }
    // Events leave before the value conversions: the value is a callable to store on the instance,
    // and the result comes from AddNewMember.
    if (a.SetMethod) return WriteEvent(row, host, inst, name, value);
    if (a.SetOrd) {
        std::int64_t v = 0;
        switch (p.Kind) {
        case vcl::tkSet:
            if (!e.PyList_Check(value)) {
                ErrorWrongSetPropertyType(inst, Str(name), p.TypeName);
                return nullptr;
            }
            // v starts at zero, so bytes beyond SetSize stay clear. With 3 members the mask is 7,
            // and bits 1101 become 101: the stray fourth bit never reaches the setter.
            ListToSet(value, &v, p.SetSize);
            v &= SetMask(p); // only the set's own members
            break;
        case vcl::tkClass: {
            vcl::TObject* obj = GetObjectOf(value);
            // The setter receives a bare integer and cannot tell what it points to, so the class
            // must be verified here, before the cast.
            if (!obj || !obj->InheritsFrom(p.PropClass)) {
                ErrorWrongPropertyType(inst, obj, Str(name), p.PropClass->Name);
                return nullptr;
            }
            v = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(obj));
            break;
        }
        default:
            if (IsBoolean(p)) {
                bool b = false;
                BooleanOf(value, b);
                v = b;
            } else {
                if (!IntegerOf(value, v)) return nullptr;
                // An enumeration of 3 accepts 0 to 2. Plain integers, and enumerations without a
                // known count, go to the setter without a range test.
                if (p.Kind == vcl::tkEnumeration && p.EnumCount > 0 &&
                    (v < 0 || v >= p.EnumCount)) {
                    SetError(e.PyExc_ValueError, "in object " + ObjectRepr(inst) + ", the value " +
                                                     std::to_string(v) +
                                                     " is out of range for the property " +
                                                     Str(name) + " of type " + p.TypeName);
                    return nullptr;
                }
            }
        }
        a.SetOrd(host, v);
    } else if (a.SetStr) {
        a.SetStr(host, StringOf(value));
    } else if (a.SetFloat) {
        double d = e.PyFloat_AsDouble(value);
        // As with integers, -1.0 is a legal value and counts as a failure only with an error
        // pending.
        if (d == -1.0 && e.PyErr_Occurred()) return nullptr;
        a.SetFloat(host, d);
    } else if (a.SetVariant) {
        a.SetVariant(host, e.PyObjectAsVariant(value));
    } else if (a.SetPoint) {
        vcl::TPoint pt;
        PyObjectAsPoint(value, pt);
        a.SetPoint(host, pt);
    } else {
        vcl::TRect r;
        PyObjectAsRect(value, r);
        a.SetRect(host, r);
    }
    // Success must be non-null, because SetAttr reads null without an error as "no such row" and
    // would then add a member of that name to the instance.
    return e.PyLong_FromLong(0);
}

PPyObject ReadAttribute(const TWrapClass& w, vcl::TObject* host, PPyObject inst,
                        std::string_view name) {
    // Answered before the index is searched, so the name works for every wrapped class and takes
    // precedence over a row spelled the same.
    if (IsPropertiesName(name)) return GetPropList(host);
    const TWrapRow* row = w.Index().Find(name);
    // Null has two meanings for the caller: with an error set, the row exists but could not be
    // read; without one, the chain has no such name.
    return row ? ReadRow(*row, host, inst, name) : nullptr;
}

PPyObject WriteAttribute(const TWrapClass& w, vcl::TObject* host, PPyObject inst,
                         std::string_view name, PPyObject value) {
    const TWrapRow* row = w.Index().Find(name);
    return row ? WriteRow(*row, host, inst, name, value) : nullptr;
}

vcl::TObject* CheckedHost(const TWrapClass& w, PPyObject inst) {
    vcl::TObject* host = GetObjectOf(inst);
    if (!host) {
        ErrorNoObject(inst); // replaces what GetObjectOf reported
        return nullptr;
    }
    // The class test applies only to records that ask for it. It keeps a row's accessors from
    // running on an object of an unrelated class.
    if (w.ClassTest && !host->InheritsFrom(w.Class())) {
        ErrorWrongExpectedType(inst, w.Class()->Name);
        return nullptr;
    }
    return host;
}

PPyObject GetAttr(const TWrapClass& w, PPyObject args) {
    TPythonEngine& e = E();
    PPyObject inst = nullptr;
    const char* name = nullptr;
    if (!e.PyArg_ParseTuple(args, "Os", {&inst, &name})) return nullptr;
    vcl::TObject* host = CheckedHost(w, inst);
    if (!host) return nullptr;
    PPyObject result = ReadAttribute(w, host, inst, name);
    // Reports an unknown name only when nothing else went wrong, so a conversion error from the
    // row keeps its own message.
    if (!result && !e.PyErr_Occurred()) UnknownProperty(inst, name);
    return result;
}

PPyObject SetAttr(const TWrapClass& w, PPyObject args) {
    TPythonEngine& e = E();
    PPyObject inst = nullptr;
    const char* name = nullptr;
    PPyObject value = nullptr;
    if (!e.PyArg_ParseTuple(args, "OsO", {&inst, &name, &value})) return nullptr;
    vcl::TObject* host = CheckedHost(w, inst);
    if (!host) return nullptr;
    PPyObject result = WriteAttribute(w, host, inst, name, value);
    // A name the chain does not know becomes an ordinary member of the script instance. A failed
    // write to a known row has an error pending and must not end up here.
    if (!result && !e.PyErr_Occurred()) result = AddNewMember(inst, name, value);
    return result;
}

namespace wrap_detail {

bool ObjectArg(PPyObject arg, vcl::TClass cls, bool required, int position, vcl::TObject*& out) {
    TPythonEngine& e = E();
    // Cleared first, so None for an optional argument gives true with a null object, and a caller
    // must expect that combination. On false, an error describes the argument.
    out = nullptr;
    if (arg == e.Py_None()) {
        if (required)
            SetError(e.PyExc_TypeError, "argument " + std::to_string(position) +
                                            " must be an object of class " + cls->Name +
                                            ", not None");
        return !required;
    }
    vcl::TObject* obj = GetObjectOf(arg);
    if (!obj) {
        if (!e.PyErr_Occurred()) ErrorNoObject(arg);
        return false;
    }
    if (!obj->InheritsFrom(cls)) {
        ErrorWrongExpectedType(arg, cls->Name);
        return false;
    }
    out = obj;
    return true;
}

PPyObject LinkCreated(vcl::TObject* host, PPyObject inst) {
    // Linking lets the instance's previous host object go, and with it
    // whatever that one owned: the new object too, when it was made with
    // the previous one as its owner.
    vcl::TObjectGuard alive(host);
    THostAssoc* assoc = DefInterfaceObject(host, inst, true);
    // Tested before assoc, because a host that is already gone must not be deleted again by the
    // failure branch below.
    if (!alive.Alive()) {
        if (!E().PyErr_Occurred())
            SetError(E().PyExc_RuntimeError,
                     "the new object was freed with the instance's previous "
                     "object, which owned it");
        return nullptr;
    }
    if (!assoc) {
        // Nothing owns it: it goes, and the linking error is what the script
        // sees. The error waits aside meanwhile: the object's destructor may
        // run interpreter code (a collection, a handler), which must not find
        // it pending.
        PPyObject type = nullptr, value = nullptr, traceback = nullptr;
        E().PyErr_Fetch(&type, &value, &traceback);
        delete host;
        E().PyErr_Restore(type, value, traceback);
        return nullptr;
    }
    // The script receives a new reference to the instance it passed in, so the count is raised
    // before it is returned.
    E().Py_INCREF(inst);
    return inst;
}

} // namespace wrap_detail

void RegisterWrapClasses(std::span<const TWrapClass* const> classes);

// Each record contributes its creators, named constructor plus class name, and two accessors: a
// record named Edit gives Edit_GetAttr and Edit_SetAttr.
void AddWrapperFunctions(TPythonModule& module, std::span<const TWrapClass* const> classes) {
    for (const TWrapClass* w : classes) {
        const std::string x = w->Name;
        for (const TWrapCreator& c : w->Creators)
            module.AddMethod(std::string(c.Constructor) + x, c.Entry, std::string());
        module.AddMethod(x + "_GetAttr", w->GetAttr, std::string());
        module.AddMethod(x + "_SetAttr", w->SetAttr, std::string());
        // Only a wrapped subclass with a Create function can be made from its class, so the others
        // are not registered.
        if (w->Wrapped->Create) vcl::RegisterClass(w->Wrapped);
    }
    RegisterWrapClasses(classes);
}

void RegisterWrapClasses(std::span<const TWrapClass* const> classes) {
    std::lock_guard lock(gRegistryMutex);
    // Records are compared by address and a known one is skipped, so registering a list twice
    // keeps the first order and adds no duplicates.
    for (const TWrapClass* w : classes)
        if (std::find(Known().begin(), Known().end(), w) == Known().end()) Known().push_back(w);
}

} // namespace pyhost
