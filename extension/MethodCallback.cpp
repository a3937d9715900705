// The thunk generator and its process-wide registry.
//
// ---- x86-64 (System V) ----------------------------------------------------------
//
// Integer and pointer arguments travel in rdi, rsi, rdx, rcx, r8, r9, then on
// the stack; the caller removes its own stack arguments, so the two call types
// of 32-bit x86 collapse into one. Inserting the object as a new first
// argument shifts every argument one place along.
//
// Thunks live in page pairs: a code page followed directly by its data page.
// The code page is filled once with identical stubs, one per slot, and then
// made read+execute for good; the data page stays read-write and holds, for
// slot i, the object and method of thunk i. A stub reaches its own data slot
// RIP-relative, one page further on. Making or deleting a thunk therefore only
// writes the data page: code that other threads may be running is never made
// writable again, and no page is ever writable and executable at once.
//
// Data slot (at code slot address + page size):
//   +0   object           (becomes rdi)
//   +8   method code      (jumped to / called)
//   +16  stack words      (argument count − 6, Stack form only)
//
// Registers form (argument count 0 … 5), 32-byte slots. Shifting all five
// registers is harmless when fewer arguments are in use: the method ignores
// the registers it has no parameter for.
//   off  bytes              instruction
//   0    4D 89 C1           mov r9, r8
//   3    49 89 C8           mov r8, rcx
//   6    48 89 D1           mov rcx, rdx
//   9    48 89 F2           mov rdx, rsi
//   12   48 89 FE           mov rsi, rdi
//   15   48 8B 3D d32       mov rdi, [rip + P − 22]      object
//   22   FF 25 d32          jmp [rip + P + 8 − 28]       method code (tail jump:
//                                                        the stack is left to the method)
//   28   CC × 4             int3 padding
//
// Stack form (argument count 6 … 30), 128-byte slots. The caller's stack
// arguments are copied below a new frame, last first, then the sixth argument
// (r9) becomes the method's first stack argument; one padding word keeps rsp
// 16-byte aligned at the call. The result (rax, rdx) passes through `leave`.
//   off  bytes              instruction
//   0    55                 push rbp
//   1    48 89 E5           mov rbp, rsp
//   4    4C 8B 15 d32       mov r10, [rip + P + 16 − 11]  stack words s
//   11   41 F6 C2 01        test r10b, 1
//   15   75 04              jnz 21                         s odd: s + 1 pushes is even
//   17   48 83 EC 08        sub rsp, 8                     s even: pad one word
//   21   4D 85 D2           test r10, r10                  loop:
//   24   74 0A              jz 36
//   26   42 FF 74 D5 08     push qword [rbp + r10·8 + 8]   caller's stack word r10
//   31   49 FF CA           dec r10
//   34   EB F1              jmp 21
//   36   41 51              push r9
//   38   (the five register moves of the Registers form, 15 bytes)
//   53   48 8B 3D d32       mov rdi, [rip + P − 60]       object
//   60   FF 15 d32          call [rip + P + 8 − 66]       method code
//   66   C9                 leave                          removes what was pushed
//   67   C3                 ret
//   68   CC × 60            int3 padding
// (P is the page size; each d32 is little-endian.)
//
// ---- 32-bit x86 -------------------------------------------------------------------
//
// Form stdcall (15 bytes; the argument count plays no part):
//   0  5A              pop edx          (the return address)
//   1  B8 object       mov eax, object
//   6  50              push eax         (the object becomes the first stack argument)
//   7  52              push edx         (the return address back)
//   8  B8 code         mov eax, code
//   13 FF E0           jmp eax
// Form cdecl with n arguments (21 + 4·n bytes):
//   0        55 8B EC         push ebp; mov ebp, esp
//   3 + 4k   8B 45 d 50       mov eax, [ebp + d]; push eax, d = 8 + 4·(n − 1 − k), k = 0 … n − 1
//   3 + 4n   B8 object        mov eax, object
//   8 + 4n   50               push eax
//   9 + 4n   B8 code          mov eax, code
//   14 + 4n  FF D0            call eax
//   16 + 4n  83 C4 c          add esp, c, c = 4·n + 4
//   19 + 4n  5D               pop ebp
//   20 + 4n  C3               ret
// A 32-bit build gives each thunk its own pages, written once and then made
// executable.

#include "extension/MethodCallback.h"

#include "vcl/OS.h"
#include "vcl/SysUtils.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pyhost {

