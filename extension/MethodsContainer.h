#pragma once
// Method tables: a growing table of method definitions in the layout the
// interpreter reads, filled with plain C functions or methods of host objects.

#include "engine/Boundary.h"
#include "engine/PythonTypes.h"
#include "extension/EngineClient.h"
#include "extension/MethodCallback.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace pyhost {

/// Code of a host method: the object, then the module or instance the
/// interpreter passes (`self`) and the argument tuple (`args`). Reports
/// failure by setting the interpreter's error indicator and returning null.
using THostMethodCode = py::PPyObject (*)(void* object, py::PPyObject self,
                                          py::PPyObject args) noexcept;

/// A function the interpreter may call directly: it reports failure by
/// setting the interpreter's error indicator and returning null, and never
/// throws (the type says so; a function that may throw is wrapped instead).
using THostFunction = py::PPyObject (*)(py::PPyObject self, py::PPyObject args) noexcept;

/// A host method published to scripts: its code and its object.
struct THostMethod {
    THostMethodCode Code = nullptr; ///< the method's code
    void* Data = nullptr;           ///< the object
};

/// Adapter that runs a member function `PPyObject C::M(PPyObject self, PPyObject args)`
/// behind the boundary: a C++ exception becomes a Python error and a null result.
template <auto Member> struct HostMethodAdapter;

template <class C, bool NoExcept,
          py::PPyObject (C::*Member)(py::PPyObject, py::PPyObject) noexcept(NoExcept)>
struct HostMethodAdapter<Member> {
    using Class = C; ///< the class the member belongs to
    /// Calls the member on `object`; its result (a new reference, or null
    /// with the error set) is the caller's.
    static py::PPyObject Call(void* object, py::PPyObject self, py::PPyObject args) noexcept {
        return RunAtBoundary([&] { return (static_cast<C*>(object)->*Member)(self, args); });
    }
};

/// The member function `Member` of `object` as a host method.
template <auto Member>
THostMethod HostMethod(typename HostMethodAdapter<Member>::Class* object) noexcept {
    return THostMethod{&HostMethodAdapter<Member>::Call, static_cast<void*>(object)};
}

/// An engine client that owns a method table in the interpreter's
/// `PyMethodDef` layout: `AllocatedMethodCount() + 1` entries, where every
/// entry from `MethodCount()` on is all zeros, so the table always ends with
/// the zero entry the interpreter stops at.
///
/// The interpreter keeps pointers into the table (a function object points
/// at its own entry), so entries never move while the container lives: when
/// the table grows, the entries are copied into a larger block and the old
/// block is kept, unchanged, until the container is destroyed. Pointers
/// handed out earlier stay valid and keep describing the methods they saw.
class TMethodsContainer : public TEngineClient {
    VCL_DECLARE_CLASS(TMethodsContainer)
public:
    /// Number of entries by which the table grows.
    static constexpr int MethodsGrowth = 10;

    /// Creates a container with room for 10 methods.
    explicit TMethodsContainer(vcl::TComponent* owner);
    /// Releases every table block; while the interpreter runs, the blocks
    /// are kept instead and every entry refuses with a Python error, since
    /// function objects may still point at them.
    ~TMethodsContainer() override;

    /// Entries in use.
    int MethodCount() const noexcept { return methodCount_; }
    /// Entries available before the table must grow.
    int AllocatedMethodCount() const noexcept { return allocatedCount_; }
    /// The table: its first entry (the table ends with a zero entry).
    py::PyMethodDef* MethodsData() const noexcept { return methods_; }
    /// The table, for the engine's `MethodsByName`.
    py::PyMethodDef* ClientMethods() noexcept override { return methods_; }
    /// The entry at `index`, 0 to `MethodCount()` inclusive (the last is the
    /// zero entry); other indexes raise "%s: Index %d out of range".
    py::PyMethodDef* GetMethods(int index) const;

    /// Appends (name, function, `METH_VARARGS`, doc). The name and doc texts
    /// are stored as pointers: they must stay valid as long as the table is
    /// in use (literals do). No duplicate test; the first entry of a name wins.
    /// Returns the new entry.
    py::PyMethodDef* AddMethod(const char* name, THostFunction function, const char* doc);
    /// `AddMethod` with texts the container copies and keeps (for names built at run time).
    py::PyMethodDef* AddMethod(const std::string& name, THostFunction function,
                               const std::string& doc);
    /// `AddMethod` for a function that may throw: the entry calls it through
    /// a thunk behind the boundary (a C++ exception becomes a Python error and
    /// a null result), so the entry's `ml_meth` is the thunk, not `function`.
    /// The thunk lives until the process ends.
    py::PyMethodDef* AddMethod(const char* name, py::PyCFunction function, const char* doc);
    /// The throwing-function `AddMethod` with texts the container copies and keeps.
    py::PyMethodDef* AddMethod(const std::string& name, py::PyCFunction function,
                               const std::string& doc);
    /// Publishes a method of a host object: the entry's function is a new
    /// two-argument thunk that calls the method with its object. The thunk
    /// lives until the process ends.
    py::PyMethodDef* AddHostMethod(const char* name, THostMethod method, const char* doc);
    /// `AddHostMethod` with texts the container copies and keeps.
    py::PyMethodDef* AddHostMethod(const std::string& name, THostMethod method,
                                   const std::string& doc);

protected:
    /// Makes the first table: room for 10, all zeros.
    void AllocMethods();
    /// Releases every table block.
    void FreeMethods() noexcept;
    /// Grows the table by 10 zero entries (into a new block; the old one is kept).
    void ReallocMethods();

    /// Makes every entry handed out so far refuse with RuntimeError (the
    /// functions must not reach what is gone) and keeps the table blocks
    /// and texts for the rest of the process. Does nothing unless the
    /// interpreter runs, as no function object can exist otherwise.
    void RetireMethods() noexcept;

private:
    const char* KeepText(const std::string& text);

    int methodCount_ = 0;
    int allocatedCount_ = 0;
    py::PyMethodDef* methods_ = nullptr;
    std::vector<std::unique_ptr<py::PyMethodDef[]>> blocks_; // current block last
    std::deque<std::string> texts_;                          // copied names and docs
};

} // namespace pyhost
