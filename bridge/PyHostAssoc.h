#pragma once
// The association object (Python type "HostAssoc"): ties one host object to
// one Python class instance, and says whether it owns them.
//
// The instance keeps the association in its attribute dictionary under
// "__assoc__"; the host object keeps the association's address in its
// association field, its published `__assoc__` or its `Tag` (see
// InstanceLink.h). An owning association frees its host object when it lets
// it go and holds one reference on its instance; a non-owning one holds
// neither.
//
// An owning association and its instance refer to each other (instance ->
// dictionary -> association -> instance). Around each full garbage
// collection, an owning association whose host object nothing on the host
// side keeps (`HostKeepsAlive`) lets the collector see that cycle for what
// it is: when the script holds the instance no more, the instance, the
// association and the host object are freed. An object the host keeps (a
// component with an owner) keeps its instance for as long as it lives. The
// collection may run on whichever thread holds the interpreter's lock, so
// that is where such a host object is destroyed.

#include "bridge/ProcessType.h"
#include "extension/PythonType.h"

#include <memory>

namespace vcl {
class TObject;
class TObjectGuard;
class TComponent;
} // namespace vcl

namespace pyhost {

class TPythonEngine;

/// The association of one host object with one Python instance.
class THostAssoc : public TPyObject {
public:
    /// An empty, non-owning association made by `pythonType`.
    explicit THostAssoc(TPythonType* pythonType);
    /// Lets the host object go (freeing it when owned), then the instance
    /// (releasing the owned reference).
    ~THostAssoc() override;

    /// The linked host object; null when none or when it has been destroyed
    /// since it was linked.
    vcl::TObject* HostObj() const noexcept;
    /// The stored host pointer, alive or not; only for identity tests.
    vcl::TObject* HostObjRaw() const noexcept { return hostObj_; }
    /// True: frees `HostObj` when letting it go and holds a reference on
    /// `PythonInst`. Never changes after `CreateHostAssocWith`.
    bool Owns() const noexcept { return owns_; }
    /// Sets the ownership flag (only `CreateHostAssocWith`, before linking).
    void SetOwns(bool value) noexcept { owns_ = value; }
    /// The linked Python instance (borrowed); null when none, and once that
    /// instance has died (a non-owning association does not keep it).
    py::PPyObject PythonInst() const noexcept {
        // The counted reference of an owning association keeps its instance
        // alive; only an instance it does not hold may have died unseen.
        if (HoldsInstance()) return pythonInst_;
        return const_cast<THostAssoc*>(this)->ForgetDeadInstance() ? nullptr : pythonInst_;
    }
    /// True while the association holds its counted reference on
    /// `PythonInst`: an owning association does, except while the garbage
    /// collector looks at an instance that nothing on the host side keeps.
    bool HoldsInstance() const noexcept { return owns_ && !lent_ && pythonInst_; }

    /// Links `value`; an owned, different previous host object is freed.
    void SetHostObj(vcl::TObject* value);
    /// Links `value`; the owned reference on the previous instance is
    /// released and one on `value` taken when owning.
    void SetPythonInst(py::PPyObject value) noexcept;
    /// Forgets the host object without freeing it.
    void ClearHostObj() noexcept;
    /// Forgets the instance without releasing a reference.
    void ClearPythonInst() noexcept;

    /// "HOST_OBJECT" (the host address) and "PYTHON_INST" (the instance),
    /// names in any letter case; a new reference.
    py::PPyObject GetAttr(const char* key) override;
    /// "HOST_OBJECT" takes the address of a live host object of ours, or 0.
    int SetAttr(const char* key, py::PPyObject value) override;
    /// One of the four texts, by which halves are present; "<HostAssoc: ...>"
    /// inside its own representation (an instance whose text shows its
    /// association); null with the instance's own error when its str() fails.
    py::PPyObject Repr() override;
    /// "HostAssoc".
    std::string ClassName() const override { return "HostAssoc"; }

