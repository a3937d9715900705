// Components: ownership, notifications, loading, design mode, names; the
// class information and persistent assignment they rest on.

#include "tests/vcl/ErrorText.h"
#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {
namespace {

// Shared by all probes and added to by every test that frees one, so a test that compares it
// clears it first.
std::vector<std::string> gLog;

// A component that records what happens to it.
class TProbe : public TComponent {
    VCL_DECLARE_CLASS(TProbe)
public:
    using TComponent::TComponent;
    // Runs before the TComponent destructor, which frees the owned components. An owner therefore
    // logs its end ahead of theirs, and the name is still readable.
    ~TProbe() override { gLog.push_back("free " + Name()); }
    // Kept per probe, unlike gLog: "+" or "-" followed by the name of the component that came or
    // went.
    std::vector<std::string> heard;
    bool loaded = false;
    bool loadingSeen = false;

protected:
    void Loaded() override {
        // Sampled before the inherited call, which may change the state; loadingSeen thus tells
        // what Loaded finds on entry.
        loadingSeen = ComponentState().Contains(TComponentStateFlag::csLoading);
        TComponent::Loaded();
        loaded = true;
        gLog.push_back("loaded " + Name());
    }
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        // Uses only the TComponent part of c, which still answers its name when the notice is sent
        // during its destruction.
        heard.push_back((op == opInsert ? "+" : "-") + c->Name());
    }
};
// Supplies the class information the ClassInfo test reads back: the parent class, the unit name
// "Probes", and the creator behind StaticClass()->Create.
VCL_DEFINE_CLASS(TProbe, TComponent, "Probes", {}, true, ComponentCreator<TProbe>)

TProbe* Make(TComponent* owner, const std::string& name) {
    // Created without an owner and named first, so the insertion notice already carries the name.
    // With an owner the result belongs to it; with null the caller must free it.
    auto* p = new TProbe(nullptr);
    p->SetName(name);
    if (owner) owner->InsertComponent(p);
    return p;
}

TEST(Component, OwnerFreesOwnedLastFirstAndNotifiesFreeClients) {
    gLog.clear();
    // Declared outside the block so that it outlives root and can still be asked what it heard.
    auto outsider = std::make_unique<TProbe>(nullptr);
    outsider->SetName("Outsider");
    {
        auto root = std::make_unique<TProbe>(nullptr);
        root->SetName("Root");
        TProbe* a = Make(root.get(), "A");
        TProbe* b = Make(root.get(), "B");
        EXPECT_EQ(root->ComponentCount(), 2);
        EXPECT_EQ(root->Components(1), b);
        EXPECT_EQ(b->ComponentIndex(), 1);
        // The lookup ignores case: "a" finds A.
        EXPECT_EQ(root->FindComponent("a"), a);
        EXPECT_EQ(a->Owner(), root.get());
        // Each insertion was broadcast to all owned components, the new one included.
        EXPECT_EQ(a->heard, (std::vector<std::string>{"+A", "+B"}));
        // Links outsider to b without ownership; the end of b, freed by its owner, is reported
        // through this link.
        outsider->FreeNotification(b);
        gLog.clear();
    }
    // Root logs first, from its own destructor body, and then its components go from last to
    // first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"free Root", "free B", "free A"}));
    // The client heard of B's end and no longer links to it.
    EXPECT_EQ(outsider->heard, std::vector<std::string>{"-B"});
}

TEST(Component, FreeNotificationWorksBothWaysAndIsRemoved) {
    auto x = std::make_unique<TProbe>(nullptr);
    auto y = std::make_unique<TProbe>(nullptr);
    x->SetName("X");
    y->SetName("Y");
    // Called on x, yet the link also runs the other way: y is told when x is the first to go.
    x->FreeNotification(y.get());
    x.reset(); // y hears of x, and forgets it
    EXPECT_EQ(y->heard, std::vector<std::string>{"-X"});
    auto z = std::make_unique<TProbe>(nullptr);
    z->SetName("Z");
    z->FreeNotification(y.get());
    // Cancelled before y is destroyed, so z must hear nothing. It is z that survives, because its
    // list is read afterwards.
    z->RemoveFreeNotification(y.get());
    y.reset();
    EXPECT_TRUE(z->heard.empty());
}

TEST(Component, RemoveComponentNotifiesAndReleases) {
    TComponent root(nullptr);
    TProbe* a = Make(&root, "A");
    std::unique_ptr<TProbe> b(Make(&root, "B"));
    // Hands b over to the unique_ptr alone, while root still frees a. The component that stays
    // behind hears "-B".
    root.RemoveComponent(b.get());
    EXPECT_EQ(b->Owner(), nullptr);
    EXPECT_EQ(root.ComponentCount(), 1);
    EXPECT_EQ(a->heard, (std::vector<std::string>{"+A", "+B", "-B"}));
    // One component is left, so index 0 is the only valid one; an index past the end and a
    // negative one both throw.
    EXPECT_THROW(root.Components(1), EListError);
    try {
        root.Components(-1);
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
    }
}

