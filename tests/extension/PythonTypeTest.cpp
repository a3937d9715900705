// Host-implemented types: layout, slot wiring, attribute lookup, protocols
// seen from scripts, errors at the boundary and instance lifetime.

#include "HostTypesFixture.h"

#include "engine/PythonErrors.h"
#include "extension/PythonType.h"
#include "vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace pyhost::testing {
namespace {

TPythonEngine& Py() {
    return GetPythonEngine();
}

// Upper-case digits without prefix or padding, the form in which the default repr prints an
// address. A 64-bit address needs at most 16 digits and the final zero, so 32 characters are
// enough.
std::string Hex(const void* p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
    return buf;
}

// ---- Test classes ------------------------------------------------------------------

/// Overrides nothing; offers one method that reports the host address of self.
class TFoo : public TCountedObject {
public:
    using TCountedObject::TCountedObject;
    // The tests pass this class to SetPyObjectClass and do nothing more, so this static hook is
    // what brings whoami into the type.
    static void RegisterMethods(TPythonType* type) { type->AddMethod("whoami", &WhoAmI, nullptr); }
    // The interpreter passes self as a Python object, whose address differs from that of the C++
    // object. PythonToHost converts it, so the script gets the host address.
    static py::PPyObject WhoAmI(py::PPyObject self, py::PPyObject) noexcept {
        return Py().PyLong_FromUnsignedLongLong(
            reinterpret_cast<std::uintptr_t>(PythonToHost(self)));
    }
};

/// Overrides only Repr.
class TReprOnly : public TCountedObject {
public:
    using TCountedObject::TCountedObject;
    // Str is not overridden, so str() of such an object also ends here.
    py::PPyObject Repr() override { return Py().PyUnicode_FromString("repr-only"); }
};

/// A number: add, subtract, negate, truth, int, float, compare, hash.
class TNum : public TCountedObject {
public:
    long Value = 0;
    explicit TNum(TPythonType* type) : TCountedObject(type) {}
    TNum(TPythonType* type, py::PPyObject args) : TCountedObject(type) {
        // The argument is optional: without one, Value stays 0. A constructor cannot return a
        // failure, so a bad argument leaves the Python error pending, and creation then gives null
        // and frees the object.
        Py().PyArg_ParseTuple(args, "|l:CreateNum", {&Value});
    }
    // Returns a new reference, or throws if CreateInstance does. Going through PythonType gives
    // the result the type of the operand, so a TRightNum produces another TRightNum and the cast
    // holds.
    py::PPyObject Make(long v) {
        py::PPyObject obj = PythonType->CreateInstance();
        static_cast<TNum*>(PythonToHost(obj))->Value = v;
        return obj;
    }
    /// The other operand's value: a TNum or an int.
    bool Other(py::PPyObject other, long& v) {
        // Compares the exact type, which is enough because scripts cannot derive from these types.
        // A match also guarantees that the cast below is valid.
        if (other->ob_type == PythonType->GetTypePtr()) {
            v = static_cast<TNum*>(PythonToHost(other))->Value;
            return true;
        }
        v = Py().PyLong_AsLong(other);
        // PyLong_AsLong returns -1 both for the number -1 and for a failure, so the pending error
        // decides. When this returns false the error stays set, and the operators just return
        // null.
        return !(v == -1 && Py().PyErr_Occurred());
    }
    py::PPyObject NbAdd(py::PPyObject other) override {
        long v;
        return Other(other, v) ? Make(Value + v) : nullptr;
    }
    py::PPyObject NbSubstract(py::PPyObject other) override {
        long v;
        return Other(other, v) ? Make(Value - v) : nullptr;
    }
    py::PPyObject NbNegative() override { return Make(-Value); }
    int NbNonZero() override { return Value != 0; }
    py::PPyObject NbInt() override { return Py().PyLong_FromLong(Value); }
    py::PPyObject NbFloat() override { return Py().PyFloat_FromDouble(static_cast<double>(Value)); }
    // Casts without checking, so other must be an object of this same type. Comparisons with
    // foreign types are settled before this point, as `a == 7` giving False shows.
    int Compare(py::PPyObject other) override {
        long v = static_cast<TNum*>(PythonToHost(other))->Value;
        return Value < v ? -1 : Value > v ? 1 : 0;
    }
    // A Value of -1 would be taken for the error result, so the caller turns it into -2; this
    // method need not care.
    py::Py_hash_t Hash() override { return Value; }
    py::PPyObject Repr() override {
        return Py().PyUnicode_FromString(("Num(" + std::to_string(Value) + ")").c_str());
    }
};

/// A number that also takes the right-hand place of subtraction,
/// multiplication and power (`1 - n`, `3 * n`, `2 ** n`).
class TRightNum : public TNum {
public:
    using TNum::TNum;
    // Here self is the right operand, so the order is turned round: for `1 - a` with a = 7, v is 1
    // and the result is -6.
    py::PPyObject NbRSubstract(py::PPyObject other) override {
        long v;
        return Other(other, v) ? Make(v - Value) : nullptr;
    }
    py::PPyObject NbMultiply(py::PPyObject other) override {
        long v;
        return Other(other, v) ? Make(Value * v) : nullptr;
    }
    // Multiplication gives the same result from either side, so the left-hand version serves for
    // both.
    py::PPyObject NbRMultiply(py::PPyObject other) override { return NbMultiply(other); }
    py::PPyObject NbRPower(py::PPyObject other, py::PPyObject modulo) override {
        long v, r = 1;
        // Python passes None as the modulo for the plain ** operator. A real modulo and an
        // unusable operand both end in this TypeError, which replaces whatever Other left pending.
        if (modulo != Py()._Py_NoneStruct || !Other(other, v))
            return Py().PyErr_SetString(*Py().PyExc_TypeError, "no modulo"), nullptr;
        // The other operand is the base and Value the exponent: for `2 ** b` with b = 2, r goes 1,
        // 2, 4. An exponent of zero or less leaves 1.
        for (long i = 0; i < Value; ++i)
            r *= v;
        return Make(r);
    }
};

/// A sequence of integers; slices report the indexes they were given.
class TSeq : public TCountedObject {
public:
    std::vector<long> Items{0, 10, 20, 30, 40};
    std::string LastAssSlice;
    using TCountedObject::TCountedObject;
    py::Py_ssize_t SqLength() override { return static_cast<py::Py_ssize_t>(Items.size()); }
    py::PPyObject SqItem(py::Py_ssize_t i) override {
        // Index 99 is a trigger for a C++ exception. Any other index outside the items sets
        // IndexError, which is also how Python's loops over a sequence learn that it has ended.
        if (i == 99) throw vcl::EListError("List index out of bounds (99)");
        if (i < 0 || i >= SqLength()) {
            Py().PyErr_SetString(*Py().PyExc_IndexError, "Seq index out of range");
            return nullptr;
        }
        return Py().PyLong_FromLong(Items[static_cast<std::size_t>(i)]);
    }
    // Hands the two bounds back as a tuple, so that a script sees exactly which indexes reached
    // the host.
    py::PPyObject SqSlice(py::Py_ssize_t i1, py::Py_ssize_t i2) override {
        return Py().Py_BuildValue("(LL)", {static_cast<long long>(i1), static_cast<long long>(i2)});
    }
    int SqAssItem(py::Py_ssize_t i, py::PPyObject value) override {
        if (i < 0 || i >= SqLength()) {
            Py().PyErr_SetString(*Py().PyExc_IndexError, "Seq assignment index out of range");
            return -1;
        }
        // A null value means `del s[i]`: the item is erased and later ones move down by one.
        if (!value)
            Items.erase(Items.begin() + i);
        else
            Items[static_cast<std::size_t>(i)] = Py().PyLong_AsLong(value);
        return 0;
    }
    int SqAssSlice(py::Py_ssize_t i1, py::Py_ssize_t i2, py::PPyObject value) override {
        // Notes the call and leaves Items alone, so later checks of Items show the effect of
        // single-item operations and nothing else.
        LastAssSlice = std::to_string(i1) + ":" + std::to_string(i2) + (value ? " set" : " del");
        return 0;
    }
    py::PPyObject SqConcat(py::PPyObject other) override {
        return Py().PyLong_FromLong(static_cast<long>(Items.size() + Py().PyObject_Length(other)));
    }
    py::PPyObject SqRepeat(py::Py_ssize_t count) override {
        return Py().PyLong_FromLong(static_cast<long>(Items.size()) * static_cast<long>(count));
    }
};

/// A mapping of text keys to objects.
class TMap : public TCountedObject {
public:
    std::map<std::string, long> Entries;
    using TCountedObject::TCountedObject;
    py::Py_ssize_t MpLength() override { return static_cast<py::Py_ssize_t>(Entries.size()); }
    py::PPyObject MpSubscript(py::PPyObject key) override {
        auto it = Entries.find(Py().PyObjectAsString(key));
        if (it == Entries.end()) {
            // The key object itself is set as the error's value, not its text, so the script sees
            // it quoted: KeyError: 'y'.
            Py().PyErr_SetObject(*Py().PyExc_KeyError, key);
            return nullptr;
        }
        return Py().PyLong_FromLong(it->second);
    }
    int MpAssSubscript(py::PPyObject key, py::PPyObject value) override {
        std::string k = Py().PyObjectAsString(key);
        // Python calls the same slot for assignment and for `del m[key]`; a null value marks the
        // deletion.
        if (!value)
            Entries.erase(k);
        else
            Entries[k] = Py().PyLong_AsLong(value);
        return 0;
    }
};

// ---- Layout ---------------------------------------------------------------------------

TEST(PyObjectLayout, PythonObjectIsHostAddressPlusOnePointer) {
    // The type has no engine. The layout is a matter of the C++ object alone and can be checked
    // without an interpreter.
    TPythonType type(nullptr);
    TFoo foo(&type);
    --TCounted::Live; // made on the stack, never handed to Python
    auto* self = foo.GetSelf();
    // One pointer of the C++ object comes before the Python header. On a 64-bit build self
    // therefore lies 8 bytes above foo, and a plain cast between the two would read the wrong
    // fields.
    EXPECT_EQ(reinterpret_cast<char*>(self), reinterpret_cast<char*>(&foo) + sizeof(void*));
    EXPECT_EQ(&self->ob_refcnt, &foo.ob_refcnt);
    EXPECT_EQ(self->ob_refcnt, 1);
    EXPECT_EQ(PythonToHost(self), &foo);
    // Adjust rewrites the pointer in place, from the Python address to the host address, and so
    // must agree with PythonToHost.
    void* var = self;
    TPyObject::Adjust(&var);
    EXPECT_EQ(var, &foo);
    EXPECT_EQ(foo.PythonType, &type);
    EXPECT_EQ(foo.GetModule(), nullptr);
    ++TCounted::Live;
}

TEST(TypeServices, DefaultsAndAssign) {
    TTypeServices a;
    // The bits are 1, 2, 3 and 6: 2 + 4 + 8 + 64 = 78. The published default further down has to
    // be the same number.
    EXPECT_EQ(a.Basic.Bits(), 78u); // bsGetAttr, bsSetAttr, bsRepr, bsStr
    EXPECT_TRUE(a.Number.Empty() && a.Sequence.Empty() && a.Mapping.Empty());
    TTypeServices b;
    // Each set gets its last member, at bits 9, 22, 6 and 2. A member added or removed before it
    // would shift the bit and fail the checks below.
    b.Basic = {bsCall};
    b.Number = {nsHex};
    b.Sequence = {ssAssSlice};
    b.Mapping = {msAssSubscript};
    a.Assign(&b);
    EXPECT_EQ(a.Basic.Bits(), 1u << 9);
    EXPECT_EQ(a.Number.Bits(), 1u << 22);
    EXPECT_EQ(a.Sequence.Bits(), 1u << 6);
    EXPECT_EQ(a.Mapping.Bits(), 1u << 2);
    vcl::TPersistent other;
    EXPECT_THROW(a.Assign(&other), vcl::EConvertError);
}

TEST(TypeServices, PublishedProperties) {
    TPythonType type(nullptr);
    EXPECT_EQ(vcl::GetStrProp(&type, vcl::GetPropInfo(&type, "Prefix")), "Create");
    // Property names are found regardless of case, so "typename" reaches TypeName.
    vcl::SetStrProp(&type, vcl::GetPropInfo(&type, "typename"), "Point");
    EXPECT_EQ(type.TypeName(), "Point");
    const vcl::TPropInfo* basic = vcl::GetPropInfo(TTypeServices::StaticClass(), "Basic");
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(basic->Kind, vcl::tkSet);
    EXPECT_EQ(basic->Default, 78);
    EXPECT_STREQ(basic->EnumNames[bsCall], "bsCall");
    // A set property is written as a bit mask and replaced as a whole: after this bsHash is the
    // one service left and the four defaults are gone.
    vcl::SetOrdProp(&type.Services(), basic, 1 << bsHash);
    EXPECT_EQ(type.Services().Basic, TBasicServices{bsHash});
}

// ---- Slot wiring ---------------------------------------------------------------------

struct SlotCase {
    const char* Name;
    TBasicServices Basic;
    TNumberServices Number;
    TSequenceServices Sequence;
    TMappingServices Mapping;
    std::set<int> Expected; // besides tp_dealloc and tp_new, which every type has
};

// Found by GoogleTest through the argument's namespace. Without it a failing case would be printed
// as raw bytes rather than by name.
void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.Name;
}

