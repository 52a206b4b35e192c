/*
 * Checks a chat client from its configuration to the text it returns. Most tests run the curl
 * session against a loopback server, which supplies canned replies and keeps the requests it saw;
 * a recording session takes its place where the outgoing request itself, or its absence, matters.
 * The reply parser is also called directly, without a session. Failures come in three kinds that
 * the tests keep apart: the client's own error with its cases, the transport error, and the JSON
 * reader's error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "HostPlatform/JsonCodec.hpp"
#include "LanguageTestSupport.hpp"
#include "LoopbackHttpServer.hpp"
#include "VyraKit/Cloud/VyraAIClient.hpp"
#include "VyraKit/Cloud/VyraAIClientError.hpp"

namespace {

using testsupport::CannedReply;
using testsupport::LoopbackHttpServer;
using kittest::ScopedLanguageEnvironment;
using vyra::VyraAIClient;
using vyra::VyraAIClientError;
using vyra::VyraAIConfig;
using vyra::VyraAIProvider;

// Keeps what would have been sent; answers with a bare text reply.
class RecordingSession : public vyra::VyraHttpSession {
public:
    // The request is stored before the reply is returned, so a test can inspect it after
    // complete() has finished. The body is one the reply parser accepts, so complete() does not
    // fail on it.
    vyra::VyraHttpResponse send(const vyra::VyraHttpRequest& request) override {
        requests.push_back(request);
        return {200, R"({"response":"ok"})"};
    }
    std::vector<vyra::VyraHttpRequest> requests;
};

VyraAIClient curlClient() { return VyraAIClient(vyra::makeCurlHttpSession()); }

// Catches the client's own error type and nothing else. A transport or JSON error passes through
// and fails the calling test, so nullopt means that run() finished normally.
std::optional<VyraAIClientError> failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const VyraAIClientError& error) {
        return error;
    }
    return std::nullopt;
}

// True when run() threw the client's error and it holds the given case. The optional is tested
// first because an empty one must not be dereferenced.
template <class Case>
bool failsWith(const std::function<void()>& run) {
    const auto failure = failureOf(run);
    return failure && failure->as<Case>();
}

TEST(VyraAIClient, ProvidersAndConfigurations) {
    EXPECT_EQ(vyra::fromRawValue(host::Tag<VyraAIProvider>{}, "openAI"), VyraAIProvider::openAI);
    // Raw values are matched with their exact case.
    EXPECT_FALSE(vyra::fromRawValue(host::Tag<VyraAIProvider>{}, "OpenAI"));
    EXPECT_EQ(vyra::defaultEndpoint(VyraAIProvider::ollamaLocal), "http://127.0.0.1:11434/api/chat");

    const auto openAI = VyraAIConfig::make(VyraAIProvider::openAI);
    EXPECT_TRUE(openAI.endpointURL.starts_with("https://") && openAI.endpointURL.ends_with("/v1/chat/completions"));
    EXPECT_EQ(openAI.model, "gpt-4o-mini");
    // An empty model name is kept as given; the default model applies when the argument is left
    // out.
    EXPECT_EQ(VyraAIConfig::make(VyraAIProvider::openAI, std::nullopt, "").model, "");

    const auto json = host::parseJson(host::encodeJson(openAI));
    EXPECT_EQ(json["provider"], "openAI");
    EXPECT_EQ(host::decodeJson<VyraAIConfig>(json.dump()), openAI);
    // The first text lacks endpointURL, the second names an unknown provider. Empty strings alone
    // would not be the reason for the second failure, since the provider is already unreadable.
    for (const char* bad :
         {R"({"provider":"openAI","model":"m"})", R"({"provider":"x","endpointURL":"","model":""})"}) {
        EXPECT_THROW(host::decodeJson<VyraAIConfig>(bad), host::JsonDecodeError) << bad;
    }

    // The name is looked up at the time of the call, so it follows the preference stored just
    // before it.
    ScopedLanguageEnvironment language;
    ScopedLanguageEnvironment::storePreference("tr");
    EXPECT_EQ(vyra::displayName(VyraAIProvider::ollamaLocal), "Yerel Ollama (%100 Çevrimdışı)");
    ScopedLanguageEnvironment::storePreference("en");
    EXPECT_EQ(vyra::displayName(VyraAIProvider::ollamaLocal), "Local Ollama (100% Offline)");
}

TEST(VyraAIClient, OllamaRequestCarriesNoKeyAndAsksForNoStream) {
    LoopbackHttpServer server;
    server.answer("/api/chat", {200, R"({"message":{"role":"assistant","content":"  Disk looks fine.\n"}})"});
    const auto config = VyraAIConfig::make(VyraAIProvider::ollamaLocal, server.baseURL() + "/api/chat", "llama3.2");

    // The reply's surrounding blanks and line break are trimmed, and the key is accepted but not
    // sent for this provider.
    EXPECT_EQ(curlClient().complete("", "How is my disk?", config, "ignored-key"), "Disk looks fine.");

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(seen[0].hasHeader("Authorization"));
    const auto body = host::parseJson(seen[0].body);
    // The whole body is compared, so an additional key would fail the test. An empty system prompt
    // is still sent as a message of its own.
    const host::Json expected = {{"model", "llama3.2"},
                                 {"messages",
                                  {{{"role", "system"}, {"content", ""}},
                                   {{"role", "user"}, {"content", "How is my disk?"}}}},
                                 {"stream", false}};
    EXPECT_EQ(body, expected);
}

TEST(VyraAIClient, KeyedProvidersSendTheKeyAsGivenAndNoStreamKey) {
    LoopbackHttpServer server;
    server.answer("/v1/chat/completions", {200, R"({"choices":[{"message":{"content":"Hello"}}]})"});
    const auto config = VyraAIConfig::make(VyraAIProvider::openAI, server.baseURL() + "/v1/chat/completions");

    EXPECT_EQ(curlClient().complete("Be brief.", "Hi", config, " sk-key "), "Hello");

    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The server's reader drops the trailing blank of a header value; the client sent it.
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer  sk-key");
    // The second call goes to the recorder, which holds the header as the client built it, before
    // a server has parsed it.
    const auto recording = std::make_shared<RecordingSession>();
    VyraAIClient(recording).complete("Be brief.", "Hi", config, " sk-key ");
    const auto& headers = recording->requests.at(0).headers;
    const std::pair<std::string, std::string> sent("Authorization", "Bearer  sk-key ");
    EXPECT_NE(std::find(headers.begin(), headers.end(), sent), headers.end());
    const auto body = host::parseJson(seen[0].body);
    EXPECT_FALSE(body.contains("stream"));
    EXPECT_EQ(body["model"], "gpt-4o-mini");
    EXPECT_EQ(body["messages"][0]["content"], "Be brief.");
}

TEST(VyraAIClient, EndpointThenKeyAreCheckedBeforeAnythingIsSent) {
    const auto session = std::make_shared<RecordingSession>();
    const VyraAIClient client(session);
    const auto openAI = VyraAIConfig::make(VyraAIProvider::openAI);

    // This call has neither an endpoint nor a key. Getting InvalidEndpoint shows that the endpoint
    // is checked first.
    EXPECT_TRUE(failsWith<VyraAIClientError::InvalidEndpoint>(
        [&] { client.complete("s", "u", VyraAIConfig::make(VyraAIProvider::openAI, ""), std::nullopt); }));
    EXPECT_TRUE(failsWith<VyraAIClientError::InvalidEndpoint>(
        [&] { client.complete("s", "u", VyraAIConfig::make(VyraAIProvider::openAI, "no url"), "k"); }));
    // A key made of blanks counts as missing, although a key with blanks around it is sent
    // untrimmed.
    for (const std::optional<std::string>& key : {std::optional<std::string>(), std::optional<std::string>(" \n ")}) {
        EXPECT_TRUE(failsWith<VyraAIClientError::MissingAPIKey>([&] { client.complete("s", "u", openAI, key); }));
    }
    EXPECT_TRUE(session->requests.empty());
}

TEST(VyraAIClient, KeysNeverCrossTheWireUnencryptedAndHeadersStayClean) {
    LoopbackHttpServer server;
    server.answer("/chat", {200, R"({"response":"ok"})"});
    const auto client = curlClient();
    // Plain http to another machine: refused before anything is sent (the name does not even resolve).
    const auto remote = VyraAIConfig::make(VyraAIProvider::openAI, "http://ai.example.invalid/chat");
    EXPECT_THROW(client.complete("s", "u", remote, "sk-secret"), vyra::VyraHttpTransportError);
    // A key that would smuggle a second header line.
    const auto local = VyraAIConfig::make(VyraAIProvider::openAI, server.baseURL() + "/chat");
    EXPECT_THROW(client.complete("s", "u", local, "sk\r\nX-Injected: 1"), vyra::VyraHttpTransportError);
    // This has to come before the call below, which does reach the server and would fill the list.
    EXPECT_TRUE(server.seen().empty());
    // Loopback over plain http is allowed.
    EXPECT_EQ(client.complete("s", "u", local, "sk-secret"), "ok");
}

TEST(VyraAIClient, MovedChatGoesOnWithoutTheKeyAndAnEndlessReplyStops) {
    LoopbackHttpServer server;
    LoopbackHttpServer moved;
    moved.answer("/chat", {200, R"({"response":"moved"})"});
    // Status 307 keeps the method and the body, so the chat can continue at the new address. The
    // second server listens on another port, which makes it a different origin, and the key must
    // not follow.
    server.answer("/chat", {307, "", {{"Location", moved.baseURL() + "/chat"}}});
    const auto config = VyraAIConfig::make(VyraAIProvider::openAI, server.baseURL() + "/chat");
    const auto client = curlClient();

    EXPECT_EQ(client.complete("s", "Hi", config, "sk-key"), "moved");
    ASSERT_EQ(moved.seen().size(), 1u);
    EXPECT_FALSE(moved.seen()[0].hasHeader("Authorization"));
    EXPECT_EQ(host::parseJson(moved.seen()[0].body)["messages"][1]["content"], "Hi");

    // The new answer replaces the 307 for the same path. A 302 is not followed here: it surfaces
    // as an HttpError that carries the reply's own body.
    server.answer("/chat", {302, "Found", {{"Location", moved.baseURL() + "/chat"}}});
    const auto failure = failureOf([&] { client.complete("s", "Hi", config, "sk-key"); });
    ASSERT_TRUE(failure && failure->as<VyraAIClientError::HttpError>());
    EXPECT_EQ(failure->localizedDescription(), "HTTP 302: Found");

    // A reply past the limit ends as a transport error, not as a cut-off text that would then be
    // parsed.
    server.answerEndlessly("/chat");
    try {
        client.complete("s", "Hi", config, "sk-key");
        ADD_FAILURE() << "an endless reply was read to its end";
    } catch (const vyra::VyraHttpTransportError& error) {
        EXPECT_STREQ(error.what(), "The reply exceeded its limit of 4 MiB");
    }
    // The server can write ahead of what the client has read, so its count may pass 4 MiB by what
    // the connection buffers hold.
    EXPECT_LT(server.endlessBytesSent(), 4u * 1024 * 1024 + testsupport::connectionBufferSlack);
}

TEST(VyraAIClient, FailedStatusKeepsTheFirst300CharactersOfTheBody) {
    LoopbackHttpServer server;
    std::string body;
    for (int i = 0; i < 500; ++i) body += "şa";  // 1,000 characters, 1,500 bytes
    server.answer("/chat", {401, body});
    const auto config = VyraAIConfig::make(VyraAIProvider::brantovelCredits, server.baseURL() + "/chat");

    const auto error = failureOf([&] { curlClient().complete("s", "u", config, "token"); });
    ASSERT_TRUE(error && error->as<VyraAIClientError::HttpError>());
    EXPECT_EQ(error->as<VyraAIClientError::HttpError>()->statusCode, 401);
    // The limit counts characters, not bytes. Each "şa" is 2 characters in 3 bytes, so 300
    // characters are 150 pairs, or 450 bytes, and no character is split.
    EXPECT_EQ(error->as<VyraAIClientError::HttpError>()->message, body.substr(0, 450));

    ScopedLanguageEnvironment language;
    // The HTTP error text is the same in both languages.
    for (const char* code : {"en", "tr"}) {
        ScopedLanguageEnvironment::storePreference(code);
        EXPECT_EQ(error->localizedDescription(), "HTTP 401: " + body.substr(0, 450)) << code;
    }
}

TEST(VyraAIClient, ReplyTextComesFromTheFirstPlaceThatHoldsAString) {
    struct Case {
        const char* body;
        const char* expected;
    };
    // The places are tried in order: the first choice, then the message, then the response. A
    // value of the wrong type or a null moves the search on, as in the third row, where null
    // content leads to "text". A string of blanks does end the search and gives an empty text, not
    // an error.
    const Case cases[] = {
        {R"({"choices":[{"message":{"content":" a "}}],"message":{"content":"b"},"response":"c"})", "a"},
        {R"({"choices":[],"message":{"content":"  word \n"}})", "word"},
        {R"({"choices":[{"message":{"content":null}}],"response":"\n text "})", "text"},
        {R"({"choices":[1],"message":"not an object","response":"c"})", "c"},
        {R"({"message":{"content":"   "}})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(vyra::vyraAIReplyText(200, c.body), c.expected) << c.body;
}

TEST(VyraAIClient, RepliesWithoutTextFailAsEmptyOrAsTheJsonReadersError) {
    // These are readable JSON containers with no string in a known place, hence EmptyResponse.
    for (const char* body : {R"(["a"])", R"({"choices":[{"message":{}}]})", R"({"response":5})"}) {
        EXPECT_TRUE(failsWith<VyraAIClientError::EmptyResponse>([&] { vyra::vyraAIReplyText(200, body); })) << body;
    }
    // With status 0 an empty body counts as an empty response; with status 200, below, the same
    // body is a JSON error.
    EXPECT_TRUE(failsWith<VyraAIClientError::EmptyResponse>([] { vyra::vyraAIReplyText(0, ""); }));
    // The bare number is valid JSON, yet it is refused like broken text because the top level is
    // neither an object nor an array.
    for (const char* body : {"not json", "", "42"}) {
        EXPECT_THROW(vyra::vyraAIReplyText(200, body), host::JsonDecodeError) << body;
    }
    // The status is judged before the body is parsed, so unreadable JSON does not hide the 503.
    // The byte \xff is not valid UTF-8, and the message is then left empty.
    const auto failure = failureOf([] { vyra::vyraAIReplyText(503, "\xff{}"); });
    ASSERT_TRUE(failure && failure->as<VyraAIClientError::HttpError>());
    EXPECT_EQ(failure->as<VyraAIClientError::HttpError>()->message, "");
}

}  // namespace