TEST(Component, LoadingHelperCallsLoadedInCreationOrder) {
    gLog.clear();
    auto root = std::make_unique<TProbe>(nullptr);
    root->SetName("Root");
    TProbe* a = Make(root.get(), "A");
    TProbe* b = Make(root.get(), "B");
    TProbe* a1 = Make(a, "A1");
    {
        // The constructor marks the whole tree under root as loading and reading. The Loaded calls
        // wait for the loader's destructor, so the log is still empty inside the block.
        TComponentLoader loader(root.get());
        EXPECT_TRUE(b->ComponentState().Contains(TComponentStateFlag::csLoading));
        EXPECT_TRUE(a1->ComponentState().Contains(TComponentStateFlag::csReading));
        EXPECT_TRUE(gLog.empty());
    }
    // The order is a walk of the tree, each owner ahead of what it owns. A1 was made after B but
    // is reached through A, so it comes first.
    EXPECT_EQ(gLog, (std::vector<std::string>{"loaded Root", "loaded A", "loaded A1", "loaded B"}));
    // Loading is still flagged while Loaded runs and is cleared by the time the loader has gone.
    EXPECT_TRUE(b->loadingSeen);
    EXPECT_FALSE(b->ComponentState().Contains(TComponentStateFlag::csLoading));
    EXPECT_FALSE(b->ComponentState().Contains(TComponentStateFlag::csReading));
}

TEST(Component, CodeBuiltComponentsAreNeverLoaded) {
    auto root = std::make_unique<TProbe>(nullptr);
    TProbe* a = Make(root.get(), "A");
    EXPECT_FALSE(root->loaded);
    EXPECT_FALSE(a->loaded);
    // Ownership and naming alone set no state flags; it takes a TComponentLoader to start the
    // loading sequence.
    EXPECT_TRUE(root->ComponentState().Empty());
}

TEST(Component, DesignModeReachesOwnedAndInsertedComponents) {
    TComponent root(nullptr);
    auto* a = new TComponent(&root);
    auto* a1 = new TComponent(a);
    // Passes down through every level: a1 is owned by a, not by root itself.
    root.SetDesigning(true);
    EXPECT_TRUE(a1->IsDesigning());
    // A component created under a designing owner picks up the mode on insertion, without another
    // SetDesigning call.
    auto* late = new TComponent(&root);
    EXPECT_TRUE(late->IsDesigning());
    root.SetDesigning(false);
    EXPECT_FALSE(a->IsDesigning());
    EXPECT_FALSE(a1->IsDesigning());
}

TEST(Component, NamesAreIdentifiersAndUniqueAmongSiblings) {
    TComponent root(nullptr);
    auto* a = new TComponent(&root);
    auto* b = new TComponent(&root);
    a->SetName("Button1");
    b->SetName("button2");
    auto message = [](auto&& f) { return test::ErrorText<EComponentError>(f); };
    // Names are compared without regard to case, and the message quotes the spelling that was
    // refused.
    EXPECT_EQ(message([&] { b->SetName("BUTTON1"); }), "A component named BUTTON1 already exists");
    EXPECT_EQ(message([&] { b->SetName("1st"); }), "'1st' is not a valid component name");
    EXPECT_EQ(message([&] { b->SetName("a b"); }), "'a b' is not a valid component name");
    // A refused name leaves the old one in place.
    EXPECT_EQ(b->Name(), "button2");
    a->SetName("BUTTON1"); // a change of case is no clash with itself
    b->SetName("");        // unnamed components never clash
    auto* c = new TComponent(&root);
    // Now b and c are both unnamed under the same owner, and that is allowed.
    c->SetName("");
    // A named stray cannot join an owner that already has that name.
    auto stray = std::make_unique<TComponent>(nullptr);
    stray->SetName("Button1");
    EXPECT_EQ(message([&] { root.InsertComponent(stray.get()); }),
              "A component named Button1 already exists");
    // The refusal changes neither side: the stray still belongs to its unique_ptr, and root keeps
    // a, b and c. The clash was with "BUTTON1", again regardless of case.
    EXPECT_EQ(stray->Owner(), nullptr);
    EXPECT_EQ(root.ComponentCount(), 3);
}

