// Host modules in a running interpreter: functions and host methods called
// from scripts, module errors, rename cascades.

#include "HostTypesFixture.h"
#include "ScriptHelpers.h"

#include "extension/PythonModule.h"

#include "engine/PythonEngine.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

using namespace pyhost;
using pyhost::testing::MessageOf;

namespace {

// Plain C function published with AddMethod: returns its argument count.
py::PPyObject CountArgs(py::PPyObject, py::PPyObject args) {
    // The interpreter passes the positional arguments as one tuple, so spam.count(1, 2, 3) gives
    // 3. The function has no host object and reaches the engine through the global accessor.
    TPythonEngine& e = GetPythonEngine();
    return e.PyLong_FromLong(static_cast<long>(e.PyTuple_Size(args)));
}

// A host object whose methods are published with AddHostMethod.
struct TCalculator {
    long Base = 40;
    TPythonModule* Module = nullptr;
    py::PPyObject Add(py::PPyObject, py::PPyObject args) {
        TPythonEngine& e = GetPythonEngine();
        long n = 0;
        // A failed parse has already set the Python error. Returning null without touching it
        // hands that TypeError to the script; otherwise Base is added, so 2 gives 42.
        if (!e.PyArg_ParseTuple(args, "l", {&n})) return nullptr;
        return e.PyLong_FromLong(Base + n);
    }
    py::PPyObject Throw(py::PPyObject, py::PPyObject) { throw std::runtime_error("host failure"); }
    py::PPyObject RaiseMine(py::PPyObject, py::PPyObject) {
        // The lower-case name finds the error declared as "MyError", because the lookup ignores
        // case. The call sets the Python error, and the null result then tells the interpreter to
        // raise it.
        Module->RaiseErrorFmt("myerror", "bad value %d", {7});
        return nullptr;
    }
    py::PPyObject RaiseWithDict(py::PPyObject, py::PPyObject) {
        TPythonEngine& e = GetPythonEngine();
        py::PPyObject dict = e.PyDict_New();
        py::PPyObject code = e.PyLong_FromLong(42);
        e.PyDict_SetItemString(dict, "code", code);
        // PyDict_SetItemString takes a reference of its own, so the one from PyLong_FromLong has
        // to be given back here or the number would leak.
        e.Py_DECREF(code);
        Module->RaiseErrorObj("MyError", "with dict", dict); // takes the dict's reference
        return nullptr;
    }
    py::PPyObject RaiseWithValue(py::PPyObject, py::PPyObject args) {
        TPythonEngine& e = GetPythonEngine();
        py::PPyObject value = e.PyTuple_GetItem(args, 0);
        // An object that is not a dictionary becomes the exception's argument and the text is
        // dropped: with_value(5) ends with e.args equal to (5,).
        Module->RaiseErrorObj("MyError", "ignored", value);
        return nullptr;
    }
};

class ModuleTest : public pyhost::testing::HostTypesFixture {
protected:
    void SetUp() override {
        HostTypesFixture::SetUp();
        // The base SetUp has to run first, since it provides the Module that RaiseMine and the
        // other raising methods use.
        calc.Module = Module;
    }
    TError* AddError(const std::string& name, TErrorType type, const std::string& parent = "",
                     const std::string& parentModule = "") {
        TError* e = Module->Errors()->Add();
        e->SetName(name);
        // The type is set before the parent: a later switch to etString would empty the parent
        // name again.
        e->SetErrorType(type);
        e->ParentClass()->Name = parent;
        e->ParentClass()->Module = parentModule;
        return e;
    }

    // Host methods are bound to the address of this object, so it lives in the fixture and stays
    // valid for as long as a test's scripts can call them.
    TCalculator calc;
};

} // namespace

TEST_F(ModuleTest, ScriptCallsPlainFunctionAndHostMethod) {
    Module->AddMethod("count", &CountArgs, "number of arguments");
    Module->AddHostMethod("add", HostMethod<&TCalculator::Add>(&calc), nullptr);
    Start();
    ASSERT_TRUE(Module->Initialized());
    Exec("import spam\nr = (spam.count(1, 2, 3), spam.add(2))");
    EXPECT_EQ(Eval("r"), "(3, 42)");
    EXPECT_EQ(Eval("spam.count.__doc__"), "number of arguments");
    // The published method works on calc itself and not on a copy, so the new Base counts at once:
    // 0 + -5 is -5.
    calc.Base = 0;
    EXPECT_EQ(Eval("spam.add(-5)"), "-5");
    // A bad argument is the script's error, reported by the method itself.
    EXPECT_EQ(Eval("(lambda: [spam.add('x') for _ in ()] or 'ok')()"), "ok");
    // Unlike the lambda above, whose loop over an empty tuple makes no call, this one does call
    // add. The "l" format refuses 'x' and the TypeError arrives unchanged.
    Exec("try:\n  spam.add('x')\nexcept TypeError:\n  ok = 1\n");
    EXPECT_EQ(Eval("ok"), "1");
}

