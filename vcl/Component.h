#pragma once
// Persistent objects and components: ownership, names, state, loading,
// notifications and design mode (unit "Classes").

#include "vcl/ObjectGuard.h"
#include "vcl/Set.h"
#include "vcl/System.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

/// Base of objects that can copy themselves from one another (`Assign`)
/// and carry published-property information.
class TPersistent : public TObject {
    VCL_DECLARE_CLASS(TPersistent)
public:
    /// Copies `source` into this object; the default asks the source to do
    /// it (`AssignTo`), which fails with EConvertError "Cannot assign a %s
    /// to a %s" (source class name or "nil", then this class name).
    virtual void Assign(TPersistent* source);

protected:
    /// Copies this object into `dest`; the default raises the assign error.
    virtual void AssignTo(TPersistent* dest);
    /// The persistent that holds this one (a component's owner, an item's
    /// collection); null by default.
    virtual TPersistent* GetOwner() const { return nullptr; }
    /// Raises EConvertError "Cannot assign a %s to a %s" for `source` into this.
    [[noreturn]] void AssignError(const TPersistent* source) const;
};

/// Component state flags.
enum class TComponentStateFlag {
    /// properties are being loaded
    csLoading,
    /// properties are being read from a stream
    csReading,
    /// properties are being written to a stream
    csWriting,
    /// the component is being freed
    csDestroying,
    /// a form designer hosts the component
    csDesigning,
    /// the component comes from an inherited form
    csAncestor,
    /// an inherited form is being updated
    csUpdating,
    /// references to other forms wait to be resolved
    csFixups,
};
/// The state of a component: a set of state flags.
using TComponentState = TSet<TComponentStateFlag>;

/// Component style flags (csInheritable is set for every new component).
enum class TComponentStyleFlag { csInheritable, csCheckPropAvail, csSubComponent, csTransient };
/// The style of a component: a set of style flags.
using TComponentStyle = TSet<TComponentStyleFlag>;

/// What a notification reports: a component was inserted or is going away.
enum TOperation { opInsert, opRemove };

/// A named object that owns other components and frees them with itself,
/// tells its owned components (and free-notification clients) when a
/// component is inserted or removed, and knows whether it is being loaded,
/// destroyed or designed. Publishes `Name` and `Tag`.
class TComponent : public TPersistent {
    VCL_DECLARE_CLASS(TComponent)
public:
    /// Creates a component owned by `owner` (may be null).
    explicit TComponent(TComponent* owner);
    /// Sets csDestroying, tells free-notification clients (opRemove), frees
    /// owned components (last created first) and leaves the owner.
    ~TComponent() override;

    /// The owner (null when none).
    TComponent* Owner() const noexcept { return owner_; }
    /// Number of owned components.
    int ComponentCount() const noexcept { return static_cast<int>(components_.size()); }
    /// Owned component at `index`; EListError "List index out of bounds (%d)".
    TComponent* Components(int index) const;
    /// Position in the owner's list; -1 without owner.
    int ComponentIndex() const noexcept;
    /// Moves the component within its owner's list (the order in which the
    /// owner frees, streams and lists its components); an index beyond the
    /// list moves it to the end, a negative one to the front. Nothing
    /// happens without an owner.
    void SetComponentIndex(int value) noexcept;
    /// The owned component named `name` (ASCII case ignored); null when none.
    TComponent* FindComponent(const std::string& name) const noexcept;

    /// The component name ("" when unnamed).
    const std::string& Name() const noexcept { return name_; }
    /// Renames; an invalid identifier raises EComponentError "'%s' is not a
    /// valid component name", a sibling of that name "A component named %s
    /// already exists".
    void SetName(const std::string& name);
    /// A pointer-sized value for the host's own use.
    std::intptr_t Tag() const noexcept { return tag_; }
    /// Sets `Tag`.
    void SetTag(std::intptr_t value) noexcept { tag_ = value; }
    /// Position data a form designer keeps (left and top).
    std::int32_t DesignInfo() const noexcept { return designInfo_; }
    /// Sets `DesignInfo`.
    void SetDesignInfo(std::int32_t value) noexcept { designInfo_ = value; }

