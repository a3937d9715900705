// Components going away while their handlers fail: a destructor cannot
// report the failure, so it must neither abort the process nor leave the
// engine holding a pointer to the component that is gone.

#include "HostTypesFixture.h"

#include "extension/PythonHostVar.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pyhost::testing {
namespace {

struct TThrower {
    int Calls = 0;
    void Raise(vcl::TObject*) {
        ++Calls;
        throw std::runtime_error("handler failed");
    }
};

class ClientTeardownTest : public HostTypesFixture {
protected:
    bool Listed(const IEngineClient* client) const {
        for (int i = 0; i < Engine->GetClientCount(); ++i)
            if (Engine->GetClients(i) == client) return true;
        return false;
    }
};

TEST_F(ClientTeardownTest, FailingFinalizationDoesNotAbortDestructionOrLeaveTheClientListed) {
    const std::vector<std::pair<std::string, std::function<TEngineClient*()>>> kinds = {
        {"host var",
         [&] {
             auto* v = new TPythonHostVar(Form.get());
             v->SetEngine(Engine);
             return v;
         }},
        {"type", [&] { return NewType("Doomed"); }},
        {"module",
         [&] {
             auto* m = new TPythonModule(Form.get());
             m->SetModuleName("doomed");
             m->SetEngine(Engine);
             return m;
         }},
    };
    std::vector<TEngineClient*> clients;
    TThrower thrower;
    for (const auto& [name, make] : kinds) {
        TEngineClient* client = make();
        client->OnFinalization.Bind(&thrower, &TThrower::Raise);
        clients.push_back(client);
    }
    Start();
    for (std::size_t i = 0; i < clients.size(); ++i) {
        SCOPED_TRACE(kinds[i].first);
        ASSERT_TRUE(Listed(clients[i]));
        delete clients[i];
        EXPECT_FALSE(Listed(clients[i]));
    }
    EXPECT_EQ(thrower.Calls, static_cast<int>(kinds.size()));
    EXPECT_EQ(Engine->GetClientCount(), 1); // only the fixture's module is left
    // The engine's own shutdown (TearDown) must not reach the deleted clients.
}

TEST_F(ClientTeardownTest, FailingRemovalStillUnlistsTheClient) {
    auto* module = new TPythonModule(Form.get());
    module->SetModuleName("doomed");
    module->SetEngine(Engine);
    TThrower thrower;
    module->OnFinalization.Bind(&thrower, &TThrower::Raise);
    Start();
    EXPECT_THROW(module->SetEngine(nullptr), std::runtime_error);
    EXPECT_FALSE(Listed(module));
    EXPECT_FALSE(module->Initialized()); // never finalised a second time
    EXPECT_EQ(module->Engine(), nullptr);
}

TEST(EngineTeardown, FailingBeforeUnloadDoesNotAbortTheEngineDestruction) {
    TThrower thrower;
    {
        TPythonEngine engine(nullptr);
        engine.LoadDll();
        ASSERT_TRUE(engine.IsHandleValid());
        engine.OnBeforeUnload.Bind(&thrower, &TThrower::Raise);
    }
    EXPECT_EQ(thrower.Calls, 1);
}

} // namespace
} // namespace pyhost::testing