class SlotWiring : public HostTypesFixture, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(SlotWiring, ChosenServicesFillExactlyTheirSlots) {
    const SlotCase& c = GetParam();
    // With false the type is not tied to the module, so it is built on its own when the engine
    // starts.
    TPythonType* type = NewType("Wired", false);
    type->Services().Basic = c.Basic;
    type->Services().Number = c.Number;
    type->Services().Sequence = c.Sequence;
    type->Services().Mapping = c.Mapping;
    type->SetPyObjectClass<TFoo>();
    Start();
    if (Engine->PythonMinorVersion() < 10)
        GTEST_SKIP() << "PyType_GetSlot reads static types from 3.10 on";

    std::set<int> expected = c.Expected;
    expected.insert({py::slot::tp_dealloc, py::slot::tp_new});
    std::set<int> built;
    for (const auto& s : type->BuiltSlots())
        built.insert(s.slot);
    // Compares whole sets, so a slot filled without being asked for fails just as a missing one
    // does.
    EXPECT_EQ(built, expected);

    // The slots of `object` show what a type merely inherits. EvalString gives a new reference,
    // released at the end of the test.
    py::PPyObject object = Engine->EvalString("object");
    auto* objectType = reinterpret_cast<py::PPyTypeObject>(object);
    // These slots hold data such as the name of the base or a table, so comparing them with a
    // service's function would mean nothing.
    const std::set<int> notFunctions = {py::slot::tp_base,    py::slot::tp_bases,
                                        py::slot::tp_doc,     py::slot::tp_methods,
                                        py::slot::tp_members, py::slot::tp_getset};
// Picks the number out of each name and number pair, so the list of all slots turns into a plain
// list of ids for the loop.
#define SLOT_ID(name, number) number,
    for (int id : {PYHOST_PY_TYPE_SLOTS(SLOT_ID)}) {
#undef SLOT_ID
        if (notFunctions.count(id)) continue;
        void* value = Engine->PyType_GetSlot(type->GetTypePtr(), id);
        if (expected.count(id)) {
            auto it = std::find_if(type->BuiltSlots().begin(), type->BuiltSlots().end(),
                                   [&](const py::PyType_Slot& s) { return s.slot == id; });
            EXPECT_EQ(value, it->pfunc) << "slot " << id;
        } else if (!(id == py::slot::tp_hash && expected.count(py::slot::tp_richcompare))) {
            // Not ours: empty, or what every object inherits (a type that
            // compares but does not hash is unhashable in Python 3).
            EXPECT_TRUE(value == nullptr || value == Engine->PyType_GetSlot(objectType, id))
                << "slot " << id << " is set";
        }
    }
    Engine->Py_DECREF(object);
}

