/*
 * Checks how models installed on local Ollama and LM Studio servers are found and matched with a
 * catalogue. Loopback servers play both programs; the registry asks each one for its list, turns
 * the entries into prefixed ids and looks the names up in its cached catalogue. A server that
 * fails costs its own models but not those of the other. The last test skips the network and hands
 * reply texts straight to the parsers.
 */
#include <gtest/gtest.h>

#include "AICatalogFixture.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "LoopbackHttpServer.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Cloud/VyraAILocalModelDiscovery.hpp"
#include "VyraKit/Cloud/VyraAIModelRegistry.hpp"

namespace {

using testsupport::aiCatalogJson;
using testsupport::aiModelJson;
using testsupport::CannedReply;
using testsupport::LoopbackHttpServer;
using testsupport::RefusingPort;
using testsupport::TempDir;
using vyra::VyraAIDiscoveredLocalModel;

// Covers a full entry, an empty name, a size given as text and a size written with an exponent.
// The first name equals the alias that the bench puts in its catalogue.
const char* const ollamaTags = R"({"models":[
    {"name":"llama3.2:3b","size":2019393189,"digest":"a80c4f17acd5"},
    {"name":"","size":1},
    {"name":"qwen2.5-coder","size":"4.7 GB"},
    {"name":"phi4","size":1.5e3}]})";
const char* const lmStudioModels = R"({"object":"list","data":[{"id":"mistral-7b","object":"model"},{"id":7}]})";

// A registry whose cached catalogue knows one local model by an alias of its plain name.
struct DiscoveryBench {
    // Declared before the registry, so the directory object is destroyed after it.
    TempDir cache{"ai-discovery"};
    std::unique_ptr<vyra::VyraAIModelRegistry> registry;

    DiscoveryBench() {
        auto llama = aiModelJson("llama-3.2-3b");
        llama["deployment"] = "local";
        llama["displayName"] = "Llama 3.2 3B";
        llama["aliases"] = {"llama3.2:3b"};
        // The catalogue is written before the registry is created, so it is in place whenever the
        // cache is first read.
        host::writeFileAtomically(cache.path() / "models.json", aiCatalogJson({llama}).dump());
        registry = std::make_unique<vyra::VyraAIModelRegistry>(cache.path(), "https://catalog.example.test",
                                                               vyra::makeCurlHttpSession());
    }
};

std::vector<std::string> ids(const std::vector<VyraAIDiscoveredLocalModel>& models) {
    std::vector<std::string> out;
    for (const auto& model : models) out.push_back(model.id);
    return out;
}

TEST(VyraAILocalModelDiscovery, BothServersListedInReplyOrderOllamaFirst) {
    DiscoveryBench bench;
    LoopbackHttpServer ollama;
    LoopbackHttpServer lmStudio;
    ollama.answer("/api/tags", {200, ollamaTags});
    lmStudio.answer("/v1/models", {200, lmStudioModels});

    // The surplus slashes must not reach the request path; the paths seen by the servers are
    // checked at the end.
    const auto found = bench.registry->discoverLocalModels(ollama.baseURL() + "//", lmStudio.baseURL() + "/v1/");

    // Four of the six entries remain: the empty Ollama name and the numeric LM Studio id are
    // skipped without losing their neighbours.
    ASSERT_EQ(ids(found), (std::vector<std::string>{"ollama/llama3.2:3b", "ollama/qwen2.5-coder", "ollama/phi4",
                                                     "lmstudio/mistral-7b"}));
    EXPECT_EQ(found[0].providerId, "ollama");
    EXPECT_EQ(found[0].apiModelId, "llama3.2:3b");
    EXPECT_EQ(found[0].displayName, "Llama 3.2 3B");
    EXPECT_EQ(found[0].sizeBytes, 2019393189);
    ASSERT_TRUE(found[0].catalogMatch);
    EXPECT_EQ(found[0].catalogMatch->id, "llama-3.2-3b");
    // Without a catalogue match the display name is the server's own name for the model plus the
    // program in brackets.
    EXPECT_EQ(found[1].displayName, "qwen2.5-coder (Ollama)");
    // An unreadable size leaves the size empty but keeps the model.
    EXPECT_FALSE(found[1].sizeBytes);
    EXPECT_FALSE(found[1].catalogMatch);
    // 1.5e3 is a whole number in value, so it is accepted as 1500 bytes.
    EXPECT_EQ(found[2].sizeBytes, 1500);
    EXPECT_EQ(found[3].displayName, "mistral-7b (LM Studio)");
    EXPECT_FALSE(found[3].sizeBytes);

    ASSERT_EQ(ollama.seen().size(), 1u);
    EXPECT_EQ(ollama.seen()[0].method, "GET");
    EXPECT_EQ(ollama.seen()[0].path, "/api/tags");
    ASSERT_EQ(lmStudio.seen().size(), 1u);
    EXPECT_EQ(lmStudio.seen()[0].path, "/v1/models");
}

