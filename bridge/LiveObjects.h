#pragma once
// Registries of the live associations and of the live host objects they link.
//
// Integers travel between scripts and the host as addresses: a script may
// write any number to an association's HOST_OBJECT, and a host object's
// `Tag` or `__assoc__` may still hold the address of an association that
// died (or a value the host stored for its own purposes). Such a number is
// turned back into a pointer only through these registries, so that nothing
// but a live object of ours is ever used. They also cut the links of a host
// object the moment it goes away, so that no association keeps a dangling
// host pointer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vcl {
class TObject;
}

namespace pyhost {

class THostAssoc;

/// Process-wide bookkeeping of live associations and linked host objects.
/// Everything runs on the interpreter's thread; none of it raises.
class TLiveObjects {
public:
    /// The association at `address` when it is a live one, else null.
    static THostAssoc* FindAssoc(std::intptr_t address) noexcept;
    /// The host object at `address` when it is live and linked by a live
    /// association, else null.
    static vcl::TObject* FindHost(std::intptr_t address) noexcept;
    /// True when some live association other than `except` owns `obj`.
    static bool OwnedByOther(const vcl::TObject* obj, const THostAssoc* except) noexcept;

    /// A copy of the live associations, in no particular order.
    static std::vector<THostAssoc*> Assocs();
    /// Number of live associations.
    static std::size_t AssocCount() noexcept;
    /// Number of live host objects linked by at least one association.
    static std::size_t HostCount() noexcept;

    /// Cuts every link of `obj` (as `ClearInterface` does) because it is
    /// being destroyed; the associations are emptied, not freed.
    static void HostDestroyed(const vcl::TObject* obj) noexcept;

private:
    friend class THostAssoc;
    static void AssocCreated(THostAssoc* assoc);
    static void AssocDestroyed(THostAssoc* assoc) noexcept;
    static void Link(THostAssoc* assoc, vcl::TObject* obj);
    static void Unlink(THostAssoc* assoc, const vcl::TObject* obj) noexcept;
};

} // namespace pyhost