// Some services have no slot in Python 3 and must fill none, some fill a slot with a newer name,
// and slices share the two mapping slots. "Everything" therefore turns 10 + 23 + 7 + 3 = 43
// services into 36 slots: 9 basic, 19 number, 5 sequence and 3 mapping.
INSTANTIATE_TEST_SUITE_P(
    Services, SlotWiring,
    ::testing::Values(SlotCase{"Default",
                               TTypeServices::DefaultBasic,
                               {},
                               {},
                               {},
                               {py::slot::tp_getattr, py::slot::tp_setattr, py::slot::tp_repr,
                                py::slot::tp_str}},
                      SlotCase{"LengthOnly", {}, {}, {ssLength}, {}, {py::slot::sq_length}},
                      SlotCase{"NoPython3Slot", {bsPrint}, {nsCoerce, nsOct, nsHex}, {}, {}, {}},
                      SlotCase{"Python3Names",
                               {bsCompare},
                               {nsDivide, nsNonZero, nsLong},
                               {},
                               {},
                               {py::slot::tp_richcompare, py::slot::nb_true_divide,
                                py::slot::nb_bool, py::slot::nb_int}},
                      SlotCase{"IntBeforeLong", {}, {nsInt, nsLong}, {}, {}, {py::slot::nb_int}},
                      SlotCase{"SlicesThroughSubscript",
                               {},
                               {},
                               {ssSlice, ssAssSlice},
                               {},
                               {py::slot::mp_subscript, py::slot::mp_ass_subscript}},
                      SlotCase{"Everything",
                               TBasicServices::FromBits(0x3FF),
                               TNumberServices::FromBits(0x7FFFFF),
                               TSequenceServices::FromBits(0x7F),
                               TMappingServices::FromBits(0x7),
                               {py::slot::tp_getattr,       py::slot::tp_setattr,
                                py::slot::tp_repr,          py::slot::tp_richcompare,
                                py::slot::tp_hash,          py::slot::tp_str,
                                py::slot::tp_getattro,      py::slot::tp_setattro,
                                py::slot::tp_call,          py::slot::nb_add,
                                py::slot::nb_subtract,      py::slot::nb_multiply,
                                py::slot::nb_true_divide,   py::slot::nb_remainder,
                                py::slot::nb_divmod,        py::slot::nb_power,
                                py::slot::nb_negative,      py::slot::nb_positive,
                                py::slot::nb_absolute,      py::slot::nb_bool,
                                py::slot::nb_invert,        py::slot::nb_lshift,
                                py::slot::nb_rshift,        py::slot::nb_and,
                                py::slot::nb_xor,           py::slot::nb_or,
                                py::slot::nb_int,           py::slot::nb_float,
                                py::slot::sq_length,        py::slot::sq_concat,
                                py::slot::sq_repeat,        py::slot::sq_item,
                                py::slot::sq_ass_item,      py::slot::mp_subscript,
                                py::slot::mp_ass_subscript, py::slot::mp_length}}),
    [](const auto& info) { return std::string(info.param.Name); });

