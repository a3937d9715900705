// Thunks: calling a method with its object first through a plain function
// pointer, for every form and the argument counts around the register limit.

#include "extension/MethodCallback.h"

#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

using namespace pyhost;

namespace {

// Records what the method received, and the stack pointer's alignment.
struct TProbe {
    int Id = 0;
    std::vector<std::uintptr_t> Args;
    std::uintptr_t StackMisalign = 0;
};

// A value for argument k whose every byte matters (high bits set, distinct per k).
std::uintptr_t ArgValue(std::size_t k) {
    // For example, k = 0 gives 0xA1B2C3D5E6F70101 and k = 1 gives 0xA1B2C3D6E7F80202, so a
    // swapped, shifted or truncated argument cannot compare equal.
    return static_cast<std::uintptr_t>(0xA1B2C3D4E5F60000ull + 0x0101010101ull * (k + 1));
}

template <std::size_t... I>
std::uintptr_t RecordArgs(TProbe* self, decltype(I, std::uintptr_t{})... args) {
    self->Args = {args...};
    std::uintptr_t sp;
    // Reads the stack pointer inside the body, past the function's own prologue. This works on
    // x86-64 only, and the test first makes a direct call to confirm that an ordinary caller gives
    // remainder 0 here.
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    self->StackMisalign = sp % 16;
    // Formatting a double uses aligned SSE stores: a misaligned stack faults here.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", 1.5 * static_cast<double>(self->Id));
    // Mixing in Id ties the result to the object: the caller sees the expected number only if the
    // right probe arrived and the return value came back unchanged.
    return ArgValue(100) ^ static_cast<std::uintptr_t>(self->Id);
}

// Ties together the two views of one function: Method has the object as its first parameter, Plain
// lacks it. The thunk has to bridge that difference.
template <std::size_t... I> struct TCaller {
    using Method = std::uintptr_t (*)(TProbe*, decltype(I, std::uintptr_t{})...);
    using Plain = std::uintptr_t (*)(decltype(I, std::uintptr_t{})...);
    static void* Code() { return CodeAddress(static_cast<Method>(&RecordArgs<I...>)); }
    static std::uintptr_t CallThunk(void* proc) { return CallBackAs<Plain>(proc)(ArgValue(I)...); }
    static std::uintptr_t CallDirect(TProbe* p) { return RecordArgs<I...>(p, ArgValue(I)...); }
};

template <std::size_t N, std::size_t... I>
auto MakeCaller(std::index_sequence<I...>) -> TCaller<I...>;
template <std::size_t N> using CallerFor = decltype(MakeCaller<N>(std::make_index_sequence<N>{}));

// Holds plain function pointers, so one run-time loop can go through callers that are different
// template instantiations.
struct TCase {
    int ArgCount;
    void* (*Code)();
    std::uintptr_t (*CallThunk)(void*);
    std::uintptr_t (*CallDirect)(TProbe*);
};

template <std::size_t N> TCase CaseFor() {
    using C = CallerFor<N>;
    return {static_cast<int>(N), &C::Code, &C::CallThunk, &C::CallDirect};
}

// The x86-64 System V convention passes six integer arguments in registers, and the object takes
// one of them. Five arguments therefore still fit, the sixth moves to the stack for the method,
// and from seven on the plain caller uses the stack too. Odd and even counts both appear because
// they affect 16-byte alignment differently. Thirty is the largest count accepted.
const std::array<TCase, 8> kCases = {CaseFor<0>(), CaseFor<1>(), CaseFor<2>(), CaseFor<5>(),
                                     CaseFor<6>(), CaseFor<7>(), CaseFor<8>(), CaseFor<30>()};

} // namespace

TEST(MethodCallback, ThunkCallsMethodWithObjectFirstAndArgumentsIntact) {
    for (TCallType type : {TCallType::stdcall, TCallType::cdecl}) {
        for (const TCase& c : kCases) {
            SCOPED_TRACE(testing::Message()
                         << "args " << c.ArgCount << " type " << static_cast<int>(type));
            TProbe direct{7, {}, 0};
            c.CallDirect(&direct);
            ASSERT_EQ(direct.StackMisalign, 0u) << "the alignment probe is not meaningful";

            // StackMisalign starts at 99, so the zero expected below can only have been written by
            // the method itself.
            TProbe probe{7, {}, 99};
            // The count covers the plain arguments only, not the object.
            void* proc = GetCallBack(&probe, c.Code(), c.ArgCount, type);
            EXPECT_EQ(c.CallThunk(proc), ArgValue(100) ^ 7u);
            // Checked before the loop, which runs over what was received and would pass on a list
            // that is too short.
            ASSERT_EQ(probe.Args.size(), static_cast<std::size_t>(c.ArgCount));
            for (std::size_t k = 0; k < probe.Args.size(); ++k)
                EXPECT_EQ(probe.Args[k], ArgValue(k));
            EXPECT_EQ(probe.StackMisalign, 0u);
            DeleteCallBack(proc);
        }
    }
}