// A plain function that may throw: the exception must stop at the boundary
// instead of unwinding through the interpreter's frames.
py::PPyObject ThrowPlain(py::PPyObject, py::PPyObject) {
    throw std::runtime_error("plain failure");
}

TEST_F(ModuleTest, HostExceptionBecomesPythonErrorAndProcessGoesOn) {
    Module->AddHostMethod("fail", HostMethod<&TCalculator::Throw>(&calc), nullptr);
    Module->AddMethod("plain_fail", &ThrowPlain, nullptr);
    // This overload gets temporaries that are gone before the script runs, so the name and the
    // __doc__ read below depend on the copies the module keeps.
    Module->AddMethod(std::string("plain_fail2"), &ThrowPlain, std::string("throws"));
    Start();
    Exec("import spam\nmsgs = []\nfor f in (spam.fail, spam.plain_fail, spam.plain_fail2):\n"
         "  try:\n    f()\n  except RuntimeError as e:\n    msgs.append(str(e))\n");
    EXPECT_EQ(Eval("msgs"), "['host failure', 'plain failure', 'plain failure']");
    EXPECT_EQ(Eval("spam.plain_fail2.__doc__"), "throws");
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(ModuleTest, DestroyedModuleLeavesSysModulesAndItsFunctionsRefuse) {
    Module->AddMethod("count", &CountArgs, nullptr);
    for (const char* name : {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"})
        Module->AddHostMethod(name, HostMethod<&TCalculator::Add>(&calc), nullptr); // grows once
    Start();
    // The script holds two functions and the module object itself, so all three outlive the host
    // component and can still be called after the delete.
    Exec("import spam, sys\ncount, add, kept = spam.count, spam.m1, spam");
    delete Module;
    Module = nullptr;
    EXPECT_EQ(Eval("'spam' in sys.modules"), "False");
    Exec(R"(
messages = []
for f in (count, add, kept.m10):
    try:
        f(1)
    except RuntimeError as e:
        messages.append(str(e))
)");
    // calc still exists at this point, so m1 and m10 could have run. They refuse because the
    // module component is gone, as does count, which has no host object at all.
    EXPECT_EQ(Eval("len(messages), messages[0]"),
              "(3, 'The host component of this function no longer exists')");
    Exec("del count, add, kept\nimport gc\ngc.collect()"); // the module goes; its definition was
                                                           // kept
    EXPECT_EQ(Eval("1 + 1"), "2");
}

TEST_F(ModuleTest, StringErrorWithoutTextUsesItsName) {
    TError* e = AddError("oops", etString);
    Module->AddHostMethod("raise_it", HostMethod<&TCalculator::RaiseMine>(&calc), nullptr);
    AddError("MyError", etString);
    Start();
    // No text was set, so Text falls back to the error's name. Even a string error becomes a real
    // exception class in the module, as the issubclass check in the script shows.
    EXPECT_EQ(e->Text(), "oops");
    Exec(R"(
import spam
try:
  spam.raise_it()
except spam.MyError as err:
  caught = (type(err).__name__, str(err), issubclass(spam.oops, Exception))
)");
    EXPECT_EQ(Eval("caught"), "('MyError', 'bad value 7', True)");
}

TEST_F(ModuleTest, ClassErrorsDeriveFromExceptionOrFromAnEarlierError) {
    AddError("MyError", etClass);
    // An empty parent module means the error's own module. The parent must come earlier in the
    // list, because the classes are built in order; a parent not yet built is reported as missing.
    AddError("SubError", etClass, "MyError");
    AddError("Lookup", etClass, "LookupError", "builtins");
    Start();
    Exec("import spam");
    EXPECT_EQ(Eval("spam.MyError.__module__ + '.' + spam.MyError.__name__"), "spam.MyError");
    EXPECT_EQ(Eval("spam.MyError.__bases__ == (Exception,)"), "True");
    EXPECT_EQ(Eval("issubclass(spam.SubError, spam.MyError)"), "True");
    EXPECT_EQ(Eval("issubclass(spam.Lookup, LookupError)"), "True");
}

TEST_F(ModuleTest, ParentLookupFailuresSayWhatIsMissing) {
    Start();
    struct TCase {
        std::string Parent, ParentModule, Message;
    };
    // The rows fail one step later each time: the module cannot be imported, the module lacks the
    // name, the name is there but is a function. The last row has no parent module, so the search
    // stays in spam and finds no "Later".
    const TCase cases[] = {
        {"Nothing", "no_such_module_here",
         "Could not find module containing the parent class of error \"Bad\""},
        {"Nothing", "builtins", "Could not find the parent class \"Nothing\" of error \"Bad\""},
        {"len", "builtins", "The object \"len\" in module \"builtins\" is not a class"},
        {"Later", "", "Could not find the parent class \"Later\" of error \"Bad\""},
    };
    for (const TCase& c : cases) {
        // Each round starts from an empty list, so "Bad" is the one error built and the message
        // can come from nowhere else.
        Module->Errors()->Clear();
        AddError("Bad", etClass, c.Parent, c.ParentModule);
        EXPECT_EQ(MessageOf([&] { Module->BuildErrors(); }), c.Message);
        EXPECT_EQ(Eval("1"), "1"); // no Python error left behind
    }
    Module->Errors()->Clear();
    Module->Errors()->Add();
    EXPECT_EQ(MessageOf([&] { Module->BuildErrors(); }), "Error without name in module \"spam\"");
}

TEST_F(ModuleTest, RaiseErrorObjWithDictionaryOrValue) {
    AddError("MyError", etClass);
    Module->AddHostMethod("with_dict", HostMethod<&TCalculator::RaiseWithDict>(&calc), nullptr);
    Module->AddHostMethod("with_value", HostMethod<&TCalculator::RaiseWithValue>(&calc), nullptr);
    Start();
    Exec(R"(
import spam
try:
  spam.with_dict()
except spam.MyError as e:
  d = (e.code, e.args, sorted(vars(e)))
try:
  spam.with_value(5)
except spam.MyError as e:
  v = e.args
)");
    // The text goes into args while the dictionary's entries become attributes of the exception,
    // with nothing else added to its vars.
    EXPECT_EQ(Eval("d"), "(42, ('with dict',), ['code'])");
    EXPECT_EQ(Eval("v"), "(5,)");
}

TEST_F(ModuleTest, ErrorNamesAndRenameCascades) {
    TError* my = AddError("MyError", etClass);
    auto* other = new TPythonModule(Engine);
    other->SetModuleName("eggs");
    other->SetEngine(Engine);
    TError* child = other->Errors()->Add();
    child->SetName("Child");
    child->SetErrorType(etClass);
    // The link to the parent is a pair of names, not a pointer. That is why renaming an error or a
    // module has to be carried over to other modules.
    child->ParentClass()->Name = "MyError";
    child->ParentClass()->Module = "spam";

    // Lookup ignores case, but the duplicate check further down compares exactly: a second
    // "MyError" is refused while "myerror" is accepted.
    EXPECT_EQ(Module->ErrorByName("myerror"), my);
    EXPECT_EQ(MessageOf([&] { Module->ErrorByName("none"); }), "Could not find error \"none\"");
    TError* second = Module->Errors()->Add();
    EXPECT_EQ(MessageOf([&] { second->SetName("MyError"); }),
              "In module \"spam\", there's already an error named \"MyError\"");
    second->SetName("myerror"); // names differ in case: accepted
    EXPECT_EQ(second->Name(), "myerror");

    // Both modules belong to the same engine, so the rename reaches the child in "eggs", whose
    // parent names "MyError" in "spam". Renaming the module then updates the other half of the
    // pair.
    my->SetName("Renamed");
    EXPECT_EQ(child->ParentClass()->Name, "Renamed");
    Module->SetModuleName("ham");
    EXPECT_EQ(child->ParentClass()->Module, "ham");

    // A string error has no parent class, so the switch empties the parent name. The module name
    // is left as it was.
    child->SetErrorType(etString);
    EXPECT_EQ(child->ParentClass()->Name, "");
    EXPECT_EQ(child->ParentClass()->Module, "ham");
}

TEST(PythonModuleNoEngine, RenameWithoutEngineTouchesNothingElse) {
    TPythonModule a(nullptr), b(nullptr);
    a.SetModuleName("a");
    TError* e = b.Errors()->Add();
    e->SetName("E");
    e->SetErrorType(etClass);
    e->ParentClass()->Module = "a";
    // Without an engine, a has no way to find b, so the parent module in b keeps the old name.
    a.SetModuleName("b");
    EXPECT_EQ(e->ParentClass()->Module, "a");
    // An empty module name is ignored and the current one stays.
    a.SetModuleName("");
    EXPECT_EQ(a.ModuleName(), "b");

    TParentClassError p;
    p.Name = "N";
    p.Module = "M";
    e->SetParentClass(&p);
    EXPECT_EQ(e->ParentClass()->Name, "N");
    EXPECT_EQ(e->ParentClass()->Module, "M");
}

namespace {
struct TClientLog {
    std::vector<std::string> Seen;
    void Init(vcl::TObject*) { Seen.push_back("init"); }
    void Final(vcl::TObject*) { Seen.push_back("final"); }
    void Destroyed(vcl::TObject*) { Seen.push_back("destroy"); }
};
} // namespace

TEST_F(ModuleTest, ClientRegistersOnceAndIsFinalizedBeforeDestroy) {
    // The fixture has already attached the module, so setting the same engine again must not add a
    // second client.
    Module->SetEngine(Engine);
    EXPECT_EQ(Engine->GetClientCount(), 1);
    TClientLog log;
    Module->OnInitialization.Bind(&log, &TClientLog::Init);
    Module->OnFinalization.Bind(&log, &TClientLog::Final);
    Module->OnDestroy.Bind(&log, &TClientLog::Destroyed);
    Start();
    EXPECT_TRUE(Module->Initialized());
    delete Module;
    EXPECT_EQ(Engine->GetClientCount(), 0);
    // The destructor finalizes the module while its handlers still work and reports the
    // destruction last.
    EXPECT_EQ(log.Seen, (std::vector<std::string>{"init", "final", "destroy"}));
}

// What the module holds of the interpreter (its module object and error
// classes) is given back when it leaves the engine, whichever way it leaves.
TEST_F(ModuleTest, LeavingTheEngineGivesBackTheModuleAndItsErrorClasses) {
    // The detached round comes first and starts the interpreter. The second round creates a new
    // module in the running interpreter, so it has to call Initialize itself.
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "detached");
        if (!Module) {
            Module = new TPythonModule(Form.get());
            Module->SetModuleName("spam");
            Module->SetEngine(Engine);
        }
        AddError("MyError", etClass);
        if (!Engine->Initialized())
            Start();
        else
            Module->Initialize();
        // The script's own names and the argument of getrefcount are counted both before and
        // after, so they cancel out and the difference is what the host gave back.
        Exec("import spam, sys\nM, E = spam, spam.MyError\n"
             "before = sys.getrefcount(M), sys.getrefcount(E)");
        if (destroy) {
            delete Module;
            Module = nullptr;
        } else {
            Module->SetEngine(nullptr);
        }
        Exec("after = sys.getrefcount(M), sys.getrefcount(E)\nspam = M = E = None");
        // The error class loses one reference either way. The module also loses one when detached,
        // but two when destroyed, because it is then taken out of sys.modules as well.
        EXPECT_EQ(Eval("before[0] - after[0], before[1] - after[1]"),
                  destroy ? "(2, 1)" : "(1, 1)");
        if (Module) {
            // Detaching leaves the old module in sys.modules. It is removed here so that the next
            // round imports the newly made one.
            Exec("sys.modules.pop('spam')");
            delete Module;
            Module = nullptr;
        }
    }
}

TEST_F(ModuleTest, ReinitialisingKeepsTheModuleAndItsErrorClasses) {
    AddError("MyError", etClass);
    AddError("Plain", etString);
    Module->AddHostMethod("raise_it", HostMethod<&TCalculator::RaiseMine>(&calc), nullptr);
    Start();
    Exec("import spam, sys\nM, E, P = spam, spam.MyError, spam.Plain");
    // Finalize drops the host's hold, yet Initialize must come back to the same module object and
    // classes. Otherwise an except clause that uses a class fetched earlier would no longer match
    // what the host raises.
    Module->Finalize();
    EXPECT_EQ(Module->Module(), nullptr);
    Module->Initialize();
    EXPECT_EQ(Eval("sys.modules['spam'] is M and M.MyError is E and M.Plain is P"), "True");
    Exec("try:\n  M.raise_it()\nexcept E as e:\n  caught = str(e)\n"); // raised by the host
    EXPECT_EQ(Eval("caught"), "bad value 7");
    // A changed error is a new class; the others stay.
    Module->Finalize();
    // The text ends up as the class's __doc__, so a class built with the old text cannot be
    // reused. MyError is unchanged and keeps its class.
    Module->ErrorByName("Plain")->SetText("changed");
    Module->Initialize();
    EXPECT_EQ(Eval("M.MyError is E, M.Plain is P, M.Plain.__doc__"), "(True, False, 'changed')");
}