// ---- Publishing, creation, attributes ----------------------------------------------------

class PythonTypeTest : public HostTypesFixture {};

TEST_F(PythonTypeTest, CreationFunctionIsPrefixPlusTypeNameFixedWhenModuleIsSet) {
    TPythonType* type = NewType("Point");
    EXPECT_EQ(type->Prefix(), "Create");
    EXPECT_EQ(type->CreateFuncName(), "CreatePoint");
    // The creation function took its name when NewType set the module. From here on just the
    // type's own name changes, so the script calls CreatePoint and gets an object of type Renamed.
    type->SetTypeName("Renamed"); // too late for the creation function
    type->SetPyObjectClass<TFoo>();
    Start();
    Exec("import spam\np = spam.CreatePoint()");
    EXPECT_EQ(Eval("type(p) is spam.Renamed"), "True");
    EXPECT_EQ(Eval("hasattr(spam, 'CreateRenamed')"), "False");
    EXPECT_EQ(Eval("type(p).__name__"), "Renamed");
    EXPECT_EQ(Engine->TypeByName("Renamed"), type->GetTypePtr());
}

TEST_F(PythonTypeTest, TypeInitialisedBeforeItsModuleIsPublishedByTheModule) {
    TPythonType* type = NewType("Early");
    type->SetPyObjectClass<TFoo>();
    // Leaving and rejoining puts the module behind the type among the engine's clients. The type
    // is then built first and has to wait until its module exists.
    Module->SetEngine(nullptr); // register the module again, after the type
    Module->SetEngine(Engine);
    Start();
    EXPECT_EQ(Module->ClientCount(), 1);
    EXPECT_EQ(Eval("__import__('spam').Early.__name__"), "Early");
    EXPECT_EQ(Eval("type(__import__('spam').CreateEarly()).__name__"), "Early");
}