namespace {
struct TCounter {
    int Value = 0;
    void* Seen = nullptr;
    // Returns the running total, so a result depends on the earlier calls as well as on this one.
    std::intptr_t Add(std::intptr_t by, void* tag) noexcept {
        Value += static_cast<int>(by);
        Seen = tag;
        return Value;
    }
};
using AddFn = std::intptr_t (*)(std::intptr_t, void*);
} // namespace

TEST(MethodCallback, MemberFunctionsAndPointersPassThrough) {
    TCounter counter;
    void* proc = GetOfObjectCallBack(MethodOf<&TCounter::Add>(&counter), 2, TCallType::cdecl);
    int marker = 0;
    EXPECT_EQ(CallBackAs<AddFn>(proc)(5, &marker), 5);
    // The total goes from 5 to 3, which shows that a negative argument keeps its sign, and the
    // null tag replaces the marker stored by the call before.
    EXPECT_EQ(CallBackAs<AddFn>(proc)(-2, nullptr), 3);
    EXPECT_EQ(counter.Value, 3);
    EXPECT_EQ(counter.Seen, nullptr);
    // Adding 0 keeps the total and puts the marker back.
    CallBackAs<AddFn>(proc)(0, &marker);
    EXPECT_EQ(counter.Seen, &marker);
    DeleteCallBack(proc);
}

TEST(MethodCallback, ThunksForOneObjectAreIndependentAndDeletedOnce) {
    TCounter counter;
    // Counts are compared with this starting value, so thunks alive elsewhere in the process do
    // not matter.
    const std::size_t before = CallBackCount();
    void* a = GetOfObjectCallBack(MethodOf<&TCounter::Add>(&counter), 2, TCallType::cdecl);
    void* b = GetOfObjectCallBack(MethodOf<&TCounter::Add>(&counter), 2, TCallType::cdecl);
    // The same object and method still get a thunk of their own on each request, so deleting one
    // cannot disable the other.
    EXPECT_NE(a, b);
    EXPECT_EQ(CallBackCount(), before + 2);

    DeleteCallBack(a);
    EXPECT_EQ(CallBackCount(), before + 1);
    DeleteCallBack(a);        // already gone: nothing happens
    DeleteCallBack(&counter); // never a thunk
    DeleteCallBack(nullptr);
    EXPECT_EQ(CallBackCount(), before + 1);
    EXPECT_EQ(CallBackAs<AddFn>(b)(4, nullptr), 4);

    // A freed slot may be reused; the new thunk calls its own method.
    TCounter other;
    void* c = GetOfObjectCallBack(MethodOf<&TCounter::Add>(&other), 2, TCallType::cdecl);
    EXPECT_EQ(CallBackAs<AddFn>(c)(9, nullptr), 9);
    // b had reached 4 on `counter`; one more makes 5, untouched by the 9 that went to `other`
    // through c.
    EXPECT_EQ(CallBackAs<AddFn>(b)(1, nullptr), 5);
    DeleteCallBack(b);
    DeleteCallBack(c);
    EXPECT_EQ(CallBackCount(), before);
}

TEST(MethodCallback, RedirectedThunkCallsItsNewMethod) {
    TCounter first, second;
    void* proc = GetOfObjectCallBack(MethodOf<&TCounter::Add>(&first), 2, TCallType::cdecl);
    // Object and code are passed separately here, so the code must be a plain function taking the
    // object first, which MemberAdapter's Call provides for a member function. The thunk's address
    // stays the same, and holders of `proc` reach the new target.
    EXPECT_TRUE(RedirectCallBack(proc, &second, CodeAddress(&MemberAdapter<&TCounter::Add>::Call)));
    EXPECT_EQ(CallBackAs<AddFn>(proc)(6, nullptr), 6);
    EXPECT_EQ(first.Value, 0);
    EXPECT_EQ(second.Value, 6);
    DeleteCallBack(proc);
    EXPECT_FALSE(RedirectCallBack(proc, &first, nullptr)); // no longer a thunk
    EXPECT_FALSE(RedirectCallBack(&first, &first, nullptr));
}

TEST(MethodCallback, ManyThunksSpanSeveralPages) {
    // Sized once and never grown: the thunks keep pointers to the elements, which a reallocation
    // would leave dangling.
    std::vector<TCounter> counters(300);
    std::vector<void*> procs;
    for (TCounter& c : counters)
        procs.push_back(GetOfObjectCallBack(MethodOf<&TCounter::Add>(&c), 2, TCallType::cdecl));
    // Calls begin only after all 300 thunks exist, so a later allocation that disturbed an earlier
    // thunk would show up. Counter i receives i, which exposes a thunk bound to the wrong object.
    for (std::size_t i = 0; i < procs.size(); ++i)
        CallBackAs<AddFn>(procs[i])(static_cast<std::intptr_t>(i), nullptr);
    for (std::size_t i = 0; i < counters.size(); ++i)
        EXPECT_EQ(counters[i].Value, static_cast<int>(i));
    for (void* p : procs)
        DeleteCallBack(p);
}