namespace {

void PutLE(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void Put(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

void CheckArgCount(int argCount) {
    if (argCount < 0 || argCount > MaxCallBackArgs)
        throw vcl::Exception(vcl::Format("Method callbacks take 0 to %d arguments, not %d",
                                         {MaxCallBackArgs, argCount}));
}

// RIP-relative displacement from the end of an instruction at `end` within a
// code slot to `field` within the matching data slot one page further on.
std::uint32_t RipToData(std::size_t pageSize, std::size_t field, std::size_t end) {
    return static_cast<std::uint32_t>(pageSize + field - end);
}

// ---- The registry ----------------------------------------------------------------

// One page pair of x86-64 stubs, or (32-bit) the pages of one thunk.
struct TThunkPages {
    std::uint8_t* Base = nullptr;
    std::size_t Size = 0;     // bytes mapped
    std::size_t SlotSize = 0; // 0: one thunk owns the whole mapping
    TThunkForm64 Form = TThunkForm64::Registers;
    std::vector<bool> Used; // per slot
    std::size_t UsedCount = 0;
};

struct TThunkRegistry {
    std::mutex Lock;
    std::vector<void*> Thunks; // every live thunk, in creation order
    std::vector<TThunkPages> Pages;

    ~TThunkRegistry();
};

// Constant-initialised, so it is valid before and after the registry itself:
// a thunk deleted from a destructor that runs after the unit finished is ignored.
constinit bool gUnitFinished = false;

TThunkRegistry& Registry() {
    static TThunkRegistry registry;
    return registry;
}

// Unit start: the registry exists from static initialisation on, so its
// lifetime covers every object constructed after this unit.
[[maybe_unused]] const bool gUnitStarted = (Registry(), true);

// Unit finish: every thunk still alive is released with its pages. A function
// pointer handed out earlier is invalid from then on.
TThunkRegistry::~TThunkRegistry() {
    gUnitFinished = true;
    for (TThunkPages& pages : Pages)
        vcl::FreePages(pages.Base, pages.Size);
    Pages.clear();
    Thunks.clear();
}

#if defined(__x86_64__)

// Finds a free slot of the given form, making a new page pair when all are full.
void* AllocStubSlot(TThunkRegistry& reg, TThunkForm64 form) {
    const std::size_t pageSize = vcl::PageSize();
    const std::size_t slotSize = StubSlotSize64(form);
    for (TThunkPages& pages : reg.Pages) {
        if (pages.SlotSize != slotSize || pages.UsedCount == pages.Used.size()) continue;
        auto it = std::find(pages.Used.begin(), pages.Used.end(), false);
        auto index = static_cast<std::size_t>(it - pages.Used.begin());
        *it = true;
        ++pages.UsedCount;
        return pages.Base + index * slotSize;
    }
    reg.Pages.reserve(reg.Pages.size() + 1); // nothing to undo below once pages exist
    TThunkPages pages;
    pages.Size = 2 * pageSize;
    pages.SlotSize = slotSize;
    pages.Form = form;
    pages.Used.assign(pageSize / slotSize, false);
    pages.Base = static_cast<std::uint8_t*>(vcl::AllocPages(pages.Size));
    try {
        const std::vector<std::uint8_t> stub = BuildStub64(form, pageSize);
        for (std::size_t offset = 0; offset + slotSize <= pageSize; offset += slotSize)
            std::memcpy(pages.Base + offset, stub.data(), stub.size());
        vcl::ProtectExecutable(pages.Base, pageSize);
    } catch (...) {
        vcl::FreePages(pages.Base, pages.Size);
        throw;
    }
    pages.Used[0] = true;
    pages.UsedCount = 1;
    reg.Pages.push_back(std::move(pages));
    return reg.Pages.back().Base;
}

void* MakeThunk(TThunkRegistry& reg, void* object, void* code, int argCount, TCallType) {
    const TThunkForm64 form = ThunkForm64(argCount);
    reg.Thunks.reserve(reg.Thunks.size() + 1);
    auto* slot = static_cast<std::uint8_t*>(AllocStubSlot(reg, form));
    auto* data = reinterpret_cast<std::uint64_t*>(slot + vcl::PageSize());
    data[0] = reinterpret_cast<std::uint64_t>(object);
    data[1] = reinterpret_cast<std::uint64_t>(code);
    data[2] = form == TThunkForm64::Stack ? static_cast<std::uint64_t>(argCount - 6) : 0;
    reg.Thunks.push_back(slot);
    return slot;
}

#elif defined(__i386__)

void* MakeThunk(TThunkRegistry& reg, void* object, void* code, int argCount, TCallType callType) {
    const std::vector<std::uint8_t> bytes =
        BuildThunk32(reinterpret_cast<std::uint32_t>(object), reinterpret_cast<std::uint32_t>(code),
                     argCount, callType);
    reg.Thunks.reserve(reg.Thunks.size() + 1);
    reg.Pages.reserve(reg.Pages.size() + 1);
    TThunkPages pages;
    pages.Size = bytes.size();
    pages.Base = static_cast<std::uint8_t*>(vcl::AllocPages(pages.Size));
    try {
        std::memcpy(pages.Base, bytes.data(), bytes.size());
        vcl::ProtectExecutable(pages.Base, pages.Size);
    } catch (...) {
        vcl::FreePages(pages.Base, pages.Size);
        throw;
    }
    reg.Pages.push_back(std::move(pages));
    reg.Thunks.push_back(reg.Pages.back().Base);
    return reg.Pages.back().Base;
}

#else

void* MakeThunk(TThunkRegistry&, void*, void*, int, TCallType) {
    throw vcl::EInvalidOperation("Method callbacks are not available on this processor");
}

#endif

// Releases the slot (or pages) of a registered thunk.
void ReleaseThunk(TThunkRegistry& reg, std::uint8_t* thunk) noexcept {
    for (auto it = reg.Pages.begin(); it != reg.Pages.end(); ++it) {
        TThunkPages& pages = *it;
        if (thunk < pages.Base || thunk >= pages.Base + pages.Size) continue;
        if (pages.SlotSize == 0) {
            vcl::FreePages(pages.Base, pages.Size);
            reg.Pages.erase(it);
            return;
        }
        const std::size_t index = static_cast<std::size_t>(thunk - pages.Base) / pages.SlotSize;
        // Clear the data slot: a stale call through a deleted thunk then
        // faults at address zero instead of reaching the old object.
        std::memset(thunk + vcl::PageSize(), 0, pages.SlotSize);
        pages.Used[index] = false;
        --pages.UsedCount;
        return;
    }
}

} // namespace

// ---- Generators ----------------------------------------------------------------------

std::vector<std::uint8_t> BuildThunk32(std::uint32_t object, std::uint32_t code, int argCount,
                                       TCallType callType) {
    std::vector<std::uint8_t> out;
    if (callType == TCallType::stdcall) {
        Put(out, {0x5A, 0xB8});
        PutLE(out, object, 4);
        Put(out, {0x50, 0x52, 0xB8});
        PutLE(out, code, 4);
        Put(out, {0xFF, 0xE0});
        return out;
    }
    CheckArgCount(argCount);
    Put(out, {0x55, 0x8B, 0xEC});
    for (int k = 0; k < argCount; ++k)
        Put(out, {0x8B, 0x45, static_cast<std::uint8_t>(8 + 4 * (argCount - 1 - k)), 0x50});
    out.push_back(0xB8);
    PutLE(out, object, 4);
    Put(out, {0x50, 0xB8});
    PutLE(out, code, 4);
    Put(out, {0xFF, 0xD0, 0x83, 0xC4, static_cast<std::uint8_t>(4 * argCount + 4), 0x5D, 0xC3});
    return out;
}

std::vector<std::uint8_t> BuildStub64(TThunkForm64 form, std::size_t pageSize) {
    static constexpr std::initializer_list<std::uint8_t> shift = {
        0x4D, 0x89, 0xC1, // mov r9, r8
        0x49, 0x89, 0xC8, // mov r8, rcx
        0x48, 0x89, 0xD1, // mov rcx, rdx
        0x48, 0x89, 0xF2, // mov rdx, rsi
        0x48, 0x89, 0xFE, // mov rsi, rdi
    };
    std::vector<std::uint8_t> out;
    if (form == TThunkForm64::Registers) {
        Put(out, shift);
        Put(out, {0x48, 0x8B, 0x3D}); // mov rdi, [rip + d]
        PutLE(out, RipToData(pageSize, 0, 22), 4);
        Put(out, {0xFF, 0x25}); // jmp [rip + d]
        PutLE(out, RipToData(pageSize, 8, 28), 4);
    } else {
        Put(out, {0x55, 0x48, 0x89, 0xE5}); // push rbp; mov rbp, rsp
        Put(out, {0x4C, 0x8B, 0x15});       // mov r10, [rip + d]
        PutLE(out, RipToData(pageSize, 16, 11), 4);
        Put(out, {0x41, 0xF6, 0xC2, 0x01,       // test r10b, 1
                  0x75, 0x04,                   // jnz +4
                  0x48, 0x83, 0xEC, 0x08,       // sub rsp, 8
                  0x4D, 0x85, 0xD2,             // test r10, r10
                  0x74, 0x0A,                   // jz +10
                  0x42, 0xFF, 0x74, 0xD5, 0x08, // push qword [rbp + r10*8 + 8]
                  0x49, 0xFF, 0xCA,             // dec r10
                  0xEB, 0xF1,                   // jmp -15
                  0x41, 0x51});                 // push r9
        Put(out, shift);
        Put(out, {0x48, 0x8B, 0x3D}); // mov rdi, [rip + d]
        PutLE(out, RipToData(pageSize, 0, 60), 4);
        Put(out, {0xFF, 0x15}); // call [rip + d]
        PutLE(out, RipToData(pageSize, 8, 66), 4);
        Put(out, {0xC9, 0xC3}); // leave; ret
    }
    out.resize(StubSlotSize64(form), 0xCC);
    return out;
}

// ---- Interface --------------------------------------------------------------------

void* GetCallBack(void* object, void* methodCode, int argCount, TCallType callType) {
    CheckArgCount(argCount);
    if (gUnitFinished) throw vcl::EInvalidOperation("Method callbacks are no longer available");
    TThunkRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.Lock);
    return MakeThunk(reg, object, methodCode, argCount, callType);
}

void* GetOfObjectCallBack(TCallBack method, int argCount, TCallType callType) {
    return GetCallBack(method.Data, method.Code, argCount, callType);
}

void* GetDDECallBack(TDDEAPIfunc method) {
    return GetOfObjectCallBack(TCallBack{CodeAddress(method.Code), method.Data}, 8,
                               TCallType::stdcall);
}

void DeleteCallBack(void* proc) noexcept {
    if (gUnitFinished || proc == nullptr) return;
    TThunkRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.Lock);
    auto it = std::find(reg.Thunks.begin(), reg.Thunks.end(), proc);
    if (it == reg.Thunks.end()) return;
    reg.Thunks.erase(it);
    ReleaseThunk(reg, static_cast<std::uint8_t*>(proc));
}