TEST(Component, InsertingMovesAComponentAndRefusesOwnerLoops) {
    auto message = [](auto&& f) { return test::ErrorText<EComponentError>(f); };
    auto root = std::make_unique<TComponent>(nullptr);
    auto* child = new TComponent(root.get());
    auto* grandchild = new TComponent(child);
    // Covers four loops: child and root each offered to child, then each offered to grandchild.
    // The last spans two levels, so the whole chain of owners has to be checked.
    for (TComponent* loop : {child, root.get()}) {
        EXPECT_EQ(message([&] { child->InsertComponent(loop); }),
                  "A component cannot own itself or one of its owners");
        EXPECT_EQ(message([&] { grandchild->InsertComponent(loop); }),
                  "A component cannot own itself or one of its owners");
    }
    // The refused insertions must not have detached child from root on the way.
    EXPECT_EQ(child->Owner(), root.get());
    EXPECT_EQ(root->ComponentCount(), 1);
    // Inserting into another owner takes it out of the first; inserting
    // into its own owner changes nothing.
    auto other = std::make_unique<TComponent>(nullptr);
    other->InsertComponent(grandchild);
    other->InsertComponent(grandchild);
    EXPECT_EQ(grandchild->Owner(), other.get());
    EXPECT_EQ(child->ComponentCount(), 0);
    EXPECT_EQ(other->ComponentCount(), 1);
    // Frees root and child. The grandchild survives because the move took it out of child's list.
    root.reset();
    EXPECT_EQ(other->Components(0), grandchild); // freed once, with its new owner
}

TEST(ClassInfo, InheritanceIsAndAs) {
    TProbe probe(nullptr);
    // The questions go through a TObject pointer, so the answers come from the object's actual
    // class and not from the pointer's type.
    TObject* o = &probe;
    EXPECT_EQ(o->ClassName(), "TProbe");
    EXPECT_STREQ(o->UnitName(), "Probes");
    EXPECT_EQ(o->ClassParent(), TComponent::StaticClass());
    EXPECT_STREQ(TComponent::StaticClass()->UnitName, "Classes");
    EXPECT_STREQ(TObject::StaticClass()->UnitName, "System");
    EXPECT_TRUE(o->InheritsFrom(TPersistent::StaticClass()));
    EXPECT_TRUE(Is<TComponent>(o));
    // Null is an instance of no class: Is answers false and does not throw.
    EXPECT_FALSE(Is<TProbe>(nullptr));
    EXPECT_EQ(As<TProbe>(o), &probe);
    TComponent plain(nullptr);
    try {
        // Where Is would answer false, As throws. The cast to TObject* leaves the decision to run
        // time.
        As<TProbe>(static_cast<TObject*>(&plain));
        FAIL();
    } catch (const EInvalidCast& e) {
        EXPECT_STREQ(e.what(), "Invalid class typecast");
    }
    // The creator of a class reference makes an instance of that class.
    std::unique_ptr<TObject> made(TProbe::StaticClass()->Create(nullptr));
    EXPECT_EQ(made->ClassType(), TProbe::StaticClass());
}

TEST(Persistent, DefaultAssignNamesBothClasses) {
    TComponent a(nullptr), b(nullptr);
    try {
        // Sharing a class is not enough: without an Assign of its own, even a TComponent refuses
        // another TComponent. The message names the source first, then the target.
        a.Assign(&b);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a TComponent to a TComponent");
    }
    try {
        a.Assign(nullptr);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "Cannot assign a nil to a TComponent");
    }
}

TEST(Palette, PagesKeepRegistrationOrder) {
    RegisterComponents("Probes", {TProbe::StaticClass(), TComponent::StaticClass()});
    // Registering a class again on the same page neither repeats it nor moves it: TProbe stays
    // first and the page keeps two entries.
    RegisterComponents("Probes", {TProbe::StaticClass()});
    EXPECT_EQ(GetPaletteClasses("Probes"),
              (std::vector<TClass>{TProbe::StaticClass(), TComponent::StaticClass()}));
    // An unknown page gives an empty list, not an error.
    EXPECT_TRUE(GetPaletteClasses("Nothing").empty());
}

TEST(Component, SetComponentIndexMovesWithinTheOwnerAndClampsTheIndex) {
    struct Case {
        int from, to;
        const char* order;
    };
    // The target index is the place after removal: taking A out of ABC leaves BC, and putting it
    // at 2 gives BCA. 99 is clamped to the last place, 2, and -5 to 0.
    for (const Case& c : std::vector<Case>{
             {0, 2, "BCA"}, {2, 0, "CAB"}, {1, 1, "ABC"}, {0, 99, "BCA"}, {2, -5, "CAB"}}) {
        TComponent owner(nullptr);
        for (const char* name : {"A", "B", "C"})
            (new TComponent(&owner))->SetName(name);
        TComponent* moved = owner.Components(c.from);
        moved->SetComponentIndex(c.to);
        std::string order;
        for (int i = 0; i < owner.ComponentCount(); ++i)
            order += owner.Components(i)->Name();
        EXPECT_EQ(order, c.order) << c.from << " to " << c.to;
        // Names are single letters, so a letter's offset in the expected string is its index: A in
        // "BCA" is at 2.
        EXPECT_EQ(moved->ComponentIndex(),
                  static_cast<int>(std::string(c.order).find(moved->Name())));
    }
    TComponent lone(nullptr);
    // Without an owner there is no list to move in, so the call has no effect and the index stays
    // -1.
    lone.SetComponentIndex(3);
    EXPECT_EQ(lone.ComponentIndex(), -1);
}

} // namespace
} // namespace vcl