// A type that leaves while it waits for its module must be off the module's
// list by the time the module publishes its types (freed memory otherwise).
TEST_F(PythonTypeTest, TypeThatLeavesWhileWaitingIsNotPublished) {
    struct Leavers {
        TPythonType* Gone;
        TPythonType* Moved;
        // Runs from the module's OnInitialization, when the types are already waiting but not yet
        // published. One type is destroyed and the other merely moved away, so both ways off the
        // list are tried.
        void Leave(vcl::TObject*) {
            delete Gone;
            Moved->SetModule(nullptr);
        }
    };
    Leavers leavers{NewType("Gone"), NewType("Moved")};
    leavers.Gone->SetPyObjectClass<TFoo>();
    leavers.Moved->SetPyObjectClass<TFoo>();
    NewType("Stays")->SetPyObjectClass<TFoo>();
    Module->SetEngine(nullptr); // register the module again, after the types
    Module->SetEngine(Engine);
    Module->OnInitialization = vcl::TNotifyEvent(&leavers, &Leavers::Leave);
    Start();
    // leavers is a local variable, so the handler is taken off before the test ends and no later
    // event can reach it.
    Module->OnInitialization = nullptr;
    EXPECT_EQ(Module->ClientCount(), 1);
    EXPECT_EQ(Eval("[n for n in ('Gone', 'Moved', 'Stays') if hasattr(__import__('spam'), n)]"),
              "['Stays']");
}

TEST_F(PythonTypeTest, TypesAreNamedAfterTheirModule) {
    NewType("Foo")->SetPyObjectClass<TFoo>();
    TPythonType* loose = NewType("Loose", false);
    loose->SetPyObjectClass<TFoo>();
    Start();
    // A type without a module is not visible to scripts, so it is put into the main dictionary by
    // hand. The header at ob_base is what makes the type pointer usable as an object.
    Engine->PyDict_SetItemString(MainDict(), "Loose", &loose->GetTypePtr()->ob_base);
    Exec("import spam\nFoo = type(spam.CreateFoo())");
    EXPECT_EQ(Eval("Foo.__module__, Foo.__name__, Foo.__qualname__, repr(Foo)"),
              "('spam', 'Foo', 'Foo', \"<class 'spam.Foo'>\")");
    EXPECT_EQ(Eval("Loose.__module__, Loose.__name__"), "('builtins', 'Loose')");
}

TEST_F(PythonTypeTest, TypeAddedToAMadeModuleIsPublishedAtOnce) {
    Start();
    TPythonType* type = NewType("Later", false);
    type->SetPyObjectClass<TFoo>();
    // The engine is already running, so nobody else initialises this type. It must be built before
    // AddTypeVar can put it and its creation function into the module.
    type->Initialize();
    type->SetModule(Module); // the module exists already
    type->AddTypeVar();
    EXPECT_EQ(Eval("type(__import__('spam').CreateLater()) is __import__('spam').Later"), "True");
}