bool RedirectCallBack(void* proc, void* object, void* methodCode) noexcept {
    if (gUnitFinished || proc == nullptr) return false;
    TThunkRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.Lock);
    if (std::find(reg.Thunks.begin(), reg.Thunks.end(), proc) == reg.Thunks.end()) return false;
#if defined(__x86_64__)
    // Only the data page changes; the stub code stays as it is.
    auto* data =
        reinterpret_cast<std::uint64_t*>(static_cast<std::uint8_t*>(proc) + vcl::PageSize());
    data[0] = reinterpret_cast<std::uint64_t>(object);
    data[1] = reinterpret_cast<std::uint64_t>(methodCode);
    return true;
#elif defined(__i386__)
    // The object and code are patched into the thunk itself: bytes 2 and 9
    // of the stdcall form, 4 + 4n and 10 + 4n of the cdecl form. Its pages
    // are made writable for the patch and executable again (never both).
    auto it = std::find_if(reg.Pages.begin(), reg.Pages.end(),
                           [&](const TThunkPages& p) { return p.Base == proc; });
    if (it == reg.Pages.end()) return false;
    std::uint8_t* bytes = it->Base;
    std::size_t objectAt, codeAt;
    if (bytes[0] == 0x5A) {
        objectAt = 2;
        codeAt = 9;
    } else {
        std::size_t n = 0;
        while (bytes[3 + 4 * n] == 0x8B)
            ++n;
        objectAt = 4 + 4 * n;
        codeAt = 10 + 4 * n;
    }
    try {
        vcl::ProtectWritable(it->Base, it->Size);
        const auto o = reinterpret_cast<std::uint32_t>(object);
        const auto c = reinterpret_cast<std::uint32_t>(methodCode);
        std::memcpy(bytes + objectAt, &o, 4);
        std::memcpy(bytes + codeAt, &c, 4);
        vcl::ProtectExecutable(it->Base, it->Size);
    } catch (...) {
        return false;
    }
    return true;
#else
    (void)object;
    (void)methodCode;
    return false;
#endif
}

std::size_t CallBackCount() noexcept {
    if (gUnitFinished) return 0;
    TThunkRegistry& reg = Registry();
    std::lock_guard<std::mutex> guard(reg.Lock);
    return reg.Thunks.size();
}

} // namespace pyhost
