// Events bound to lambdas and other callables, beside the member-function
// binding: calls, copies, raw pairs and a handler that frees its holder.

#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {

int Twice(int n) {
    return 2 * n;
}

struct THolder {
    TNotifyEvent OnDone;
};

} // namespace

TEST(EventsFromCallables, LambdasFunctionsAndCallObjectsAreCalledWithTheArguments) {
    std::vector<std::string> seen;
    TObject sender;
    TNotifyEvent e = [&seen, &sender](TObject* s) {
        seen.push_back(s == &sender ? "sender" : "other");
    };
    ASSERT_TRUE(e.Assigned());
    e(&sender);
    EXPECT_EQ(seen, (std::vector<std::string>{"sender"}));

    TEvent<int(int)> f(&Twice);
    EXPECT_EQ(f(21), 42);
    struct TAdd {
        int By;
        int operator()(int n) const { return n + By; }
    };
    f.Bind(TAdd{5});
    EXPECT_EQ(f(1), 6);
    f.Bind(static_cast<int (*)(int)>(nullptr)); // a null function clears, as a null object does
    EXPECT_FALSE(f.Assigned());
    EXPECT_EQ(f(1), 0);
}

TEST(EventsFromCallables, CopiesShareTheCallableAndCompareEqual) {
    auto count = std::make_shared<int>(0);
    TNotifyEvent e = [count](TObject*) { ++*count; };
    TNotifyEvent copy = e;
    EXPECT_EQ(copy, e);
    EXPECT_NE(TNotifyEvent([count](TObject*) { ++*count; }), e); // bound apart: another copy
    e = nullptr;
    copy(nullptr);
    EXPECT_EQ(*count, 1);
    EXPECT_EQ(count.use_count(), 2); // one callable, kept by `copy` alone
    copy.Clear();
    EXPECT_EQ(count.use_count(), 1);
}

TEST(EventsFromCallables, WritingBackTheRawPairKeepsTheCallable) {
    auto text = std::make_shared<std::string>("kept");
    std::string got;
    TNotifyEvent e = [text, &got](TObject*) { got = *text; };
    std::weak_ptr<std::string> watch = text;
    text.reset();
    // What an event property does: read the raw pair, write it back.
    e.SetMethod(e.Method());
    e = TNotifyEvent(e.Method());
    // A second event with the raw pair runs the same callable while the first lives.
    TNotifyEvent raw(e.Method());
    raw(nullptr);
    EXPECT_EQ(got, "kept");
    EXPECT_FALSE(watch.expired());
    e.SetMethod(TMethod{});
    EXPECT_TRUE(watch.expired());
}

TEST(EventsFromCallables, HandlerMayFreeTheObjectHoldingItsEvent) {
    auto* holder = new THolder;
    std::string after;
    holder->OnDone = [holder, &after, word = std::string("still here")](TObject*) {
        delete holder; // frees the event that is running this handler
        after = word;
    };
    holder->OnDone(nullptr);
    EXPECT_EQ(after, "still here");
}