TEST_F(PythonTypeTest, DefaultReprStrAndUnknownAttribute) {
    NewType("Foo")->SetPyObjectClass<TFoo>();
    NewType("ReprOnly")->SetPyObjectClass<TReprOnly>();
    Start();
    Exec(R"(
import spam
f = spam.CreateFoo()
r = spam.CreateReprOnly()
try:
    f.nope
except AttributeError as e:
    message = str(e)
)");
    py::PPyObject f = Engine->EvalString("f");
    // The repr shows the host address and not the Python one, which is why f is fetched and
    // converted first.
    EXPECT_EQ(Eval("repr(f)"), "<TFoo at " + Hex(PythonToHost(f)) + ">");
    EXPECT_EQ(Eval("str(f) == repr(f)"), "True");
    EXPECT_EQ(Eval("str(r)"), "repr-only");
    EXPECT_EQ(Eval("message"), "Unknown attribute \"nope\"");
    EXPECT_EQ(Eval("f.__class__ is spam.Foo"), "True"); // Python's own attributes still work
    Engine->Py_DECREF(f);
}

TEST_F(PythonTypeTest, RegisteredMethodIsCalledWithTheObjectAsSelf) {
    NewType("Foo")->SetPyObjectClass<TFoo>();
    Start();
    Exec("import spam\nf = spam.CreateFoo()");
    py::PPyObject f = Engine->EvalString("f");
    // GetSelf and PythonToHost undo each other, so going there and back must give the same
    // pointer.
    EXPECT_EQ(PythonToHost(f)->GetSelf(), f);
    EXPECT_EQ(Eval("f.whoami()"),
              std::to_string(reinterpret_cast<std::uintptr_t>(PythonToHost(f))));
    EXPECT_EQ(Eval("callable(f.whoami)"), "True");
    Engine->Py_DECREF(f);
}

TEST_F(PythonTypeTest, ScriptsCannotInstantiateTheTypeDirectly) {
    NewType("Foo")->SetPyObjectClass<TFoo>();
    Start();
    Exec(R"(
import spam
try:
    type(spam.CreateFoo())()
except TypeError as e:
    message = str(e)
)");
    EXPECT_EQ(Eval("message"), "cannot create 'Foo' instances");
    EXPECT_EQ(Eval("spam.Foo.__flags__ & (1 << 10)"), "0"); // not subclassable
}

TEST_F(PythonTypeTest, CreateInstanceFromHostAndItsErrors) {
    TPythonType* type = NewType("Num");
    EXPECT_THROW(type->CreateInstance(), vcl::Exception); // not built yet
    Start();
    // The type is built by now but does not yet know which C++ class to create. The class may be
    // set even this late; the next calls succeed.
    EXPECT_THROW(type->CreateInstance(), vcl::Exception); // no PyObjectClass
    type->SetPyObjectClass<TNum>();
    py::PPyObject n = type->CreateInstance();
    ASSERT_NE(n, nullptr);
    // The caller owns this single reference, so the Py_DECREF below destroys the host object too
    // and brings Live back to 0.
    EXPECT_EQ(n->ob_refcnt, 1);
    EXPECT_EQ(n->ob_type, type->GetTypePtr());
    EXPECT_EQ(PythonToHost(n)->GetModule(), Module);
    Engine->Py_DECREF(n);
    EXPECT_EQ(TCounted::Live, 0);
    // A constructor that leaves an error pending: null, and nothing kept.
    Exec(R"(
import spam
try:
    spam.CreateNum("x")
except TypeError:
    failed = True
)");
    EXPECT_EQ(Eval("failed"), "True");
    EXPECT_EQ(TCounted::Live, 0);
}

// ---- Protocols from scripts -----------------------------------------------------------

TEST_F(PythonTypeTest, NumberProtocol) {
    TPythonType* type = NewType("Num");
    // Services are chosen before Start because the slots are filled when the type is built.
    // Include adds to the default basic services, whereas the assignment on the next line replaces
    // the number set.
    type->Services().Basic.Include(bsCompare).Include(bsHash);
    type->Services().Number = {nsAdd, nsSubstract, nsNegative, nsNonZero, nsInt, nsFloat};
    type->SetPyObjectClass<TNum>();
    Start();
    Exec("import spam\na = spam.CreateNum(7)\nb = spam.CreateNum(2)");
    const std::pair<const char*, const char*> cases[] = {
        {"a + b", "Num(9)"},
        {"a - b", "Num(5)"},
        {"a + 1", "Num(8)"},
        {"-a", "Num(-7)"},
        {"bool(spam.CreateNum(0)), bool(a)", "(False, True)"},
        {"int(a), float(b)", "(7, 2.0)"},
        {"a > b, a < b, a == spam.CreateNum(7), a != b", "(True, False, True, True)"},
        {"a == 7", "False"}, // other types are not compared
        {"hash(a)", "7"},
        {"hash(spam.CreateNum(-1))", "-2"}, // -1 is the error result: remapped as Python does
        {"{a: 1}[a]", "1"},
    };
    for (const auto& [expr, expected] : cases)
        EXPECT_EQ(Eval(expr), expected) << expr;
    // The host object on the right of a foreign left operand is never
    // mistaken for the left one.
    Exec(R"(
try:
    1 + a
except TypeError:
    reflected = 'TypeError'
)");
    // The int declines first, then Python offers the operands to this type with the int still on
    // the left. TNum has no reflected addition, so it declines as well and Python raises the
    // TypeError.
    EXPECT_EQ(Eval("reflected"), "TypeError");
}