    /// The state flags (loading, destroying, designing…).
    TComponentState ComponentState() const noexcept { return state_; }
    /// The style flags.
    TComponentStyle ComponentStyle() const noexcept { return style_; }
    /// True in design mode (csDesigning).
    bool IsDesigning() const noexcept { return state_.Contains(TComponentStateFlag::csDesigning); }
    /// True for the process-wide objects (the application and the screen):
    /// they live as long as the process, so no component owns them and no
    /// script frees them.
    bool ProcessWide() const noexcept { return processWide_; }
    /// Switches design mode, for this component and (recursively) the
    /// components it owns.
    void SetDesigning(bool value, bool setChildren = true);

    /// Asks to be told (Notification opRemove) when `c` goes away, and tells
    /// `c` when this goes; siblings of one owner are told anyway.
    void FreeNotification(TComponent* c);
    /// Undoes `FreeNotification` in both directions.
    void RemoveFreeNotification(TComponent* c);
    /// Takes ownership of `c` (leaving its old owner is the caller's job);
    /// a sibling of the same name raises EComponentError.
    void InsertComponent(TComponent* c);
    /// Gives up ownership of `c` (after telling everyone opRemove);
    /// EComponentError for one this component keeps (`KeepsOwned`).
    void RemoveComponent(TComponent* c);

protected:
    /// Called once the component's properties have been loaded; clears
    /// csLoading.
    virtual void Loaded();
    /// Told that `c` is inserted or removed; the default forgets free
    /// notifications of a removed component and tells the owned components.
    virtual void Notification(TComponent* c, TOperation op);
    /// True for an owned component that may not leave this one while both
    /// live (a menu's root item): `RemoveComponent` refuses it, and so
    /// another owner's `InsertComponent`.
    virtual bool KeepsOwned(const TComponent*) const noexcept { return false; }
    /// Validates `newName` for `c` among this component's owned ones.
    virtual void ValidateRename(TComponent* c, const std::string& curName,
                                const std::string& newName);
    /// The owner component.
    TPersistent* GetOwner() const override { return owner_; }

    /// For a destructor about to free what this component holds (child
    /// controls, menu items): when one of the owners above it is among
    /// them (`held(owner)`), that owner would free this component a second
    /// time, so the component leaves its own owner first.
    template <class Held> void LeaveOwnerHeldBySelf(Held held) {
        for (TComponent* o = owner_; o; o = o->owner_)
            if (o != this && held(o)) {
                owner_->RemoveComponent(this);
                return;
            }
    }
    /// Marks the component process-wide (in the constructor of the one
    /// object of its class).
    void SetProcessWide() noexcept { processWide_ = true; }

    /// State flags; descendants may add their own.
    TComponentState state_;
    /// Style flags; descendants set theirs in the constructor.
    TComponentStyle style_{TComponentStyleFlag::csInheritable};

private:
    friend class TReader; // marks what it reads loading and calls Loaded
    friend class TWriter; // marks what it writes
    friend void BeginLoading(TComponent* root);
    friend void EndLoading(TComponent* root);
    void Destroying() noexcept;
    void RemoveNotification(TComponent* c) noexcept;

    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
    std::string name_;
    std::intptr_t tag_ = 0;
    bool processWide_ = false;
    std::int32_t designInfo_ = 0;
};

/// Marks `root` and every component it owns (recursively) csLoading and
/// csReading, as reading a form resource does.
void BeginLoading(TComponent* root);
/// Clears the loading state of `root` and its owned components and calls
/// `Loaded` on each, root first, then in creation order. Components freed
/// by an earlier `Loaded` are skipped.
void EndLoading(TComponent* root);

/// Scope form of the loading helper: marks at construction, `Finish()` (or
/// the end of the scope, unless an exception is unwinding it) ends loading.
/// A root freed inside the scope is left alone.
class TComponentLoader {
public:
    /// Begins loading `root` (see `BeginLoading`).
    explicit TComponentLoader(TComponent* root);
    /// Ends loading unless an exception is unwinding the scope.
    ~TComponentLoader() noexcept(false);
    /// Not copyable.
    TComponentLoader(const TComponentLoader&) = delete;
    /// Not copyable.
    TComponentLoader& operator=(const TComponentLoader&) = delete;
    /// Ends loading now (once); exceptions of `Loaded` propagate.
    void Finish();

private:
    TComponent* root_;
    TObjectGuard guard_;
    bool finished_ = false;
    int uncaught_;
};

} // namespace vcl