namespace {
std::int32_t DdeMethod(void* self, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                       std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t h) noexcept {
    *static_cast<int*>(self) += 1;
    // Each argument has its own weight, so exchanging two unequal ones changes the sum.
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}
} // namespace

TEST(MethodCallback, DdeCallbackTakesEightIntegers) {
    int calls = 0;
    void* proc = GetDDECallBack(TDDEAPIfunc{&DdeMethod, &calls});
    using Fn = std::int32_t (*)(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                std::int32_t, std::int32_t, std::int32_t, std::int32_t);
    // The weights add up to 36, and the last argument being -1 instead of 1 takes off twice 8: 28
    // - 8 = 20.
    EXPECT_EQ(CallBackAs<Fn>(proc)(1, 1, 1, 1, 1, 1, 1, -1), 36 - 16);
    EXPECT_EQ(calls, 1);
    DeleteCallBack(proc);
}

TEST(MethodCallback, ArgumentCountOutsideRangeIsRefused) {
    TCounter counter;
    // The accepted range is 0 to 30, so 31 and -1 are the nearest values outside it.
    EXPECT_THROW(GetOfObjectCallBack(MethodOf<&TCounter::Add>(&counter), 31, TCallType::cdecl),
                 vcl::Exception);
    EXPECT_THROW(GetOfObjectCallBack(MethodOf<&TCounter::Add>(&counter), -1, TCallType::stdcall),
                 vcl::Exception);
}

// ---- The 32-bit templates ------------------------------------------------------------

namespace {
// All eight bytes of the two constants differ, so they can be spotted in the templates, where they
// stand in little-endian order: 0x44332211 appears as 11 22 33 44.
constexpr std::uint32_t kObject = 0x44332211;
constexpr std::uint32_t kCode = 0x88776655;
} // namespace

TEST(MethodCallback, Thunk32StdcallIsFifteenByteTailJump) {
    const std::vector<std::uint8_t> expected = {0x5A, 0xB8, 0x11, 0x22, 0x33, 0x44, 0x50, 0x52,
                                                0xB8, 0x55, 0x66, 0x77, 0x88, 0xFF, 0xE0};
    // Under stdcall the called method removes its own arguments, so the code does not depend on
    // their number.
    for (int n : {0, 2, 4, 8})
        EXPECT_EQ(BuildThunk32(kObject, kCode, n, TCallType::stdcall), expected);
}

TEST(MethodCallback, Thunk32CdeclCopiesArgumentsLastFirst) {
    struct TTemplate {
        int ArgCount;
        std::vector<std::uint8_t> Bytes;
    };
    const std::vector<TTemplate> templates = {
        {0, {0x55, 0x8B, 0xEC, 0xB8, 0x11, 0x22, 0x33, 0x44, 0x50, 0xB8, 0x55,
             0x66, 0x77, 0x88, 0xFF, 0xD0, 0x83, 0xC4, 0x04, 0x5D, 0xC3}},
        {2,
         {0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x0C, 0x50, 0x8B, 0x45, 0x08, 0x50, 0xB8, 0x11, 0x22, 0x33,
          0x44, 0x50, 0xB8, 0x55, 0x66, 0x77, 0x88, 0xFF, 0xD0, 0x83, 0xC4, 0x0C, 0x5D, 0xC3}},
        {4, {0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x14, 0x50, 0x8B, 0x45, 0x10, 0x50, 0x8B, 0x45,
             0x0C, 0x50, 0x8B, 0x45, 0x08, 0x50, 0xB8, 0x11, 0x22, 0x33, 0x44, 0x50, 0xB8,
             0x55, 0x66, 0x77, 0x88, 0xFF, 0xD0, 0x83, 0xC4, 0x14, 0x5D, 0xC3}},
    };
    for (const TTemplate& t : templates) {
        SCOPED_TRACE(t.ArgCount);
        const auto bytes = BuildThunk32(kObject, kCode, t.ArgCount, TCallType::cdecl);
        // Each argument adds four bytes to a fixed 21: the templates are 21, 29 and 37 bytes long
        // for 0, 2 and 4 arguments.
        EXPECT_EQ(bytes.size(), 21u + 4u * static_cast<unsigned>(t.ArgCount));
        EXPECT_EQ(bytes, t.Bytes);
    }
    // The largest count still fits the signed displacement byte: 8 + 4·29 = 124.
    const auto largest = BuildThunk32(kObject, kCode, 30, TCallType::cdecl);
    EXPECT_EQ(largest.size(), 141u);
    // Index 5 holds the displacement of the last argument, as 0x0C does in the two-argument
    // template (8 + 4 = 12). One argument more would need 128, past the signed maximum of 127.
    EXPECT_EQ(largest[5], 124);
}
