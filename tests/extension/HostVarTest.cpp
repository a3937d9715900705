// Host variables: names, the value seen from scripts and from the host,
// the events, repr, and the cases where no variable is made.

#include "HostTypesFixture.h"

#include "extension/PythonHostVar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pyhost::testing {
namespace {

// Numbering looks at the names in use among components of the same owner when the variable is
// constructed, and takes the lowest free number.
TEST(HostVarNames, DefaultNamesAreTheFirstFreeVarnameN) {
    vcl::TComponent form(nullptr);
    auto* first = new TPythonHostVar(&form);
    auto* second = new TPythonHostVar(&form);
    EXPECT_EQ(first->VarName(), "varname1");
    EXPECT_EQ(second->VarName(), "varname2");
    EXPECT_EQ(first->Module(), "__main__");
    first->SetVarName("x");
    // Renaming the first variable to "x" gave varname1 back while varname2 stayed taken, so the
    // third one fills the gap instead of becoming varname3.
    EXPECT_EQ((new TPythonHostVar(&form))->VarName(), "varname1");
    EXPECT_EQ(TPythonHostVar(nullptr).VarName(), "varname"); // no owner, no numbering
}

TEST(HostVarNames, DuplicateNameInTheSameModuleIsRefused) {
    vcl::TComponent form(nullptr);
    auto* a = new TPythonHostVar(&form);
    auto* b = new TPythonHostVar(&form);
    EXPECT_EQ(MessageOf([&] { b->SetVarName("varname1"); }),
              "A variable \"varname1\" already exists in the module \"__main__\"");
    // A refused rename leaves the former name in place.
    EXPECT_EQ(b->VarName(), "varname2");
    // The module has to change before the name: while b still belongs to __main__, the rename
    // below would be refused as it was above.
    b->SetModule("other");
    b->SetVarName("varname1"); // another module: fine
    b->SetVarName("");         // empty is accepted
    EXPECT_EQ(b->VarName(), "");
    (void)a;
}

TEST(HostVarNoVariable, WithoutEngineNothingIsMade) {
    vcl::TComponent form(nullptr);
    auto* v = new TPythonHostVar(&form);
    // Initialize without an engine returns quietly. The two pointer getters then report null,
    // while reading or writing the value throws, so host code can test VarObject() first.
    v->Initialize();
    EXPECT_EQ(v->VarObject(), nullptr);
    EXPECT_EQ(v->VarType(), nullptr);
    EXPECT_EQ(MessageOf([&] { v->GetValue(); }), "No variable was created");
    EXPECT_THROW(v->SetValue(1), vcl::Exception);
    EXPECT_THROW(v->GetValueAsString(), vcl::Exception);
}

class HostVarTest : public HostTypesFixture {
protected:
    // Makes a variable in the default module, owned by Form, so no test deletes it. The tests call
    // this before Start(), which puts the variable among the clients that the engine starts.
    TPythonHostVar* NewVar(const std::string& name) {
        auto* v = new TPythonHostVar(Form.get());
        v->SetVarName(name);
        v->SetEngine(Engine);
        return v;
    }

public:
    // Event recorders.
    void GetData(vcl::TObject*, vcl::Variant& data) {
        Log.push_back("get");
        // `data` is a reference, so assigning here replaces what the script is about to read;
        // without GetAssigns the handler only records the call.
        if (GetAssigns) data = 5;
    }
    void SetData(vcl::TObject*, const vcl::Variant& data) {
        Log.push_back("set " + vcl::VarToStr(data));
    }
    void RefuseData(vcl::TObject*, const vcl::Variant&) {
        throw vcl::EConvertError("value refused");
    }
    void Change(vcl::TObject*) { Log.push_back("change"); }

    // Shared by the handlers that record, so the order of entries shows the order of events.
    std::vector<std::string> Log;
    bool GetAssigns = false;
};

TEST_F(HostVarTest, ValueAttributeInAnyLetterCase) {
    TPythonHostVar* v = NewVar("v");
    Start();
    v->SetValue(42);
    // Three reads in one expression give a tuple, whose str is compared whole.
    EXPECT_EQ(Eval("v.Value, v.VALUE, v.value"), "(42, 42, 42)");
    EXPECT_EQ(ErrorOf("v.other"), "AttributeError: Unknown attribute \"other\"");
    EXPECT_EQ(ErrorOf("v.other = 1"), "AttributeError: Unknown attribute \"other\"");
    EXPECT_EQ(Eval("type(v).__name__"), "PythonHostVar");
}

TEST_F(HostVarTest, ScriptWriteFiresSetDataThenChangeButHostWriteFiresNothing) {
    TPythonHostVar* v = NewVar("v");
    v->OnSetData.Bind(this, &HostVarTest::SetData);
    v->OnChange.Bind(this, &HostVarTest::Change);
    Start();
    Exec("v.value = 3");
    EXPECT_EQ(Log, (std::vector<std::string>{"set 3", "change"}));
    EXPECT_EQ(v->GetValue(), vcl::Variant(3));
    // Emptied so that the check below sees only what the host's own write adds.
    Log.clear();
    v->SetValue(std::string("host"));
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Eval("v.value"), "host");
    EXPECT_EQ(v->GetValueAsString(), "host");
}

