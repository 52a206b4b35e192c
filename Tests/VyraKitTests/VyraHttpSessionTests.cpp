/*
 * Runs the curl-backed HTTP session against loopback servers that give canned replies, and
 * compares each outcome as a short text. The servers record the requests they receive, which lets
 * the tests check what a redirect passed on as well as what came back. Covered are which redirects
 * are followed, where credentials may go, and how a reply is cut off at its size limit. Recorded
 * requests add up over a test, so counts are taken relative to earlier ones or summed.
 */
#include <gtest/gtest.h>

#include <string>

#include "LoopbackHttpServer.hpp"
#include "VyraKit/Cloud/VyraHttpSession.hpp"

namespace {

using testsupport::CannedReply;
using testsupport::LoopbackCertificate;
using testsupport::LoopbackHttpServer;
using vyra::VyraHttpRequest;
using vyra::VyraHttpTransportError;

// Reserved for documentation, so never answered: a request that got there would hang until its time-out.
constexpr const char* elsewhere = "http://192.0.2.1/to";

// Each request carries a credential, so a test can see whether a redirect passed it on. Only a
// POST gets a body, the four bytes "form".
VyraHttpRequest requestTo(const std::string& url, const std::string& method) {
    VyraHttpRequest request{method, url, {{"Authorization", "Bearer sk-origin"}}, {}, 10};
    if (method == "POST") request.body = {'f', 'o', 'r', 'm'};
    return request;
}

// The outcome as "<status> <body>", or the transport error's text.
std::string outcomeOf(vyra::VyraHttpSession& session, const VyraHttpRequest& request) {
    // Transport errors become text so that refusals and replies can be compared in the same way.
    // Other exceptions are not caught and fail the test.
    try {
        const auto response = session.send(request);
        return std::to_string(response.status) + " " + response.body;
    } catch (const VyraHttpTransportError& error) {
        return error.what();
    }
}

TEST(VyraHttpSession, RedirectsAreFollowedOnlyWhereMethodBodyAndProtocolRuleHold) {
    const LoopbackCertificate certificate;
    LoopbackHttpServer origin;
    LoopbackHttpServer secure(certificate);
    LoopbackHttpServer local;
    secure.answer("/to", {200, "secure"});
    local.answer("/to", {200, "local"});
    // The session is given the test certificate so that it accepts the https server that uses it.
    const auto session = vyra::makeCurlHttpSession(certificate.certificate());

    const std::string refusedElsewhere =
        "Redirect to http://192.0.2.1/to refused: plain http is only followed to this machine";
    // The server is null for the address that must not be contacted, as there is nothing to
    // inspect there.
    struct Target {
        std::string url;
        LoopbackHttpServer* server;
        std::string reached;  // the outcome once followed
    };
    const Target targets[] = {{elsewhere, nullptr, refusedElsewhere},
                              {secure.baseURL() + "/to", &secure, "200 secure"},
                              {local.baseURL() + "/to", &local, "200 local"}};
    // Five statuses, two methods and three targets make thirty requests, all through one session.
    for (const int status : {301, 302, 303, 307, 308}) {
        for (const std::string method : {"GET", "POST"}) {
            for (const auto& target : targets) {
                origin.answer("/from", {status, "moved", {{"Location", target.url}}});
                // The target servers live through the whole loop, so only the growth in their
                // count says whether this request arrived.
                const auto before = target.server ? target.server->seen().size() : 0;
                const auto label = method + " " + std::to_string(status) + " to " + target.url;

                const auto outcome = outcomeOf(*session, requestTo(origin.baseURL() + "/from", method));

                // A POST goes on only where its method and body go with it; the rest is its reply.
                const bool follows = method == "GET" || status >= 307;
                // A GET follows all five statuses. A POST answered with 302 ends as "302 moved",
                // while one answered with 307 to the local server ends as "200 local".
                EXPECT_EQ(outcome, follows ? target.reached : std::to_string(status) + " moved") << label;
                if (!target.server) continue;
                const auto seen = target.server->seen();
                // Has to stop the test on a mismatch, because back() below needs at least one
                // recorded request.
                ASSERT_EQ(seen.size(), before + (follows ? 1 : 0)) << label;
                if (!follows) continue;
                EXPECT_EQ(seen.back().method, method) << label;
                EXPECT_EQ(seen.back().body, method == "POST" ? "form" : "") << label;
                // The key was given for the first server only.
                EXPECT_FALSE(seen.back().hasHeader("Authorization")) << label;
            }
        }
    }
}

TEST(VyraHttpSession, CredentialsStayWithTheirOriginAndHttpsNeverStepsDown) {
    const LoopbackCertificate certificate;
    LoopbackHttpServer secure(certificate);
    LoopbackHttpServer local;
    const auto session = vyra::makeCurlHttpSession(certificate.certificate());

    // A relative Location resolves against the same server, so here the credential and the body
    // both go along, unlike in the test above.
    secure.answer("/from", {307, "", {{"Location", "/to"}}});
    secure.answer("/to", {200, "same origin"});
    EXPECT_EQ(outcomeOf(*session, requestTo(secure.baseURL() + "/from", "POST")), "200 same origin");
    EXPECT_EQ(secure.seen().back().header("Authorization"), "Bearer sk-origin");
    EXPECT_EQ(secure.seen().back().body, "form");

    // Plain http on this machine is still a step down from https.
    local.answer("/to", {200, "local"});
    secure.answer("/down", {302, "", {{"Location", local.baseURL() + "/to"}}});
    EXPECT_EQ(outcomeOf(*session, requestTo(secure.baseURL() + "/down", "GET")),
              "Redirect to " + local.baseURL() + "/to refused: a request sent over https stays on https");
    // The refusal has to come before any connection is made, not after the credential or path has
    // been sent.
    EXPECT_TRUE(local.seen().empty());

    for (const char* target : {"ftp://127.0.0.1/to", "file:///etc/passwd"}) {
        local.answer("/odd", {308, "", {{"Location", target}}});
        EXPECT_EQ(outcomeOf(*session, requestTo(local.baseURL() + "/odd", "GET")),
                  "Redirect to " + std::string(target) + " refused: only http and https are followed");
    }
    local.answer("/loop", {302, "", {{"Location", "/loop"}}});
    EXPECT_EQ(outcomeOf(*session, requestTo(local.baseURL() + "/loop", "GET")), "Too many redirects");
    // Two requests went to /odd above. The loop adds eleven: the first request and ten followed
    // redirects, after which the session gives up.
    EXPECT_EQ(local.seen().size(), 2u + 11u);
}

TEST(VyraHttpSession, ReplyStopsAtItsLimitWhetherAnnouncedOrEndless) {
    LoopbackHttpServer server;
    server.answerEndlessly("/endless");
    // One byte over the limit, so a check that is off by one would let it through.
    server.answer("/announced", {200, std::string(64 * 1024 + 1, 'x')});
    server.answer("/within", {200, std::string(60 * 1024, 'x')});
    const auto session = vyra::makeCurlHttpSession();
    auto request = requestTo(server.baseURL() + "/endless", "GET");
    request.replyLimitBytes = 64 * 1024;

    EXPECT_EQ(outcomeOf(*session, request), "The reply exceeded its limit of 64 KiB");
    // Not the ten seconds of sending the time-out would have allowed.
    EXPECT_LT(server.endlessBytesSent(), request.replyLimitBytes + testsupport::connectionBufferSlack);

    request.url = server.baseURL() + "/announced";
    EXPECT_EQ(outcomeOf(*session, request), "The reply exceeded its limit of 64 KiB");
    request.url = server.baseURL() + "/within";
    // Calls send directly because the size of the body matters here. It also shows that the
    // session still works after two replies were cut off.
    EXPECT_EQ(session->send(request).body.size(), 60u * 1024);
}

}  // namespace
