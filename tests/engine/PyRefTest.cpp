// The public reference holder: exactly one release per reference taken,
// whichever way the holder goes, and nothing touched once the interpreter
// has stopped.
#include "ScriptFixture.h"

#include "engine/PyRef.h"

#include <type_traits>
#include <vector>

using pyhost::testing::ScriptTest;
using namespace pyhost;

static_assert(!std::is_copy_constructible_v<TPyRef> && !std::is_copy_assignable_v<TPyRef>);
static_assert(std::is_nothrow_move_constructible_v<TPyRef> &&
              std::is_nothrow_move_assignable_v<TPyRef>);

namespace {
py::Py_ssize_t Refs(PPyObject o) {
    return o->ob_refcnt;
}
} // namespace

TEST_F(ScriptTest, ReferenceHolderReleasesEachReferenceOnce) {
    // A list: never immortal, so its count shows every reference.
    PPyObject list = E().EvalString("[]");
    ASSERT_NE(list, nullptr);
    const auto base = Refs(list);
    {
        TPyRef a = TPyRef::Borrow(list);
        EXPECT_EQ(Refs(list), base + 1);
        TPyRef b(std::move(a)); // moved, not added
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), list);
        std::vector<TPyRef> many;
        for (int i = 0; i < 3; ++i)
            many.push_back(TPyRef::Borrow(list));
        EXPECT_EQ(Refs(list), base + 4);
        many[0] = std::move(many[1]); // the overwritten one is released
        many[2] = std::move(many[2]); // self-move keeps it
        EXPECT_EQ(Refs(list), base + 3);
        PPyObject handed = many[2].release();
        EXPECT_FALSE(many[2]);
        EXPECT_EQ(Refs(list), base + 3);
        many[2].reset(handed); // taken back over
        b.reset();
        EXPECT_EQ(Refs(list), base + 2);
    }
    EXPECT_EQ(Refs(list), base);
    E().Py_DECREF(list);
}

TEST_F(ScriptTest, ReferenceHolderOutlivingTheInterpreterForgetsIt) {
    TPyRef kept(E().EvalString("object()"));
    ASSERT_TRUE(kept);
    engine_.reset();
    kept.reset(); // the interpreter and its objects are gone: nothing is released
    EXPECT_FALSE(TPyRef::Borrow(reinterpret_cast<PPyObject>(&kept)));
}