    /// Before a full garbage collection: every owning association whose
    /// host object nothing on the host side keeps (`HostKeepsAlive`) stops
    /// holding its instance, so that an instance only the association and
    /// its own dictionary refer to is garbage the collector (or the release
    /// itself) frees, and with it the association and the host object.
    static void LendUnkeptInstances() noexcept;
    /// After the collection: the associations whose instances survived hold
    /// them again.
    static void ReclaimLentInstances() noexcept;
    /// When the engine stops: `LendUnkeptInstances` for good, nothing is
    /// reclaimed after it.
    static void GiveBackUnkeptInstances() noexcept;
    /// When the engine stops: frees the script-made host objects (wrapped
    /// subclasses) that a process-wide component owns, such as a form made
    /// by the application's `CreateForm`. The application is never freed,
    /// so nothing else would free them, and their behaviour is the engine's.
    static void FreeProcessWideOwned() noexcept;
    /// The callback of the weak reference every association keeps on its
    /// instance: the instance is being destroyed, and the association stops
    /// naming it. Called by the interpreter with the weak reference.
    static py::PPyObject InstanceDied(py::PPyObject self, py::PPyObject ref) noexcept;

    /// Does `InstanceDied`'s work when the instance died without the
    /// callback having run (the interpreter refuses calls at its recursion
    /// limit, and the callback then never comes); true when it had.
    bool ForgetDeadInstance() noexcept;

private:
    void DropInstRef() noexcept;
    void LinkHost(vcl::TObject* value);
    void UnlinkHost() noexcept;

    vcl::TObject* hostObj_ = nullptr;
    bool owns_ = false;
    // Owning only: the counted reference on pythonInst_ is given back for
    // the time of a garbage collection (LendUnkeptInstances).
    bool lent_ = false;
    py::PPyObject pythonInst_ = nullptr;
    // A weak reference to pythonInst_ whose callback (InstanceDied) clears
    // pythonInst_ the moment the instance dies. Nothing keeps the instance of
    // a non-owning association alive (nor that of an owning one while lent),
    // and a script may hold the association after the instance died.
    py::PPyObject instRef_ = nullptr;
    // Tells whether hostObj_ still exists: host code may free an object that
    // a non-owning association links, and nothing else would tell us.
    std::unique_ptr<vcl::TObjectGuard> hostGuard_;
};

class THostAssocType;
/// The one association type of the process; null until `PyHostAssoc::Init`
/// and again once its owner has freed it.
extern THostAssocType* gHostAssocType;

/// The type component of the associations.
class THostAssocType : public TProcessType<THostAssoc, gHostAssocType> {
    VCL_DECLARE_CLASS(THostAssocType)
public:
    using TProcessType::TProcessType;
};

/// A new association (its Python object's one reference belongs to the
/// caller, reached through `GetSelf`) with the given ownership, linking
/// `host` and then `inst`. Null, linking nothing, when the interpreter
/// reports an error or the type is not built.
THostAssoc* CreateHostAssocWith(vcl::TObject* host, py::PPyObject inst, bool owns);
/// `CreateHostAssocWith(host, inst, true)`.
THostAssoc* CreateHostAssoc(vcl::TObject* host, py::PPyObject inst);
/// True when `obj` is an association (exact type); never an error.
bool PyHostAssoc_Check(py::PPyObject obj) noexcept;
/// True when something on the host side keeps `host` alive, so that its
/// owning association keeps the instance for as long as `host` lives: a
/// wrapped subclass answers for itself (`TWrappedSubclass::HostKeepsAlive`),
/// any other component when it has an owner.
bool HostKeepsAlive(vcl::TObject* host) noexcept;

namespace PyHostAssoc {
/// Creates the association type component once (later calls change nothing
/// while it exists): owned by `owner`, attached to `engine`, named
/// "HostAssoc", in no module.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace PyHostAssoc

} // namespace pyhost
