#pragma once
// Method callbacks: turning a method of a host object into a plain function
// pointer the interpreter can call.
//
// A "method" here is a pair (code, object): `code` is a plain function whose
// first parameter is the object, `object` the pointer handed to it. Calling the
// thunk that `GetCallBack` makes for the pair with arguments (a1 … an) calls
// code(object, a1 … an) and passes its result back untouched. Every argument
// and the result are one machine word (integers and pointers). C++ member
// functions become such a pair through `MethodOf<&TClass::Member>(object)`,
// which supplies a small static adapter as the code.
//
// A thunk is fixed machine code and may run on any thread, reentrantly. The
// method it calls must not let a C++ exception escape: the stack form has no
// unwind information, and the interpreter's C frames below it have none
// either (every function the interpreter calls is noexcept anyway).

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace pyhost {

/// Chooses the thunk form. On x86-64 both names give the same (System V)
/// thunk: `stdcall` is kept for compatibility with hosts written for 32-bit
/// x86, where the two conventions differ.
enum class TCallType : std::uint8_t {
    stdcall = 0, ///< method called with the stdcall convention (32-bit: a 15-byte tail jump)
    cdecl = 1,   ///< method called with the cdecl convention (32-bit: copies the arguments)
};

/// The untyped carrier of any method: code address first, then the object.
struct TCallBack {
    void* Code = nullptr; ///< plain function taking the object as its first argument
    void* Data = nullptr; ///< the object
};

/// Code of a DDE management library callback method: the object, then
/// CallType, Fmt, Conv, hsz1, hsz2, Data, Data1, Data2; returns a 32-bit integer.
/// Kept for compatibility: Linux has no DDE library, nothing here calls it.
using TDDEAPIfuncCode = std::int32_t (*)(void* self, std::int32_t CallType, std::int32_t Fmt,
                                         std::int32_t Conv, std::int32_t hsz1, std::int32_t hsz2,
                                         std::int32_t Data, std::int32_t Data1,
                                         std::int32_t Data2) noexcept;

/// A DDE callback as a method: code and object.
struct TDDEAPIfunc {
    TDDEAPIfuncCode Code = nullptr; ///< the method's code
    void* Data = nullptr;           ///< the object
};

/// Largest argument count (not counting the object) a thunk supports.
inline constexpr int MaxCallBackArgs = 30;

/// Makes a thunk: a function pointer that calls `methodCode(object, args…)`
/// for `argCount` word-sized arguments (0 to 30). Each call makes a new thunk
/// at its own address, valid until `DeleteCallBack` or the end of the process.
/// Raises `vcl::EOutOfMemory` when no executable memory is left and
/// `vcl::Exception` for an argument count outside 0 … 30.
void* GetCallBack(void* object, void* methodCode, int argCount, TCallType callType);

/// `GetCallBack` for a method given as one (code, object) pair.
void* GetOfObjectCallBack(TCallBack method, int argCount, TCallType callType);

/// A function pointer with the eight-integer signature of a DDE callback that
/// calls the method (`GetOfObjectCallBack(method, 8, stdcall)`). Kept for
/// compatibility, like `TDDEAPIfunc`.
void* GetDDECallBack(TDDEAPIfunc method);

/// Releases a thunk made by `GetCallBack`. A pointer that is not a live thunk
/// (never made, already deleted, null) is ignored.
void DeleteCallBack(void* proc) noexcept;

/// Points a live thunk at another method: later calls run
/// `methodCode(object, args…)`. Lets a component that goes away while the
/// interpreter still holds its thunks leave them with a method that refuses
/// cleanly. Returns false (and changes nothing) for a pointer that is not a
/// live thunk.
bool RedirectCallBack(void* proc, void* object, void* methodCode) noexcept;

/// Number of live thunks in the process-wide registry.
std::size_t CallBackCount() noexcept;

/// Converts a thunk address to the function pointer type it is called as.
template <class F>
requires std::is_function_v<std::remove_pointer_t<F>> F CallBackAs(void* proc)
noexcept {
    return reinterpret_cast<F>(proc);
}

/// Converts a plain function pointer to the untyped code address a thunk stores.
template <class F>
requires std::is_function_v<std::remove_pointer_t<F>>
void* CodeAddress(F function) noexcept {
    return reinterpret_cast<void*>(function);
}

// ---- Member functions as methods ------------------------------------------------

/// Static adapter that calls a member function on the object passed first.
template <auto Member> struct MemberAdapter;

template <class C, class R, class... A, bool NoExcept, R (C::*Member)(A...) noexcept(NoExcept)>
struct MemberAdapter<Member> {
    using Class = C; ///< the class the member belongs to
    /// Calls the member on `self`.
    static R Call(C* self, A... args) noexcept(NoExcept) {
        return (self->*Member)(std::forward<A>(args)...);
    }
};

/// The method (member function `Member` bound to `object`) as a (code, object) pair.
template <auto Member> TCallBack MethodOf(typename MemberAdapter<Member>::Class* object) noexcept {
    return TCallBack{CodeAddress(&MemberAdapter<Member>::Call), static_cast<void*>(object)};
}

/// A plain function taking its object first, bound to `object`, as a (code, object) pair.
template <class C, class R, class... A>
TCallBack MethodOf(C* object, R (*code)(C*, A...)) noexcept {
    return TCallBack{CodeAddress(code), static_cast<void*>(object)};
}

/// `MethodOf` for a noexcept function taking its object first.
template <class C, class R, class... A>
TCallBack MethodOf(C* object, R (*code)(C*, A...) noexcept) noexcept {
    return TCallBack{CodeAddress(code), static_cast<void*>(object)};
}

// ---- The thunk formats ----------------------------------------------------------

/// The 32-bit x86 thunk for (object, code): the `stdcall` form is a 15-byte
/// tail jump, the `cdecl` form (21 + 4·n bytes) copies the n arguments.
/// This is what a 32-bit build runs; any build may generate it.
std::vector<std::uint8_t> BuildThunk32(std::uint32_t object, std::uint32_t code, int argCount,
                                       TCallType callType);

/// Which x86-64 stub a thunk with `argCount` arguments uses.
enum class TThunkForm64 : std::uint8_t {
    Registers, ///< object and arguments all fit in registers (argCount <= 5): shift, tail jump
    Stack,     ///< some arguments travel on the stack (argCount >= 6): rebuild, call
};

/// The x86-64 form for an argument count.
constexpr TThunkForm64 ThunkForm64(int argCount) noexcept {
    return argCount <= 5 ? TThunkForm64::Registers : TThunkForm64::Stack;
}

/// Bytes of one x86-64 stub slot of the given form, for a code page of
/// `pageSize` bytes followed by its data page (see MethodCallback.cpp).
std::vector<std::uint8_t> BuildStub64(TThunkForm64 form, std::size_t pageSize);

/// Size of one x86-64 stub slot of the given form (code and data alike).
constexpr std::size_t StubSlotSize64(TThunkForm64 form) noexcept {
    return form == TThunkForm64::Registers ? 32 : 128;
}

} // namespace pyhost
