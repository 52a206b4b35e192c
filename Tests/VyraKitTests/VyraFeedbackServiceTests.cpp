/*
 * Follows a feedback submission from choosing the server address, through the checks on its fields
 * and the multipart body, to the receipt or error made from the reply. Rules that need no network
 * run against a session that records requests; the transport rules, such as redirects, size limits
 * and refused connections, run through the curl session against servers on this machine. Both
 * paths share one helper that submits fixed input and one that turns a thrown error into its text.
 * The stored defaults and the current language are process-wide, so the tests that change them put
 * them back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "HostPlatform/HostFacts.hpp"
#include "HostPlatform/UserDefaults.hpp"
#include "LoopbackHttpServer.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestBundle.hpp"
#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Cloud/VyraFeedbackService.hpp"

namespace {

namespace service = vyra::VyraFeedbackService;
using testsupport::bundleWithInfo;
using testsupport::ScopedEnv;
using vyra::VyraAppVersion;
using vyra::VyraFeedbackError;
using vyra::VyraFeedbackKind;
using vyra::VyraFeedbackReceipt;
using vyra::VyraFeedbackScreenshot;
using vyra::VyraLanguage;

const VyraAppVersion version{"1.4.2", "120"};
const std::string thanks = "Thank you! Your feedback has been received.";

// The content is `bytes` copies of 0x42, the letter B, which is why a shot of 3 bytes arrives as
// BBB in the loopback tests.
VyraFeedbackScreenshot shot(std::size_t bytes, std::string name = "shot.png") {
    return {host::Uuid::random(), std::move(name), "image/png", std::vector<std::uint8_t>(bytes, 0x42)};
}

// Records what would have been sent and answers with a fixed reply.
class RecordingSession : public vyra::VyraHttpSession {
public:
    vyra::VyraHttpResponse send(const vyra::VyraHttpRequest& request) override {
        requests.push_back(request);
        return {200, ""};
    }
    std::vector<vyra::VyraHttpRequest> requests;
};

// The input is untidy on purpose: padded email and message, a blank sender and a two-letter
// subject. Tests that look at the sent form can then see what was trimmed, dropped or replaced.
VyraFeedbackReceipt submitTo(const std::string& baseURL, vyra::VyraHttpSession& session,
                             const std::vector<VyraFeedbackScreenshot>& screenshots = {}) {
    return service::submit("Drevon", version, VyraFeedbackKind::bug, " me@example.com ", "  ", "Hi",
                           "  The scan stops at 40 percent.  ", screenshots, VyraLanguage::en, baseURL, session);
}

// Turns the outcome into text, so accepted and refused submissions fit the same comparison.
// Exceptions of other types pass through and fail the test.
std::string rejectionOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const VyraFeedbackError& error) {
        return error.localizedDescription();
    }
    return "no error";
}

TEST(VyraFeedbackService, BaseUrlComesFromOverrideEnvironmentDefaultsThenBuiltIn) {
    host::UserDefaults defaults = host::UserDefaults::standard();
    // A value left in the standard defaults would hide the built-in address, so the key is cleared
    // before the first check and again at the end.
    defaults.remove(std::string(service::baseURLDefaultsKey));
    ScopedEnv environment(service::baseURLEnvironmentVariable, std::nullopt);
    EXPECT_EQ(service::resolvedBaseURL(std::nullopt), service::defaultBaseURL);

    defaults.setString(std::string(service::baseURLDefaultsKey), "https://defaults.test//");
    // An override of nothing but white space counts as none given, and all trailing slashes are
    // cut, not just one.
    EXPECT_EQ(service::resolvedBaseURL(" \n"), "https://defaults.test");
    {
        // The environment outranks the stored default, which is still set here, and an explicit
        // override outranks both. Leaving the block unsets the variable again.
        ScopedEnv set(service::baseURLEnvironmentVariable, "\thttps://env.test/ ");
        EXPECT_EQ(service::resolvedBaseURL("   "), "https://env.test");
        EXPECT_EQ(service::resolvedBaseURL("  https://override.test/\n"), "https://override.test");
    }
    defaults.remove(std::string(service::baseURLDefaultsKey));
}

TEST(VyraFeedbackService, FeedbackPageAddressCarriesKindSystemAppAndVersion) {
    const auto os = service::currentOSDescription();
    EXPECT_EQ(os, host::operatingSystemText());
    std::string encodedOs;
    // Escapes spaces alone, which holds while the system's description has no other character that
    // a query must escape.
    for (const char c : os) encodedOs += c == ' ' ? std::string("%20") : std::string(1, c);

    // Language decides both the folder and the page's own name, and the application name is sent
    // as a lower-case slug. The slash that ends the base address is not doubled.
    EXPECT_EQ(service::webFeedbackURL("Drevon", version, VyraFeedbackKind::newApp, VyraLanguage::tr,
                                      "https://site.test/"),
              "https://site.test/tr/geri-bildirim?type=new_app&source=desktop_app&os=" + encodedOs +
                  "&app=drevon&version=1.4.2");
    // A name without letters or digits leaves an empty slug, and the version is empty too, so both
    // parameters are left out; the build number does not take the version's place.
    EXPECT_EQ(service::webFeedbackURL("--", {"", "1"}, VyraFeedbackKind::bug, VyraLanguage::ptBR, "https://site.test"),
              "https://site.test/pt-BR/feedback?type=bug&source=desktop_app&os=" + encodedOs);
    // The & and = inside the version are escaped, as they would otherwise begin a parameter of
    // their own.
    EXPECT_EQ(service::webFeedbackURL("Drevon", {"2.0 beta&x=1", ""}, VyraFeedbackKind::general, VyraLanguage::en,
                                      "http://localhost:8080")
                  .value_or(""),
              "http://localhost:8080/en/feedback?type=general&source=desktop_app&os=" + encodedOs +
                  "&app=drevon&version=2.0%20beta%26x%3D1");

    // Plain http is for this machine only; an address that is no http address forms no page.
    for (const char* base : {"http://feedback.example.com", "ftp://site.test", "https://", "site.test", "https://a b"}) {
        EXPECT_EQ(service::webFeedbackURL("Drevon", version, VyraFeedbackKind::bug, VyraLanguage::en, base),
                  std::nullopt)
            << base;
    }
}

// The order is email, message length, number of screenshots, then their size. A row that breaks
// two rules shows which one is reported: a bad email with six shots gives the email text.
TEST(VyraFeedbackService, ChecksRunInOrderBeforeAnythingIsSent) {
    struct Case {
        const char* email;
        const char* message;
        std::vector<std::size_t> shotSizes;
        const char* expected;
    };
    const std::string tooShort = "Please write a bit more detail (at least 10 characters).";
    // Length is counted after trimming: the padded message has 11 characters but 9 that count. The
    // size limit is 5 * 1024 * 1024 = 5242880 bytes, which is still accepted, while one byte more
    // is refused.
    const Case cases[] = {
        {"a@b.", "0123456789", {}, "Please enter a valid email address."},
        {"ab@cd", "0123456789", {}, "Please enter a valid email address."},
        {"a@b.", "0123456789", {1, 1, 1, 1, 1, 1}, "Please enter a valid email address."},
        {"a@b.c", " 012345678 ", {}, "Please write a bit more detail (at least 10 characters)."},
        {"a@b.c", "0123456789", {1, 1, 1, 1, 1, 1}, "You can attach up to 5 screenshots."},
        {"a@b.c", "0123456789", {5'242'881}, "Each screenshot must be smaller than 5 MB."},
        {"a@b.c", "0123456789", {5'242'880, 1, 1, 1, 1}, "no error"},
    };
    for (const auto& c : cases) {
        std::vector<VyraFeedbackScreenshot> shots;
        for (const auto size : c.shotSizes) shots.push_back(shot(size));
        // A new session for each case, so that its request count belongs to that case alone.
        RecordingSession session;
        const auto outcome = rejectionOf([&] {
            service::submit("Drevon", version, VyraFeedbackKind::bug, c.email, "", "Subject", c.message, shots,
                            VyraLanguage::en, "https://site.test", session);
        });
        EXPECT_EQ(outcome, c.expected) << c.email << " / " << c.message;
        // A refused form must not reach the session at all, and an accepted one is sent exactly
        // once.
        EXPECT_EQ(session.requests.size(), outcome == "no error" ? 1u : 0u) << c.expected;
    }
    RecordingSession session;
    // Plain http to another machine is refused with the reason, not taken for an address that does not resolve.
    EXPECT_EQ(rejectionOf([&] { submitTo("http://feedback.example.com", session); }),
              "The feedback server http://feedback.example.com uses plain http, which anyone on the way could read: "
              "feedback is sent only over https (plain http only to this machine).");
    EXPECT_EQ(rejectionOf([&] { submitTo("ftp://feedback.example.com", session); }),
              "Feedback server address could not be resolved.");
    EXPECT_TRUE(session.requests.empty());
}

TEST(VyraFeedbackService, MultipartBodyIsFramedByteForByte) {
    // Quotes and line breaks in a file name would end the quoted value or the header line early,
    // so they are taken out. The content holds a zero byte and a line feed to show that it is
    // copied unchanged.
    const std::vector<VyraFeedbackScreenshot> shots = {
        {host::Uuid::random(), "my \"shot\"\r\n.png", "image/png", {0x89, 'P', 0x00, 0x0A}}};
    const auto body =
        service::buildMultipartBody("B-1", {{"type", "bug"}, {"sender_name", ""}, {"message", "é ok"}}, shots);
    // The zero byte is added as a string of its own because a literal stops at its first zero. The
    // line feed after it is still content; the CR LF that follows closes the part.
    const std::string expected =
        "--B-1\r\nContent-Disposition: form-data; name=\"type\"\r\n\r\nbug\r\n"
        "--B-1\r\nContent-Disposition: form-data; name=\"message\"\r\n\r\n\xC3\xA9 ok\r\n"
        "--B-1\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"my shot.png\"\r\n"
        "Content-Type: image/png\r\n\r\n\x89P" +
        std::string(1, '\0') + "\n\r\n--B-1--\r\n";
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    // An empty field makes no part, so nothing but the closing boundary is left.
    const auto closingOnly = service::buildMultipartBody("X", {{"empty", ""}}, {});
    EXPECT_EQ(std::string(closingOnly.begin(), closingOnly.end()), "--X--\r\n");
}

TEST(VyraFeedbackService, ReplyBecomesReceiptOrRejection) {
    struct Case {
        long status;
        std::string body;
        std::string expected;  // receipt as "code|count|message", or the rejection text
    };
    // The 2 in the fallback receipts is the count passed in below. A value of the wrong JSON type,
    // such as a numeric code or a count given as text, is replaced by its fallback without failing
    // the reply. 18446744073709551615 is 2^64 - 1, beyond a signed 64-bit count. Outside the
    // success codes, the server's message is shown if it has one, otherwise the status.
    const Case cases[] = {
        {201, "", "VYRA-FB-OK|2|" + thanks},
        {200, R"({"reference_code":"FB-7","attachments_count":1,"message":"Got it"})", "FB-7|1|Got it"},
        {200, R"({"reference_code":7,"attachments_count":"1","message":null})", "VYRA-FB-OK|2|" + thanks},
        {200, R"({"attachments_count":18446744073709551615})", "VYRA-FB-OK|2|" + thanks},
        {200, "[\"reference_code\"]", "VYRA-FB-OK|2|" + thanks},
        {422, R"({"message":"Email bounced"})", "Email bounced"},
        {404, R"({"message":""})", "HTTP 404"},
        {503, "<html>busy</html>", "HTTP 503"},
        {302, "", "HTTP 302"},
    };
    for (const auto& c : cases) {
        std::string outcome;
        try {
            const auto receipt = vyra::feedbackReceiptFromReply(c.status, c.body, 2, VyraLanguage::en);
            outcome = receipt.referenceCode + "|" + std::to_string(receipt.attachmentsCount) + "|" + receipt.message;
        } catch (const VyraFeedbackError& error) {
            // Fixes the kind of error as well as its text, since a transport failure would also
            // arrive as this exception type.
            ASSERT_NE(error.as<VyraFeedbackError::ServerRejected>(), nullptr);
            outcome = error.localizedDescription();
        }
        EXPECT_EQ(outcome, c.expected) << c.status << " " << c.body;
    }
    // The fallback thanks follow the language passed in, here Turkish.
    EXPECT_EQ(vyra::feedbackReceiptFromReply(200, "", 0, VyraLanguage::tr).message,
              "Teşekkürler! Geri bildiriminiz bize ulaştı.");
}

constexpr const char* feedbackPath = "/api/v1/feedback";

TEST(VyraFeedbackService, LoopbackServerSeesTheFormAndItsReceiptComesBack) {
    // Plain http is allowed to this machine, so the real client can be tested without a
    // certificate.
    testsupport::LoopbackHttpServer server;
    server.answer(feedbackPath, {201, ""});
    const auto session = vyra::makeCurlHttpSession();
    const auto receipt = submitTo(server.baseURL(), *session, {shot(3, "a\"b.png")});
    // The reply has no body, so the count of 1 comes from the screenshots that were sent.
    EXPECT_EQ(receipt, (VyraFeedbackReceipt{"VYRA-FB-OK", 1, thanks}));

    // Stops the test here if nothing arrived, because front() on an empty list is undefined.
    ASSERT_EQ(server.seen().size(), 1u);
    const auto request = server.seen().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, feedbackPath);
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "Brantovel/Drevon VyraKit");
    // The boundary ends in an upper-case UUID: 8 hex digits, three groups of 4, then 12.
    EXPECT_TRUE(std::regex_match(request.header("Content-Type"),
                                 std::regex("multipart/form-data; boundary=VyraFeedback-[0-9A-F]{8}(-[0-9A-F]{4}){3}-"
                                            "[0-9A-F]{12}")));
    const std::pair<const char*, const char*> fields[] = {
        {"type", "bug"},           {"program_slug", "drevon"},
        {"program_name", "Drevon"}, {"email", "me@example.com"},
        {"message", "The scan stops at 40 percent."}, {"app_version", "1.4.2"},
        {"locale", "en"},          {"source", "desktop_app"},
    };
    // The server's parser gives back plain fields as parts too, so they are read in the same way
    // as the attachment. Email and message arrive without their padding.
    for (const auto& [name, value] : fields) EXPECT_EQ(request.file(name).content, value) << name;
    // The subject passed in was "Hi"; a title made from the application name and the kind is sent
    // in its place.
    EXPECT_EQ(request.file("subject").content, "Drevon \u2014 Bug Report");
    EXPECT_EQ(request.file("os_info").content, host::operatingSystemText());
    // Counts the parts, because a blank sender must be absent, not present with an empty value.
    EXPECT_EQ(request.files.count("sender_name"), 0u);
    const auto attachment = request.file("screenshots[]");
    EXPECT_EQ(attachment.filename, "ab.png");
    EXPECT_EQ(attachment.content_type, "image/png");
    EXPECT_EQ(attachment.content, "BBB");
}

TEST(VyraFeedbackService, LoopbackFailuresBecomeErrors) {
    // One session serves all the failures below, so a failed transfer must not spoil the next one.
    const auto session = vyra::makeCurlHttpSession();
    {
        testsupport::LoopbackHttpServer server;
        server.answer(feedbackPath, {400, R"({"message":"Message rejected"})"});
        EXPECT_EQ(rejectionOf([&] { submitTo(server.baseURL(), *session); }), "Message rejected");
        server.answer(feedbackPath, {500, "{}"});
        EXPECT_EQ(rejectionOf([&] { submitTo(server.baseURL(), *session); }), "HTTP 500");
        // 307 asks the client to repeat the request at the new address. A target that is not http
        // must end as a transport error, not be opened, least of all a local file.
        for (const char* target : {"ftp://127.0.0.1/feedback", "file:///etc/passwd"}) {
            server.answer(feedbackPath, {307, "", {{"Location", target}}});
            const auto text = rejectionOf([&] { submitTo(server.baseURL(), *session); });
            EXPECT_TRUE(text.starts_with("Could not reach feedback.brantovel.com (")) << text;
        }
        server.answerEndlessly(feedbackPath);
        EXPECT_EQ(rejectionOf([&] { submitTo(server.baseURL(), *session); }),
                  "Could not reach feedback.brantovel.com (The reply exceeded its limit of 1 MiB). You can open the "
                  "feedback page in your browser instead.");
        // The transfer has to stop near the limit, not be measured after it ends. The slack covers
        // bytes the server has written that the client has not read yet.
        EXPECT_LT(server.endlessBytesSent(), 1024u * 1024 + testsupport::connectionBufferSlack);
    }
    const testsupport::RefusingPort refusing;
    // The text names the public host although a local port was tried, and the reason in brackets
    // is what varies.
    const auto text = rejectionOf([&] { submitTo(refusing.baseURL(), *session); });
    EXPECT_TRUE(text.starts_with("Could not reach feedback.brantovel.com (")) << text;
    EXPECT_TRUE(text.ends_with("). You can open the feedback page in your browser instead.")) << text;
    // In Turkish the transport's own English words become the kind of failure they name.
    VyraLanguage::setCurrent(VyraLanguage::tr);
    // The form is still submitted in English; the error text follows the current language, not the
    // one of the submission.
    const auto turkish = rejectionOf([&] { submitTo(refusing.baseURL(), *session); });
    // Set back at once, since the English texts expected in other tests depend on it.
    VyraLanguage::setCurrent(VyraLanguage::en);
    EXPECT_EQ(turkish, "feedback.brantovel.com adresine ulaşılamadı (sunucuya bağlanılamadı). Dilerseniz tarayıcıdan "
                       "göndermeyi deneyebilirsiniz.");
}

TEST(VyraFeedbackService, MovedSubmissionFailsUnlessTheWholeFormGoesOnWhereItMay) {
    const auto session = vyra::makeCurlHttpSession();
    testsupport::LoopbackHttpServer server;
    testsupport::LoopbackHttpServer moved;
    moved.answer(feedbackPath, {201, R"({"reference_code":"FB-9"})"});
    const auto movedEndpoint = moved.baseURL() + feedbackPath;

    // Following these would send a bodiless GET, whose answer is no receipt for the form.
    for (const int status : {301, 302, 303}) {
        // Clients commonly turn a POST into a GET on these codes, so the reply is reported by its
        // status and not followed.
        server.answer(feedbackPath, {status, "", {{"Location", movedEndpoint}}});
        EXPECT_EQ(rejectionOf([&] { submitTo(server.baseURL(), *session); }), "HTTP " + std::to_string(status));
    }
    // Read before the 308 case below, which does reach this server.
    EXPECT_TRUE(moved.seen().empty());

    // The target lies in a range reserved for documentation, so no real host is meant. The refusal
    // is a matter of rule: plain http to another machine would expose the form.
    server.answer(feedbackPath, {307, "", {{"Location", "http://192.0.2.1/api/v1/feedback"}}});
    EXPECT_EQ(rejectionOf([&] { submitTo(server.baseURL(), *session); }),
              "Could not reach feedback.brantovel.com (Redirect to http://192.0.2.1/api/v1/feedback refused: plain "
              "http is only followed to this machine). You can open the feedback page in your browser instead.");

    // 308 keeps the method and the body, and the target is on this machine, so the whole form may
    // go on.
    server.answer(feedbackPath, {308, "", {{"Location", movedEndpoint}}});
    EXPECT_EQ(submitTo(server.baseURL(), *session, {shot(3)}).referenceCode, "FB-9");
    // One request in total, which also shows that none of the earlier redirects reached this
    // server.
    ASSERT_EQ(moved.seen().size(), 1u);
    EXPECT_EQ(moved.seen()[0].method, "POST");
    EXPECT_EQ(moved.seen()[0].file("email").content, "me@example.com");
    EXPECT_EQ(moved.seen()[0].file("screenshots[]").content, "BBB");
}

TEST(VyraFeedbackService, SlugAndApplicationName) {
    // Spaces, punctuation and symbols are dropped, digits stay and letters become lower case.
    // Letters outside ASCII are kept and lowered as well, not reduced to plain ones.
    EXPECT_EQ(service::normalizedAppSlug("Drevon Studio-2 ✓"), "drevonstudio2");
    EXPECT_EQ(service::normalizedAppSlug("Ünlü Çizim"), "ünlüçizim");
    EXPECT_EQ(service::normalizedAppSlug("--"), "");

    testsupport::TempDir dir;
    // A display name of white space counts as missing, so the bundle name is used next, trimmed of
    // its space and line feed.
    EXPECT_EQ(service::resolvedCurrentAppName(
                  bundleWithInfo(dir, "<key>CFBundleDisplayName</key><string> </string>"
                                      "<key>CFBundleName</key><string> Drevon\n</string>"),
                  "Fallback"),
              "Drevon");
    // Without a bundle the process name comes before the fallback passed in.
    EXPECT_EQ(service::resolvedCurrentAppName(std::nullopt, "Fallback"), host::processName());
}

TEST(VyraFeedbackService, NewAppIdeasGoUnderTheirOwnSlug) {
    RecordingSession session;
    // The application name is still passed, but this kind of feedback is filed under a fixed slug,
    // not under one made from that name.
    service::submit("Drevon", version, VyraFeedbackKind::newApp, "a@b.c", "Ann", "A real subject", "0123456789", {},
                    VyraLanguage::tr, "https://site.test/", session);
    ASSERT_EQ(session.requests.size(), 1u);
    const auto& request = session.requests[0];
    // The slash ending the base address is removed before the path is added, so none is doubled.
    EXPECT_EQ(request.url, "https://site.test/api/v1/feedback");
    EXPECT_EQ(request.timeoutSeconds, 25);
    const std::string body(request.body.begin(), request.body.end());
    // The searched text includes the blank line before the value and the CR LF after it, so a
    // longer value that merely contains the expected one does not match.
    EXPECT_NE(body.find("name=\"program_slug\"\r\n\r\nnew_app\r\n"), std::string::npos);
    // A subject of some length is sent as written, unlike the two-letter one in the loopback test.
    EXPECT_NE(body.find("name=\"subject\"\r\n\r\nA real subject\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"sender_name\"\r\n\r\nAnn\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"locale\"\r\n\r\ntr\r\n"), std::string::npos);
}

}  // namespace
