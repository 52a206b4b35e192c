/*
 * Checks how the registry picks its catalogue address, which document it serves, when it asks the
 * network and what it stores afterwards. Each bench has its own cache folder, with models.json for
 * the document and sync-meta.json for the sync record, and a clock that stands still, so ages and
 * stored times can be compared exactly. Scripted replies cover the timing rules and unusable
 * answers. A real curl session against loopback servers covers headers, redirects, refused
 * connections and oversized bodies.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "AICatalogFixture.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/Iso8601.hpp"
#include "HostPlatform/UserDefaults.hpp"
#include "LoopbackHttpServer.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Cloud/VyraAIModelRegistry.hpp"

namespace {

namespace fs = std::filesystem;
using testsupport::aiCatalogJson;
using testsupport::aiModelJson;
using testsupport::LoopbackHttpServer;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using vyra::VyraAICatalogOrigin;
using vyra::VyraAIModelRegistry;
using vyra::VyraAIModelSyncMeta;

// Keeps every request and answers each with the same reply.
class ScriptedSession : public vyra::VyraHttpSession {
public:
    vyra::VyraHttpResponse send(const vyra::VyraHttpRequest& request) override {
        requests.push_back(request);
        return reply;
    }
    // The default is a failure, so a test that sets no reply sees no update even when a request
    // goes out.
    vyra::VyraHttpResponse reply{500, ""};
    std::vector<vyra::VyraHttpRequest> requests;
};

std::optional<std::string> headerOf(const vyra::VyraHttpRequest& request, const std::string& name) {
    for (const auto& [field, value] : request.headers) {
        if (field == name) return value;
    }
    return std::nullopt;
}

// Gives an empty list for a missing folder, so tests need not care whether the registry created
// it. The names are sorted because directory iteration has no fixed order.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The document is indented by one space, so a copy stored after compact re-encoding would fail the
// byte comparisons.
std::string catalogText(const std::string& version, std::int64_t ttlSeconds = 3600) {
    auto json = aiCatalogJson({aiModelJson("cached-model")});
    json["catalogVersion"] = version;
    json["ttlSeconds"] = ttlSeconds;
    return json.dump(1);
}

// A registry over a temporary cache folder, its clock standing still at a known moment.
struct RegistryBench {
    TempDir cache{"ai-registry"};
    host::ManualClock clock;
    std::shared_ptr<ScriptedSession> session = std::make_shared<ScriptedSession>();
    std::string address = "https://catalog.example.test/models.json";

    // Uses the scripted session when none is passed. The address is read at the time of the call,
    // so a test that changes it must do so before building the registry.
    VyraAIModelRegistry registry(std::shared_ptr<vyra::VyraHttpSession> through = nullptr) {
        return VyraAIModelRegistry(cache.path(), address, through ? through : session, clock);
    }
    // A negative count gives a moment in the future, and 0 gives the bench's present moment.
    std::string secondsAgo(int seconds) const {
        return host::iso8601::format(clock.wallNow() - std::chrono::seconds(seconds));
    }
    // Writes the files that the registry reads as its cache. Passing nullopt for the record leaves
    // a document without sync-meta.json.
    void cacheCatalog(const std::string& document, std::optional<VyraAIModelSyncMeta> meta) {
        host::writeFileAtomically(cache.path() / "models.json", document);
        if (meta) host::writeFileAtomically(cache.path() / "sync-meta.json", host::encodeJson(*meta));
    }
    // Uses one time for both the last sync and the last check, so a test can tell which of them a
    // later sync moved. The version is fixed to "cached", whatever document is stored beside it.
    VyraAIModelSyncMeta checkedRecord(std::string lastCheckedAt, std::optional<std::string> etag = "\"v1\"") const {
        return {std::move(etag), lastCheckedAt, lastCheckedAt, address, "cached", VyraAICatalogOrigin::remote};
    }
};

TEST(VyraAIModelRegistry, CatalogAddressComesFromOverrideEnvironmentDefaultsThenBuiltIn) {
    auto defaults = host::UserDefaults::standard();
    const std::string key(VyraAIModelRegistry::catalogURLDefaultsKey);
    // The standard defaults outlast a single test, so a leftover value is removed before the
    // built-in address is expected, and the test's own value is removed at the end.
    defaults.remove(key);
    ScopedEnv environment(VyraAIModelRegistry::catalogURLEnvironmentVariable, std::nullopt);
    EXPECT_EQ(VyraAIModelRegistry::resolvedCatalogURL(std::nullopt), VyraAIModelRegistry::defaultCatalogURL);

    // The surrounding blanks and the newline must be gone from the resolved address.
    defaults.setString(key, "  https://defaults.test/models.json\n");
    EXPECT_EQ(VyraAIModelRegistry::resolvedCatalogURL(std::nullopt), "https://defaults.test/models.json");
    {
        ScopedEnv set(VyraAIModelRegistry::catalogURLEnvironmentVariable, "\thttps://env.test/m.json ");
        // An override of nothing but whitespace counts as absent. The environment then wins,
        // although the defaults value is still set.
        EXPECT_EQ(VyraAIModelRegistry::resolvedCatalogURL("  \n"), "https://env.test/m.json");
        EXPECT_EQ(VyraAIModelRegistry::resolvedCatalogURL(" https://override.test/ "), "https://override.test/");
    }
    defaults.remove(key);
}

TEST(VyraAIModelRegistry, CurrentCatalogFallsBackFromCacheToBuiltInToEmpty) {
    RegistryBench bench;
    auto registry = bench.registry();
    // With nothing cached and no built-in resource found, the registry makes up an empty document
    // whose time to live is 21600 seconds, or six hours.
    const auto empty = registry.loadCurrent();
    EXPECT_EQ(empty.document.catalogVersion, "fallback");
    EXPECT_EQ(empty.document.schemaVersion, 1);
    EXPECT_EQ(empty.document.ttlSeconds, 21600);
    EXPECT_TRUE(empty.document.models.empty());
    // The date is set when the document is made, so the test asks for a readable time and not for
    // a fixed one.
    EXPECT_TRUE(host::iso8601::parse(empty.document.updatedAt));
    EXPECT_EQ(empty.meta, (VyraAIModelSyncMeta{std::nullopt, std::nullopt, std::nullopt, bench.address, "fallback",
                                               VyraAICatalogOrigin::bundled}));
    // Loading the fallback must not write it to the cache.
    EXPECT_TRUE(filesIn(bench.cache.path()).empty());

    // A cached document without models gives way to the built-in copy, even beside a sync record.
    RegistryBench emptyModels;
    auto noModels = aiCatalogJson({});
    emptyModels.cacheCatalog(noModels.dump(), emptyModels.checkedRecord(emptyModels.secondsAgo(10)));
    EXPECT_EQ(emptyModels.registry().loadCurrent().meta.origin, VyraAICatalogOrigin::bundled);

    // A damaged sync record beside a good document: the document, with a record that lets the next sync ask.
    RegistryBench damagedRecord;
    damagedRecord.cacheCatalog(catalogText("cached"), std::nullopt);
    // The closing brace is missing, so the record cannot be parsed as JSON.
    host::writeFileAtomically(damagedRecord.cache.path() / "sync-meta.json", "{\"origin\": \"elsewhere\"");
    const auto cached = damagedRecord.registry().loadCurrent();
    EXPECT_EQ(cached.document.catalogVersion, "cached");
    // The version comes from the document itself, the address from the registry. The times and the
    // tag stay empty because nothing readable vouches for them.
    EXPECT_EQ(cached.meta, (VyraAIModelSyncMeta{std::nullopt, std::nullopt, std::nullopt, damagedRecord.address,
                                                "cached", VyraAICatalogOrigin::localCache}));

    // The built-in copy among the resources.
    TempDir resources("ai-resources");
    host::writeFileAtomically(resources.path() / "ai-models-default.json", catalogText("built-in"));
    EXPECT_EQ(VyraAIModelRegistry::loadBundledFallback(resources.path()).catalogVersion, "built-in");
}

TEST(VyraAIModelRegistry, ChecksWaitForTheLargerOfTimeToLiveAnd300Seconds) {
    // The field asks tells whether a request goes out, and conditional whether that request
    // carries the cached tag in If-None-Match.
    struct Case {
        int checkedSecondsAgo;
        std::int64_t ttlSeconds;
        bool force;
        bool asks;
        bool conditional;
    };
    // With a time to live of 60 the wait is max(60, 300) = 300 seconds, so a check 100 seconds ago
    // holds and one 400 seconds ago has lapsed. With 3600, a check 1000 seconds ago still holds.
    // Force asks anyway and leaves the tag out, so the server has to send the full document. A
    // check dated 500 seconds ahead has an age of -500, which is below 300, so no request is made.
    const Case cases[] = {
        {100, 60, false, false, false},  {400, 60, false, true, true},    {1000, 3600, false, false, false},
        {1000, 3600, true, true, false}, {-500, 60, false, false, false},
    };
    for (const auto& c : cases) {
        RegistryBench bench;
        bench.cacheCatalog(catalogText("cached", c.ttlSeconds),
                           bench.checkedRecord(bench.secondsAgo(c.checkedSecondsAgo)));
        auto registry = bench.registry();
        const auto outcome = registry.syncIfNeeded(c.force);
        const auto label = std::to_string(c.checkedSecondsAgo) + " s ago, ttl " + std::to_string(c.ttlSeconds);
        // Holds for the cases that ask as well, because the scripted reply is the default status
        // 500.
        EXPECT_FALSE(outcome.updated) << label;
        ASSERT_EQ(bench.session->requests.size(), c.asks ? 1u : 0u) << label;
        if (!c.asks) continue;
        const auto& request = bench.session->requests[0];
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.url, bench.address);
        EXPECT_EQ(request.timeoutSeconds, 8);
        EXPECT_EQ(headerOf(request, "Accept"), "application/json");
        EXPECT_EQ(headerOf(request, "User-Agent"), "VyraKit-AICatalog/1.0");
        const auto expectedTag = c.conditional ? std::optional<std::string>("\"v1\"") : std::nullopt;
        EXPECT_EQ(headerOf(request, "If-None-Match"), expectedTag) << label;
    }

    // A check time with fractional seconds does not read as a time, so the check goes ahead.
    RegistryBench fractional;
    fractional.cacheCatalog(catalogText("cached"), fractional.checkedRecord("2026-12-14T04:27:00.500Z"));
    fractional.registry().syncIfNeeded(false);
    EXPECT_EQ(fractional.session->requests.size(), 1u);
}

TEST(VyraAIModelRegistry, NotModifiedKeepsTheDocumentAndItsTagAndAdvancesTheCheck) {
    RegistryBench bench;
    LoopbackHttpServer server;
    // The reply names a different tag from the cached one, to show that a 304 does not replace the
    // stored tag.
    server.answer("/models.json", {304, "", {{"ETag", "\"v2\""}}});
    bench.address = server.baseURL() + "/models.json";
    const auto cachedDocument = catalogText("cached");
    // 4000 seconds is past the document's 3600, so the sync asks without force.
    bench.cacheCatalog(cachedDocument, bench.checkedRecord(bench.secondsAgo(4000)));
    auto registry = bench.registry(vyra::makeCurlHttpSession());

    const auto outcome = registry.syncIfNeeded(false);

    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].header("If-None-Match"), "\"v1\"");
    EXPECT_FALSE(outcome.updated);
    EXPECT_EQ(outcome.document.catalogVersion, "cached");
    EXPECT_EQ(outcome.meta.etag, "\"v1\"");
    // A 304 confirms the old document, so the time of the last sync stays and the time of the
    // check moves to now. The next wait then counts from this check.
    EXPECT_EQ(outcome.meta.lastSyncedAt, bench.secondsAgo(4000));
    EXPECT_EQ(outcome.meta.lastCheckedAt, bench.secondsAgo(0));
    // The advanced check time must also be what a later load sees, or each sync would ask again.
    EXPECT_EQ(registry.loadCurrent().meta, outcome.meta);
    EXPECT_EQ(host::readFileIfExists(bench.cache.path() / "models.json"), cachedDocument);
    EXPECT_EQ(host::decodeJson<VyraAIModelSyncMeta>(*host::readFileIfExists(bench.cache.path() / "sync-meta.json")),
              outcome.meta);
}

TEST(VyraAIModelRegistry, NewDocumentIsKeptByteForByteWithTheReplysTagOrThePreviousOne) {
    // The first pass expects the new tag "v9". The second reply has no tag, so the record keeps
    // "v1" from before, although the document is new.
    for (const bool replyHasTag : {true, false}) {
        RegistryBench bench;
        LoopbackHttpServer server;
        const auto served = catalogText("served");
        server.answer("/models.json",
                      {200, served, replyHasTag ? std::vector<std::pair<std::string, std::string>>{{"ETag", "\"v9\""}}
                                                : std::vector<std::pair<std::string, std::string>>{}});
        bench.address = server.baseURL() + "/models.json";
        bench.cacheCatalog(catalogText("cached"), bench.checkedRecord(bench.secondsAgo(4000)));
        auto registry = bench.registry(vyra::makeCurlHttpSession());

        const auto outcome = registry.syncIfNeeded(false);

        EXPECT_TRUE(outcome.updated);
        EXPECT_EQ(outcome.document.catalogVersion, "served");
        const auto now = bench.secondsAgo(0);
        EXPECT_EQ(outcome.meta, (VyraAIModelSyncMeta{replyHasTag ? "\"v9\"" : "\"v1\"", now, now, bench.address,
                                                     "served", VyraAICatalogOrigin::remote}));
        // Compares with the text as served, so storing a decoded and re-encoded document would
        // fail here.
        EXPECT_EQ(host::readFileIfExists(bench.cache.path() / "models.json"), served);
        const auto metaText = *host::readFileIfExists(bench.cache.path() / "sync-meta.json");
        EXPECT_EQ(metaText, host::encodeJson(outcome.meta, host::JsonStyle::pretty));
        // No temporary file may stay behind in the cache folder after the writes.
        EXPECT_EQ(filesIn(bench.cache.path()), (std::vector<std::string>{"models.json", "sync-meta.json"}));
        EXPECT_EQ(registry.loadCurrent().document, outcome.document);
    }
}

TEST(VyraAIModelRegistry, UnusableRepliesWriteNothingAndTheNextSyncAsksAgain) {
    // In turn: a good document under an error status, a valid document without models, a body
    // whose models field is a number, and status 0 with no body. Status and content must both be
    // right for a reply to be taken.
    const vyra::VyraHttpResponse replies[] = {
        {500, catalogText("served")},
        {200, aiCatalogJson({}).dump()},
        {200, "{\"models\": 1}"},
        {0, ""},
    };
    for (const auto& reply : replies) {
        RegistryBench bench;
        bench.session->reply = reply;
        auto registry = bench.registry();
        const auto before = registry.loadCurrent();
        const auto outcome = registry.syncIfNeeded(false);
        EXPECT_FALSE(outcome.updated) << reply.status << " " << reply.body;
        EXPECT_EQ(outcome.document, before.document);
        EXPECT_EQ(outcome.meta, before.meta);
        EXPECT_TRUE(filesIn(bench.cache.path()).empty()) << reply.status;
        // Runs without force. The failed sync stored no check time, so there is no wait to respect
        // and the second request goes out at once.
        registry.syncIfNeeded(false);
        EXPECT_EQ(bench.session->requests.size(), 2u);
    }

    // No server at all, and one whose reply never ends.
    RegistryBench bench;
    testsupport::RefusingPort refusing;
    bench.address = refusing.baseURL() + "/models.json";
    auto registry = bench.registry(vyra::makeCurlHttpSession());
    // A refused connection must come back as an outcome without an update, not as an exception.
    EXPECT_FALSE(registry.syncIfNeeded(true).updated);
    EXPECT_TRUE(filesIn(bench.cache.path()).empty());

    RegistryBench endlessBench;
    LoopbackHttpServer endless;
    endless.answerEndlessly("/models.json");
    endlessBench.address = endless.baseURL() + "/models.json";
    EXPECT_FALSE(endlessBench.registry(vyra::makeCurlHttpSession()).syncIfNeeded(true).updated);
    EXPECT_TRUE(filesIn(endlessBench.cache.path()).empty());
    // The reply has no end, so the transfer must stop at a size limit. The bound is 8 MiB, or
    // 8388608 bytes, plus slack for bytes that the server has sent into connection buffers but the
    // client has not read.
    EXPECT_LT(endless.endlessBytesSent(), 8u * 1024 * 1024 + testsupport::connectionBufferSlack);
}

TEST(VyraAIModelRegistry, MovedCatalogueIsFollowed) {
    RegistryBench bench;
    LoopbackHttpServer server;
    // A second server has its own port, so the redirect leads to another address and not just to
    // another path.
    LoopbackHttpServer moved;
    moved.answer("/models.json", {200, catalogText("moved")});
    server.answer("/models.json", {301, "", {{"Location", moved.baseURL() + "/models.json"}}});
    bench.address = server.baseURL() + "/models.json";

    const auto outcome = bench.registry(vyra::makeCurlHttpSession()).syncIfNeeded(true);

    EXPECT_TRUE(outcome.updated);
    EXPECT_EQ(outcome.document.catalogVersion, "moved");
    // The document from the new address is cached like one served directly.
    EXPECT_EQ(host::readFileIfExists(bench.cache.path() / "models.json"), catalogText("moved"));
}

}  // namespace