TEST_F(PythonTypeTest, ReflectedOperatorsSeeTheHostObjectOnTheRight) {
    TPythonType* type = NewType("RightNum");
    // nsAdd is chosen although the class has no reflected addition; `1 + a` below needs the slot
    // to be filled to show that the type declines by itself.
    type->Services().Number = {nsAdd, nsSubstract, nsMultiply, nsPower};
    type->SetPyObjectClass<TRightNum>();
    Start();
    Exec("import spam\na = spam.CreateRightNum(7)\nb = spam.CreateRightNum(2)");
    const std::pair<const char*, const char*> cases[] = {
        {"a - 1, 1 - a", "(Num(6), Num(-6))"}, // not commutative: each side is seen
        {"a - b, b - a", "(Num(5), Num(-5))"},
        {"3 * a, a * 3", "(Num(21), Num(21))"},
        {"2 ** b", "Num(4)"},
        {"type(1 - a).__name__", "RightNum"},
    };
    for (const auto& [expr, expected] : cases)
        EXPECT_EQ(Eval(expr), expected) << expr;
    // Without a reflected operation of its own the type declines, as documented.
    EXPECT_EQ(ErrorOf("1 + a"),
              "TypeError: unsupported operand type(s) for +: 'int' and 'spam.RightNum'");
    // A modulo other than None gets as far as NbRPower, whose own error comes back in place of
    // Python's general message about operands.
    EXPECT_EQ(ErrorOf("pow(2, a, 5)"), "TypeError: no modulo");
}

TEST_F(PythonTypeTest, SequenceProtocolWithSlicesThroughTheAdapter) {
    TPythonType* type = NewType("Seq");
    type->Services().Sequence = TSequenceServices::FromBits(0x7F);
    type->SetPyObjectClass<TSeq>();
    Start();
    Exec("import spam, sys\ns = spam.CreateSeq()");
    // The type offers no iterator, so list() and `in` ask for items 0, 1, 2 and so on until index
    // 5 raises IndexError. A negative bound has the length added before SqSlice sees it: -2 and -1
    // become 3 and 4.
    const std::pair<const char*, const char*> cases[] = {
        {"len(s)", "5"},
        {"s[1], s[-1]", "(10, 40)"},
        {"list(s)", "[0, 10, 20, 30, 40]"},
        {"20 in s, 25 in s", "(True, False)"},
        {"s[1:3]", "(1, 3)"},
        {"s[-2:-1]", "(3, 4)"}, // negative indexes count from the end
        {"s[:2]", "(0, 2)"},
        {"s[2:] == (2, sys.maxsize)", "True"}, // open end: the largest index
        {"s + [1, 2]", "7"},
        {"s * 3", "15"},
    };
    for (const auto& [expr, expected] : cases)
        EXPECT_EQ(Eval(expr), expected) << expr;

    auto* seq = static_cast<TSeq*>(PythonToHost(Engine->EvalString("s")));
    // The reference from EvalString is dropped at once. The script's variable s keeps the object
    // alive, so seq stays valid until the end.
    Engine->Py_DECREF(seq->GetSelf());
    Exec("s[0] = 5\ns[-1] = 45\ns[1:-1] = [7]");
    EXPECT_EQ(seq->Items, (std::vector<long>{5, 10, 20, 30, 45}));
    // The bounds 1 and -1 arrive as 1 and 4. Items 0 and 4 were changed by the single assignments,
    // to 5 and 45.
    EXPECT_EQ(seq->LastAssSlice, "1:4 set");
    Exec("del s[1:]\ndel s[0]");
    // The open end arrives as the largest index and is not cut to the length. This deletion was
    // just noted, so it is `del s[0]` that removed the 5 from Items.
    EXPECT_EQ(seq->LastAssSlice, "1:" + std::to_string(PTRDIFF_MAX) + " del");
    EXPECT_EQ(seq->Items, (std::vector<long>{10, 20, 30, 45}));
    Exec(R"(
def error_of(f):
    try:
        f()
    except Exception as e:
        return type(e).__name__ + ': ' + str(e)
)");
    EXPECT_EQ(Eval("error_of(lambda: s[10])"), "IndexError: Seq index out of range");
    EXPECT_EQ(Eval("error_of(lambda: s['x'])"),
              "TypeError: 'str' object cannot be interpreted as an integer");
    // SqSlice has no place for a step, so the adapter refuses any step other than 1 before the
    // host is asked.
    EXPECT_EQ(Eval("error_of(lambda: s[::2])"),
              "TypeError: Seq indices must be integers or slices of step 1");
    // A C++ exception inside an operation reaches the script as a Python exception.
    EXPECT_EQ(Eval("error_of(lambda: s[99]).endswith('List index out of bounds (99)')"), "True");
}

