/*
 * Runs the system layer against the real platform: it loads libm, starts threads, ends child
 * processes and executes machine code from its own pages. The last error is state kept per thread
 * and changed by successful calls as well as failed ones, so it is read right after the call it
 * describes. The message box and exit handlers stay installed until they are replaced, so a test
 * that sets one in this process puts the earlier state back before it ends.
 */
#include "vcl/OS.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

TEST(OS, MissingLibraryGivesCodeAndLoaderText) {
    const std::string name = "libpyhost-no-such-library.so.9";
    EXPECT_EQ(vcl::LoadLibrary(name), nullptr);
    EXPECT_EQ(vcl::GetLastError(), ENOENT);
    EXPECT_NE(vcl::GetLastErrorText().find(name), std::string::npos) << vcl::GetLastErrorText();
}

TEST(OS, SymbolLookUpInARealLibrary) {
    vcl::HMODULE libm = vcl::LoadLibrary("libm.so.6");
    ASSERT_NE(libm, nullptr) << vcl::GetLastErrorText();
    EXPECT_EQ(vcl::GetLastError(), 0);

    EXPECT_EQ(vcl::GetProcAddress(libm, "pyhost_no_such_symbol"), nullptr);
    EXPECT_EQ(vcl::GetLastError(), ESRCH);
    EXPECT_NE(vcl::GetLastErrorText().find("pyhost_no_such_symbol"), std::string::npos)
        << vcl::GetLastErrorText();

    // The cast must match the real signature of cos, since nothing checks it at run time.
    auto cosine = reinterpret_cast<double (*)(double)>(vcl::GetProcAddress(libm, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_EQ(vcl::GetLastError(), 0); // success clears the last error
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_TRUE(vcl::FreeLibrary(libm));
}

TEST(OS, NullHandlesAreRefusedWithAnError) {
    EXPECT_EQ(vcl::GetProcAddress(nullptr, "cos"), nullptr);
    EXPECT_EQ(vcl::GetLastError(), EINVAL);
    // Without a successful call in between, the EINVAL expected below could be left over from
    // GetProcAddress.
    vcl::LoadLibrary("libm.so.6"); // clears it
    EXPECT_FALSE(vcl::FreeLibrary(nullptr));
    EXPECT_EQ(vcl::GetLastError(), EINVAL);
}

TEST(OS, LastErrorIsPerThread) {
    vcl::LoadLibrary("libpyhost-no-such-library.so");
    // Starts at -1, a value the test does not expect, so the 0 below shows that the new thread
    // really read its own, untouched error.
    int other = -1;
    std::thread([&] { other = vcl::GetLastError(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(vcl::GetLastError(), ENOENT);
}

TEST(OS, MessageBoxDefaultAndReplacedHandler) {
    testing::internal::CaptureStderr();
    // With no handler set, the box becomes one line on stderr, caption first, and answers IDOK
    // without waiting.
    EXPECT_EQ(vcl::MessageBox("Something failed", "Error", vcl::MB_OK | vcl::MB_ICONERROR),
              vcl::IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: Something failed\n");

    std::string seen;
    // The handler holds a reference to seen, so it must be taken out again before this test
    // returns. The last line does that by setting a null handler.
    auto previous = vcl::SetMessageBoxHandler(
        [&](const std::string& text, const std::string& caption, unsigned flags) {
            seen = caption + "|" + text + "|" + std::to_string(flags);
            return vcl::IDCANCEL;
        });
    EXPECT_FALSE(static_cast<bool>(previous));
    EXPECT_EQ(vcl::MessageBox("Continue?", "Question", vcl::MB_OKCANCEL), vcl::IDCANCEL);
    // The flags arrive as a plain number: MB_OKCANCEL is 1.
    EXPECT_EQ(seen, "Question|Continue?|1");
    EXPECT_TRUE(static_cast<bool>(vcl::SetMessageBoxHandler(nullptr)));
}

TEST(OS, ExitProcessGoesThroughTheHandler) {
    struct Exited {
        int Code;
    };
    // Throwing is the way to get control back from ExitProcess, because a handler that returns
    // does not stop the process from ending.
    auto previous = vcl::SetExitProcessHandler([](int code) { throw Exited{code}; });
    try {
        vcl::ExitProcess(7);
    } catch (const Exited& e) {
        EXPECT_EQ(e.Code, 7);
    }
    vcl::SetExitProcessHandler(previous);
}

TEST(OSDeathTest, ExitProcessEndsTheProcessWithTheCode) {
    // The statement runs in a child process, so neither the exit nor the handler set further down
    // affects the other tests.
    EXPECT_EXIT(vcl::ExitProcess(3), testing::ExitedWithCode(3), "");
    // A handler that returns still ends the process, with the same code.
    EXPECT_EXIT(
        {
            vcl::SetExitProcessHandler([](int) {});
            vcl::ExitProcess(4);
        },
        testing::ExitedWithCode(4), "");
}

TEST(OS, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
    vcl::TCriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter()); // same thread again
    bool otherGot = true;
    std::thread([&] { otherGot = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    // Two successful entries by this thread need two calls to Leave before another thread can get
    // in.
    cs.Leave();
    cs.Leave();
    std::thread([&] {
        otherGot = cs.TryEnter();
        // The thread that entered must also leave, or the lock_guard below would wait forever.
        if (otherGot) cs.Leave();
    }).join();
    EXPECT_TRUE(otherGot);
    std::lock_guard lock(cs); // BasicLockable
}

TEST(OS, ExecutablePages) {
    const std::size_t page = vcl::PageSize();
    ASSERT_GT(page, 0u);
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0.
    EXPECT_EQ(page & (page - 1), 0u);
#if defined(__x86_64__)
    const unsigned char code[] = {0xB8, 42, 0, 0, 0, 0xC3}; // mov eax, 42; ret
    void* mem = vcl::AllocPages(sizeof code);
    std::memcpy(mem, code, sizeof code);
    vcl::ProtectExecutable(mem, sizeof code);
    auto fn = reinterpret_cast<int (*)()>(mem);
    EXPECT_EQ(fn(), 42);

    vcl::ProtectWritable(mem, sizeof code); // patch and run again
    // Byte 1 is the low byte of the number that mov loads, so the same function now returns 7 in
    // place of 42.
    static_cast<unsigned char*>(mem)[1] = 7;
    vcl::ProtectExecutable(mem, sizeof code);
    EXPECT_EQ(fn(), 7);
    vcl::FreePages(mem, sizeof code);
#else
    GTEST_SKIP() << "machine code test is for x86-64";
#endif
}

TEST(OS, ProtectingForeignMemoryRaisesEOSError) {
    // Not page-aligned: mprotect refuses.
    void* mem = vcl::AllocPages(1);
    EXPECT_THROW(vcl::ProtectExecutable(static_cast<char*>(mem) + 1, 1), vcl::EOSError);
    // Frees by the address AllocPages gave, not the shifted one used above.
    vcl::FreePages(mem, 1);
}
