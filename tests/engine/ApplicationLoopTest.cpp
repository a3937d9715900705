// Python errors raised inside handlers the application's message loop runs.

#include "EngineTestSupport.h"

#include "engine/PythonErrors.h"
#include "vcl/Application.h"
#include "vcl/OS.h"

using namespace pyhost;
using namespace pyhost::test;

// A suite of its own, so the test below can be instantiated for each entry of kPythonVersions.
class ApplicationLoopTest : public RunningInterpreterTest {};

TEST_P(ApplicationLoopTest, SystemExitEndsTheLoopWithItsCodeAndOtherErrorsLetItGoOn) {
    vcl::TApplication& app = vcl::Application();
    std::vector<std::string> shown;
    // Collects the texts and answers at once, so no dialog holds up the loop.
    auto previous =
        vcl::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            shown.push_back(text);
            return vcl::IDOK;
        });
    int ticks = 0;
    const int timer = app.SetTimer(1, [&] {
        // On the first tick the division error leaves the handler before sys.exit is reached; the
        // loop shows it and goes on. The second tick exits with 7, hence two ticks and one
        // message.
        if (++ticks == 1) engine_->ExecString("1 / 0");
        engine_->ExecString("import sys\nsys.exit(7)");
    });
    app.Run();
    app.KillTimer(timer);
    // The handler refers to a local variable, so it must be taken out before the test returns.
    vcl::SetMessageBoxHandler(previous);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(app.ExitCode(), 7);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("division by zero"), std::string::npos) << shown[0];
}

INSTANTIATE_TEST_SUITE_P(Versions, ApplicationLoopTest, testing::ValuesIn(kPythonVersions),
                         VersionName);