TEST_F(HostVarTest, GetDataHandlerChangesTheStoredValue) {
    TPythonHostVar* v = NewVar("v");
    v->OnGetData.Bind(this, &HostVarTest::GetData);
    GetAssigns = true;
    Start();
    // The host stored no value beforehand: the 5 comes from the handler alone, and the GetValue
    // below finds it kept in the variable.
    EXPECT_EQ(Eval("v.value"), "5");
    EXPECT_EQ(Log, (std::vector<std::string>{"get"}));
    EXPECT_EQ(v->GetValue(), vcl::Variant(5)); // no event from the host side
    EXPECT_EQ(Log.size(), 1u);
}

TEST_F(HostVarTest, ReprIsTheValueWithoutQuotesOrNone) {
    TPythonHostVar* v = NewVar("v");
    // This one never receives a value, which is the case that prints as None.
    NewVar("fresh");
    Start();
    EXPECT_EQ(Eval("repr(fresh)"), "None");
    EXPECT_EQ(Eval("str(fresh)"), "None");
    v->SetValue(std::string("abc"));
    // Python's own repr of this string would be 'abc' with quotes; the variable gives the bare
    // text.
    EXPECT_EQ(Eval("repr(v)"), "abc");
    Exec("v.value = 2.5");
    EXPECT_EQ(Eval("repr(v)"), "2.5");
}

TEST_F(HostVarTest, VariableGoesToItsModule) {
    TPythonHostVar* v = NewVar("counter");
    v->SetModule("hostvars");
    Start();
    v->SetValue(7);
    // Nothing in this test creates hostvars as a Python module, yet the import finds it once the
    // variable has started.
    EXPECT_EQ(Eval("__import__('hostvars').counter.value"), "7");
    EXPECT_EQ(Eval("'counter' in globals()"), "False");
}

TEST_F(HostVarTest, ErrorsInsideTheSlotsReachTheScript) {
    TPythonHostVar* v = NewVar("v");
    Start();
    v->SetValue(1);
    // Deletion is a statement, which Eval cannot take, so it is wrapped in a function. If nothing
    // is raised, error_of returns None and the comparison below fails on "None".
    Exec(R"(
def error_of(f):
    try:
        f()
    except Exception as e:
        return type(e).__name__
def delete():
    del v.value
def create():
    type(v)()
)");
    EXPECT_EQ(Eval("error_of(delete)"), "AttributeError");
    EXPECT_EQ(Eval("error_of(create)"), "TypeError");
    // The refused deletion left the stored value alone.
    EXPECT_EQ(v->GetValue(), vcl::Variant(1));
    // A host exception inside the write reaches the script as a Python exception.
    v->OnSetData.Bind(this, &HostVarTest::RefuseData);
    // The C++ exception type is not carried over: an EConvertError arrives as RuntimeError with
    // its message intact.
    EXPECT_EQ(ErrorOf("v.value = 2"), "RuntimeError: value refused");
}

TEST_F(HostVarTest, FinalisedVariableLivesOnWithoutEvents) {
    TPythonHostVar* v = NewVar("v");
    v->OnSetData.Bind(this, &HostVarTest::SetData);
    Start();
    v->SetValue(9);
    // Detaching ends the component's access, but __main__ still refers to the Python object, so
    // scripts go on reading and writing it. The handler is still bound, yet the write below must
    // not reach it.
    v->SetEngine(nullptr); // finalised
    EXPECT_THROW(v->GetValue(), vcl::Exception);
    Exec("v.value = 4");
    EXPECT_EQ(Eval("v.value"), "4");
    EXPECT_TRUE(Log.empty());
}

TEST_F(HostVarTest, DesignModeCreatesNothing) {
    TPythonHostVar* v = NewVar("v");
    // Set before Start(), because the flag has to be in place when the clients are initialised.
    v->SetDesigning(true);
    Start();
    EXPECT_EQ(v->VarObject(), nullptr);
    EXPECT_EQ(v->VarType(), nullptr);
    EXPECT_EQ(Eval("'v' in globals()"), "False");
}

} // namespace
} // namespace pyhost::testing