TEST(VyraAILocalModelDiscovery, ServersThatAreDownOrAnswerOddlyContributeNothing) {
    DiscoveryBench bench;
    RefusingPort noOllama;
    RefusingPort noLmStudio;
    EXPECT_TRUE(bench.registry->discoverLocalModels(noOllama.baseURL(), noLmStudio.baseURL() + "/v1").empty());

    LoopbackHttpServer lmStudio;
    lmStudio.answer("/v1/models", {200, lmStudioModels});
    // A 404 is rejected even though its body is a good list. In the second reply the bare "phi4"
    // is not an object, and that discards the valid entry beside it too, unlike an empty name,
    // which drops just itself.
    for (const CannedReply& ollamaReply : {CannedReply{404, ollamaTags},
                                           CannedReply{200, R"({"models":[{"name":"llama3.2"},"phi4"]})"},
                                           CannedReply{200, R"([{"name":"llama3.2"}])"},
                                           CannedReply{200, "<html>"}}) {
        LoopbackHttpServer ollama;
        ollama.answer("/api/tags", ollamaReply);
        EXPECT_EQ(ids(bench.registry->discoverLocalModels(ollama.baseURL(), lmStudio.baseURL() + "/v1")),
                  (std::vector<std::string>{"lmstudio/mistral-7b"}))
            << ollamaReply.status << " " << ollamaReply.body;
    }
    LoopbackHttpServer endless;
    endless.answerEndlessly("/api/tags");
    EXPECT_EQ(ids(bench.registry->discoverLocalModels(endless.baseURL(), lmStudio.baseURL() + "/v1")),
              (std::vector<std::string>{"lmstudio/mistral-7b"}));
    // The model list is cut off at 1 MiB, a lower limit than the 4 MiB of a chat reply; the slack
    // covers bytes written ahead of the reader.
    EXPECT_LT(endless.endlessBytesSent(), 1024u * 1024 + testsupport::connectionBufferSlack);
    // An address that is no URL yields an empty list, not an exception.
    EXPECT_TRUE(bench.registry->discoverLocalModels(noOllama.baseURL(), "no url").empty());
}

TEST(VyraAILocalModelDiscovery, PrefixedNameIsLookedUpBeforeThePlainName) {
    auto prefixed = aiModelJson("prefixed");
    prefixed["aliases"] = {"ollama/phi4"};
    auto plain = aiModelJson("plain");
    plain["aliases"] = {"phi4"};
    // The plain model comes first, so document order alone would choose it. The prefixed one can
    // win only because "ollama/phi4" is looked up before "phi4".
    const auto catalog = testsupport::aiCatalog({plain, prefixed});
    const auto found = vyra::ollamaModelsFromReply(R"({"models":[{"name":"phi4"}]})", catalog);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].catalogMatch->id, "prefixed");
    // No alias carries an LM Studio prefix, so the plain name decides.
    EXPECT_EQ(vyra::lmStudioModelsFromReply(R"({"data":[{"id":"phi4"}]})", catalog).at(0).catalogMatch->id, "plain");
}

}  // namespace
