/*
 * Drives the model catalogue store with an in-memory HTTP session and a main-thread queue that the
 * tests pump by hand. A refresh sends its requests away from the test thread, and its later
 * results reach the observer as the test runs pending work on the queue. The bench records each
 * published change, so tests can compare the exact order of events with the store's final state. A
 * gate in the session freezes a refresh halfway, which makes the overlap of two refreshes
 * repeatable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AICatalogFixture.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Cloud/VyraAIModelCatalogStore.hpp"

namespace {

using testsupport::aiCatalogJson;
using testsupport::aiModelJson;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using vyra::VyraAIModelCatalogStore;
using Published = VyraAIModelCatalogStore::Published;

// A catalogue service that answers with one document, local servers that are not running, and a gate that holds
// every request until the test opens it.
class CatalogService : public vyra::VyraHttpSession {
public:
    vyra::VyraHttpResponse send(const vyra::VyraHttpRequest& request) override {
        // The wait releases this mutex while it blocks, so a test can still call open or urls
        // during a held request.
        std::unique_lock lock(mutex_);
        // Recorded before the gate and before the refusal, so held and refused requests count too.
        urls_.push_back(request.url);
        opened_.wait(lock, [this] { return open_; });
        if (request.url.find("127.0.0.1") != std::string::npos) throw vyra::VyraHttpTransportError("refused");
        return {200, aiCatalogJson({aiModelJson("served")}).dump()};
    }
    void hold() {
        const std::lock_guard lock(mutex_);
        open_ = false;
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    // Returns a copy made under the lock, because a request on another thread may still be
    // appending.
    std::vector<std::string> urls() {
        const std::lock_guard lock(mutex_);
        return urls_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
    std::vector<std::string> urls_;
};

// The store's initialiser uses cache, service and mainThread, so they must stay declared before
// it. The observer captures this, so a bench must stay where it was built.
struct StoreBench {
    TempDir cache{"ai-store"};
    std::shared_ptr<CatalogService> service = std::make_shared<CatalogService>();
    std::shared_ptr<vyra::VyraMainThreadQueue> mainThread = std::make_shared<vyra::VyraMainThreadQueue>();
    VyraAIModelCatalogStore store{
        std::make_shared<vyra::VyraAIModelRegistry>(cache.path(), "https://catalog.example.test/models.json", service),
        mainThread};
    std::vector<Published> published;

    StoreBench() {
        store.observe([this](Published which) { published.push_back(which); });
    }
    // Runs the main thread's hand-offs until `done` is set.
    bool runUntil(const bool& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            mainThread->runPending(std::chrono::milliseconds(50));
        }
        return done;
    }
    bool refreshAndWait(bool force, bool discoverLocal) {
        bool done = false;
        store.refresh(force, discoverLocal, [&] { done = true; });
        return runUntil(done);
    }
};

TEST(VyraAIModelCatalogStore, StartsWithTheBuiltInCatalogAndTheBuiltInAddress) {
    // Three addresses are in play: this variable, the bench's registry address and the built-in
    // one. The first record must carry the built-in one.
    ScopedEnv environment(vyra::VyraAIModelRegistry::catalogURLEnvironmentVariable, "https://elsewhere.test/m.json");
    StoreBench bench;
    auto builtIn = vyra::VyraAIModelRegistry::loadBundledFallback();
    // Without the resource the fallback is dated when it is made, to the second, so two may differ there.
    builtIn.updatedAt = bench.store.document().updatedAt;
    EXPECT_EQ(bench.store.document(), builtIn);
    EXPECT_EQ(bench.store.meta(),
              (vyra::VyraAIModelSyncMeta{std::nullopt, std::nullopt, std::nullopt,
                                         std::string(vyra::VyraAIModelRegistry::defaultCatalogURL), std::nullopt,
                                         vyra::VyraAICatalogOrigin::bundled}));
    EXPECT_FALSE(bench.store.isSyncing());
    EXPECT_TRUE(bench.store.discoveredLocalModels().empty());
}

TEST(VyraAIModelCatalogStore, RefreshPublishesCurrentThenSyncedCatalogThenEnds) {
    StoreBench bench;
    ASSERT_TRUE(bench.refreshAndWait(false, false));
    // The first document and meta pair is the current catalogue, the second the served one. The
    // event carries no value, so the state of isSyncing has to be read from the store.
    EXPECT_EQ(bench.published, (std::vector<Published>{Published::isSyncing, Published::document, Published::meta,
                                                       Published::document, Published::meta, Published::isSyncing}));
    EXPECT_FALSE(bench.store.isSyncing());
    EXPECT_EQ(bench.store.meta().origin, vyra::VyraAICatalogOrigin::remote);
    EXPECT_EQ(bench.store.meta().sourceUrl, "https://catalog.example.test/models.json");
    EXPECT_EQ(bench.store.document().models.at(0).id, "served");
    EXPECT_EQ(bench.service->urls(), (std::vector<std::string>{"https://catalog.example.test/models.json"}));
}

TEST(VyraAIModelCatalogStore, DiscoveryWithNoLocalServerPublishesAnEmptyList) {
    StoreBench bench;
    ASSERT_TRUE(bench.refreshAndWait(false, true));
    // The list is announced even when it is empty, just before the closing isSyncing.
    EXPECT_EQ(bench.published.end()[-2], Published::discoveredLocalModels);
    EXPECT_EQ(bench.published.back(), Published::isSyncing);
    EXPECT_TRUE(bench.store.discoveredLocalModels().empty());
    // The refusal by the first local server does not stop the second from being asked.
    EXPECT_EQ(bench.service->urls(),
              (std::vector<std::string>{"https://catalog.example.test/models.json", "http://127.0.0.1:11434/api/tags",
                                        "http://127.0.0.1:1234/v1/models"}));
}

TEST(VyraAIModelCatalogStore, ASecondRefreshWhileOneRunsIsDropped) {
    StoreBench bench;
    // Without the gate the first refresh could be over before the second call, and nothing would
    // be dropped.
    bench.service->hold();
    bool firstFinished = false;
    bool secondFinished = false;
    bench.store.refresh(true, false, [&] { firstFinished = true; });
    // Asks for discovery, unlike the first, so if it ran it would add local addresses to urls.
    bench.store.refresh(true, true, [&] { secondFinished = true; });
    EXPECT_EQ(bench.published, (std::vector<Published>{Published::isSyncing}));
    EXPECT_TRUE(bench.store.isSyncing());

    bench.service->open();
    ASSERT_TRUE(bench.runUntil(firstFinished));
    // Leaves time for a wrongly accepted second refresh to show itself before the counts are
    // checked.
    bench.mainThread->runPending(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondFinished);
    EXPECT_EQ(bench.service->urls().size(), 1u);
    EXPECT_EQ(bench.published.size(), 6u);
    EXPECT_FALSE(bench.store.isSyncing());
}

}  // namespace
