// Method tables and engine clients that need no interpreter.

#include "ScriptHelpers.h"

#include "extension/MethodsContainer.h"

#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace pyhost;
using pyhost::testing::MessageOf;

namespace {

py::PPyObject FnA(py::PPyObject, py::PPyObject) noexcept {
    return nullptr;
}
py::PPyObject FnB(py::PPyObject, py::PPyObject) noexcept {
    return nullptr;
}

// Compares the whole struct byte by byte, so an entry passes when all its fields are null or zero,
// not just its name.
bool IsZeroEntry(const py::PyMethodDef* e) {
    static const py::PyMethodDef zero{};
    return std::memcmp(e, &zero, sizeof zero) == 0;
}

const char* const kNames[] = {"m0", "m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"};

} // namespace

TEST(MethodsContainer, NewTableHasRoomForTenAndEndsWithZeroEntries) {
    TMethodsContainer c(nullptr);
    EXPECT_EQ(c.MethodCount(), 0);
    EXPECT_EQ(c.AllocatedMethodCount(), 10);
    // The bound is inclusive: ten free entries plus the terminator behind them make eleven to
    // check.
    for (int i = 0; i <= 10; ++i)
        EXPECT_TRUE(IsZeroEntry(c.MethodsData() + i)) << i;
}

TEST(MethodsContainer, EleventhMethodGrowsByTenKeepingEntriesInPlace) {
    TMethodsContainer c(nullptr);
    // Even indexes get FnB and odd ones FnA, so an entry that lands in the wrong place during
    // growth shows up in its function pointer as well as its name.
    for (int i = 0; i < 10; ++i)
        c.AddMethod(kNames[i], i % 2 ? &FnA : &FnB, nullptr);
    py::PyMethodDef* before = c.MethodsData();
    EXPECT_EQ(c.AllocatedMethodCount(), 10);

    // With 10 of 10 entries used, this call has to grow the table to 20. The returned pointer must
    // lie in the new block, which is why it is compared with GetMethods(10).
    py::PyMethodDef* added = c.AddMethod(kNames[10], &FnA, "doc");
    EXPECT_EQ(c.MethodCount(), 11);
    EXPECT_EQ(c.AllocatedMethodCount(), 20);
    EXPECT_EQ(added, c.GetMethods(10));
    for (int i = 0; i < 11; ++i) {
        const py::PyMethodDef* e = c.GetMethods(i);
        EXPECT_STREQ(e->ml_name, kNames[i]);
        EXPECT_EQ(e->ml_meth, i == 10 ? &FnA : (i % 2 ? &FnA : &FnB));
        EXPECT_EQ(e->ml_flags, py::meth::VarArgs);
    }
    EXPECT_STREQ(c.GetMethods(10)->ml_doc, "doc");
    // Indexes 11 to 19 are the nine free entries and 20 is the terminator.
    for (int i = 11; i <= 20; ++i)
        EXPECT_TRUE(IsZeroEntry(c.MethodsData() + i)) << i;

    // The interpreter may hold pointers into the earlier block: it stays as it was.
    for (int i = 0; i < 10; ++i)
        EXPECT_STREQ(before[i].ml_name, kNames[i]);
    EXPECT_TRUE(IsZeroEntry(before + 10));
}

TEST(MethodsContainer, GetMethodsAcceptsZeroToCountAndNamesTheBadIndex) {
    TMethodsContainer c(nullptr);
    c.AddMethod("a", &FnA, nullptr);
    // An index equal to the count is legal and gives the zero entry: with one method, 1 is
    // accepted while -1 and 2 raise.
    EXPECT_TRUE(IsZeroEntry(c.GetMethods(1)));
    EXPECT_EQ(MessageOf([&] { c.GetMethods(-1); }), "TMethodsContainer: Index -1 out of range");
    EXPECT_EQ(MessageOf([&] { c.GetMethods(2); }), "TMethodsContainer: Index 2 out of range");
}

TEST(MethodsContainer, TextsBuiltAtRunTimeAreKept) {
    TMethodsContainer c(nullptr);
    {
        // Both strings die at the closing brace, so the checks after it read text that the
        // container itself has to own.
        std::string name = "built_" + std::to_string(42);
        std::string doc = "made at run time, long enough to live on the heap";
        c.AddMethod(name, &FnA, doc);
    }
    EXPECT_STREQ(c.GetMethods(0)->ml_name, "built_42");
    EXPECT_STREQ(c.GetMethods(0)->ml_doc, "made at run time, long enough to live on the heap");
}

TEST(EngineClient, CheckEngineNamesTheComponent) {
    TMethodsContainer c(nullptr);
    c.SetName("Methods1");
    EXPECT_EQ(MessageOf([&] { c.CheckEngine(); }), "No Engine defined for component \"Methods1\"");
}

namespace {
struct TEventLog {
    std::vector<std::string> Seen;
    void Created(vcl::TObject*) { Seen.push_back("create"); }
    void Destroyed(vcl::TObject*) { Seen.push_back("destroy"); }
};
} // namespace

TEST(EngineClient, OnCreateFiresOnlyWhenLoaded) {
    TEventLog log;
    {
        TMethodsContainer inCode(nullptr);
        // The handler is bound after the constructor has returned. An event fired from the
        // constructor would go unseen here, and nothing fires later either.
        inCode.OnCreate.Bind(&log, &TEventLog::Created);
    }
    EXPECT_TRUE(log.Seen.empty());

    vcl::TComponent form(nullptr);
    {
        vcl::TComponentLoader loader(&form);
        // Created while the loader is alive and owned by form. The event has to wait until the
        // handler is bound, and it arrives once by the end of the loader's scope.
        auto* loaded = new TMethodsContainer(&form);
        loaded->OnCreate.Bind(&log, &TEventLog::Created);
    }
    EXPECT_EQ(log.Seen, std::vector<std::string>{"create"});
}