TEST_F(PythonTypeTest, MappingProtocol) {
    TPythonType* type = NewType("Map");
    type->Services().Mapping = TMappingServices::FromBits(0x7);
    type->SetPyObjectClass<TMap>();
    Start();
    Exec(R"(
import spam
m = spam.CreateMap()
m['x'] = 3
m['y'] = 4
del m['y']
)");
    EXPECT_EQ(Eval("m['x'], len(m)"), "(3, 1)");
    EXPECT_EQ(ErrorOf("m['y']"), "KeyError: 'y'");
}

// ---- Lifetime ---------------------------------------------------------------------------

TEST_F(PythonTypeTest, InstancesAreFreedWhenTheScriptDropsThem) {
    TPythonType* type = NewType("Seq");
    type->Services().Sequence = {ssLength, ssItem};
    type->SetPyObjectClass<TSeq>();
    Start();
    // list() copies the numbers out, so first does not hold objs[0]. The loop variable stays
    // inside the comprehension, which leaves objs as the sole holder of all 50.
    Exec("import spam\nobjs = [spam.CreateSeq() for _ in range(50)]\nfirst = list(objs[0])");
    EXPECT_EQ(TCounted::Live, 50);
    Exec("del objs");
    EXPECT_EQ(TCounted::Live, 0);
    EXPECT_EQ(Eval("spam.Seq.__name__"), "Seq"); // the type outlives its instances
}

TEST_F(PythonTypeTest, InstancesOfADestroyedTypeRefuseCleanly) {
    TPythonType* type = NewType("Num");
    // Hash, add, truth and item are chosen so that each of these operations has a slot of this
    // type. Without them Python would answer by itself, for example with its default hash, and no
    // refusal could be seen.
    type->Services().Basic.Include(bsHash);
    type->Services().Number = {nsAdd, nsNonZero};
    type->Services().Sequence = {ssItem};
    type->SetPyObjectClass<TNum>();
    Start();
    Exec("import spam\nkept = spam.CreateNum(3)\nmake = spam.CreateNum\nother = spam.CreateNum(4)");
    EXPECT_EQ(type->InstanceCount(), 2u);
    // host is used after the type is deleted. That is valid because the script's variable kept
    // still holds the object.
    auto* host = PythonToHost(Engine->EvalString("kept"));
    Engine->Py_DECREF(host->GetSelf());
    delete type;
    // The destructor clears this link in every living instance. An operation that finds it null
    // raises an error instead of following a dangling pointer.
    EXPECT_EQ(host->PythonType, nullptr);
    EXPECT_EQ(host->GetModule(), nullptr);
    Exec(R"(
def error_of(f):
    try:
        f()
    except RuntimeError as e:
        return str(e)
)");
    const char* gone = "The host type \"Num\" no longer exists";
    // Each expression enters through another slot, and the last one through the creation function.
    // TNum has no SqItem of its own, yet `kept[0]` gives the same message, so the check comes
    // before the call to the host.
    for (const char* expr :
         {"error_of(lambda: repr(kept))", "error_of(lambda: hash(kept))",
          "error_of(lambda: kept + other)", "error_of(lambda: bool(kept))",
          "error_of(lambda: kept[0])", "error_of(lambda: kept.anything)", "error_of(make)"})
        EXPECT_EQ(Eval(expr), gone) << expr;
    // Destroying the type does not destroy its instances; both are freed when the script lets go
    // of them.
    EXPECT_EQ(TCounted::Live, 2);
    Exec("del kept, other");
    EXPECT_EQ(TCounted::Live, 0);
}

TEST_F(PythonTypeTest, InstancesOutliveTheFinalisedType) {
    TPythonType* type = NewType("Foo");
    type->SetPyObjectClass<TFoo>();
    Start();
    Exec("import spam\nkept = spam.CreateFoo()");
    // Unlike the test before, the component lives on and just drops its type object. The instance
    // still needs that type to answer type(kept) and to be freed by `del kept`.
    type->SetEngine(nullptr); // finalised: the component lets its type go
    EXPECT_EQ(type->GetTypePtr(), nullptr);
    EXPECT_EQ(Eval("type(kept).__name__"), "Foo");
    EXPECT_EQ(TCounted::Live, 1);
    Exec("del kept");
    EXPECT_EQ(TCounted::Live, 0);
}

} // namespace
} // namespace pyhost::testing
