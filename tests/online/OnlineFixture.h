#pragma once
// A headless run for the promotion feed and the reward wallet: a real store file, the data folder in
// the test's own temporary folder, and a real HTTP server on 127.0.0.1 (net/TestServer.h) whose
// answers each test sets by path.
#include "core/StoreFixture.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "net/TestServer.h"
#include "online/OnlineSettings.h"
#include "platform/net/Http.h"
#include "platform/os/DataFolder.h"

namespace testing_online {

using TestServer = testing_net::TestServer;

/// A URL nobody listens on (connection refused at once).
inline std::string DeadHost() {
    return "http://127.0.0.1:1";
}

class OnlineTest : public testing_core::StoreTest {
  protected:
    void SetUp() override {
        OpenStore();
        eng::DataFolder::Set(tempStore.dir);
        server = std::make_unique<TestServer>();
        game::OnlineSettings::Reset();
        auto& s = game::OnlineSettings::Current();
        s.feedHost = s.rewardHost = server->Url();
        s.requestTimeoutSeconds = 5;
        s.withdrawTimeoutSeconds = 5;
        CoreTest::SetUp();
    }
    void TearDown() override {
        CoreTest::TearDown();
        game::OnlineSettings::Reset();
        server.reset();
        eng::DataFolder::Set({});
        CloseStore();
    }
    /// A couple of frames, then frames until no request is in flight, then a couple more.
    bool Settle() {
        Frames(2);
        bool quiet = RunUntil([] { return eng::Http::PendingCount() == 0; });
        Frames(2);
        return quiet;
    }

    std::unique_ptr<TestServer> server;
};

} // namespace testing_online
