#pragma once
// The registry of opaque handle numbers (device contexts, metafiles, menus):
// a number maps back to the object that made it, and only through this
// table, so a number a script writes is never taken for a pointer.

#include <cstdint>

namespace vcl::detail {

/// What a handle number stands for; a look-up only answers for its kind.
enum class THandleKind { DeviceContext, Metafile, Menu, Window };

/// A new handle number of `kind` for `owner`; never 0 and never reused.
std::intptr_t AllocateHandle(THandleKind kind, void* owner);
/// Forgets a handle number (0 and unknown numbers are ignored).
void ReleaseHandle(std::intptr_t handle) noexcept;
/// The owner a live handle number of `kind` was made for; null for any
/// other number.
void* HandleOwner(std::intptr_t handle, THandleKind kind) noexcept;

} // namespace vcl::detail
