/*
 * Sends one feedback note with two screenshots over real HTTP to a small server in the same
 * process and compares the request with the expected multipart body byte for byte. The state uses
 * the desktop's own services, apart from the file panel, which returns two prepared files. Client
 * result and server socket are both served by the test's event loop, so nothing arrives until that
 * loop runs. The server stores the raw bytes, and the test afterwards picks out request line,
 * headers and body.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <regex>

#include "HostPlatform/HostFacts.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Design/VyraFeedbackSheetState.hpp"

namespace {

using vyra::VyraLanguage;

// A feedback server on 127.0.0.1, served from the test's own event loop: it keeps the first request byte for
// byte and answers it with a receipt.
class LoopbackFeedbackEndpoint {
public:
    // The handlers capture this, so the object must stay where it is while connections are open.
    explicit LoopbackFeedbackEndpoint(QByteArray replyBody) : replyBody_(std::move(replyBody)) {
        // No port is given, so the system picks a free one and baseURL reports it; parallel runs
        // do not collide.
        if (!server_.listen(QHostAddress::LocalHost)) throw std::runtime_error("no loopback port");
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // A request may arrive in several pieces, so they are gathered until the whole
                // body is there. Replying earlier could close the connection while the client is
                // still sending.
                received_ += socket->readAll();
                if (!isComplete()) return;
                socket->write("HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " +
                              QByteArray::number(replyBody_.size()) + "\r\n\r\n" + replyBody_);
                // Qt sends what is still waiting to be written before it closes the connection.
                socket->disconnectFromHost();
            });
        });
    }

    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    std::string head() const { return received_.left(received_.indexOf("\r\n\r\n")).toStdString(); }
    // The 4 skips the blank line, \r\n\r\n, that ends the head.
    std::string body() const { return received_.mid(received_.indexOf("\r\n\r\n") + 4).toStdString(); }

    // Returns an empty string if the header is absent. The leading line break in the pattern keeps
    // a name from matching inside a longer one, and case is ignored as HTTP demands.
    std::string header(const std::string& name) const {
        const std::regex line("\r\n" + name + ": ([^\r]*)", std::regex::icase);
        std::smatch match;
        // The match holds iterators into the searched string, so the head has to live in a named
        // variable.
        const auto text = head();
        return std::regex_search(text, match, line) ? match[1].str() : std::string();
    }

private:
    // The end of the head is tested first, because only then is Content-Length sure to have
    // arrived whole. With the blank line at 200 and 1204 bytes received, 1204 - 200 - 4 = 1000
    // body bytes are compared with it.
    bool isComplete() const {
        const auto end = received_.indexOf("\r\n\r\n");
        return end >= 0 && static_cast<std::size_t>(received_.size() - end - 4) >= std::stoul(header("Content-Length"));
    }

    QTcpServer server_;
    QByteArray replyBody_;
    QByteArray received_;
};

TEST(FeedbackSheetSubmission, TwoScreenshotsReachTheServerInTheExactForm) {
    testsupport::qtApplication();
    VyraLanguage::setCurrent(VyraLanguage::en);
    LoopbackFeedbackEndpoint server(R"({"reference_code":"FB-2026-0042","attachments_count":2,"message":"Read."})");
    testsupport::TempDir folder("vyra-feedback-send");
    // The length is passed because the bytes contain zeros, and a string built from the literal
    // alone would stop at the first one.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    const std::string jpeg("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11);
    testsupport::writeFile(folder / "first.png", png);
    testsupport::writeFile(folder / "Second.JPG", jpeg);

    // The desktop's services with the real service and thread pool; only the panel is answered by the test.
    auto services = vyra::vyraDesktopFeedbackSheetServices(nullptr);
    services.chooseImageFiles = [&] {
        return std::optional(std::vector<std::filesystem::path>{folder / "first.png", folder / "Second.JPG"});
    };
    const auto state = std::make_shared<vyra::VyraFeedbackSheetState>(
        "Drevon", vyra::VyraAppVersion{"1.4.2", "120"}, VyraLanguage::en, server.baseURL(), std::move(services));
    state->setKind(vyra::VyraFeedbackKind::bug);
    // The spaces here and the line break after the message are deliberate: the expected body below
    // has both texts trimmed.
    state->setEmail(" me@example.com ");
    state->setSenderName("Ada");
    state->setSubject("Scan stalls");
    state->setMessage("The scan stops at 40 percent.\n");
    state->pickScreenshotsFromDisk();
    ASSERT_EQ(state->screenshots().size(), 2U);

    // The server answers from this thread's event loop, so the test waits in one.
    QEventLoop loop;
    // The loop is the context object, so the connection ends with it. Asking isSubmitting keeps a
    // change signalled during sending from ending the wait.
    QObject::connect(state.get(), &vyra::VyraFeedbackSheetState::changed, &loop, [&] {
        if (!state->isSubmitting()) loop.quit();
    });
    // Gives up after 20 seconds, so a lost reply fails the next assertion instead of blocking the
    // run.
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    state->submitFeedback();
    loop.exec();
    ASSERT_FALSE(state->isSubmitting());
    // The message is read only when the assertion fails, which is exactly when there is one.
    ASSERT_FALSE(state->errorMessage()) << *state->errorMessage();
    EXPECT_EQ(state->receipt(), (vyra::VyraFeedbackReceipt{"FB-2026-0042", 2, "Read."}));

    EXPECT_TRUE(server.head().starts_with("POST /api/v1/feedback HTTP/1.1\r\n")) << server.head();
    std::smatch match;
    const auto type = server.header("Content-Type");
    // The boundary is not known beforehand, so it is captured from the header and used to build
    // the expected body.
    ASSERT_TRUE(std::regex_match(type, match, std::regex("multipart/form-data; boundary=(VyraFeedback-[0-9A-F-]{36})")))
        << type;
    const std::string b = match[1].str();
    const auto field = [&](const std::string& name, const std::string& value) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    const auto file = [&](const std::string& name, const std::string& mime, const std::string& bytes) {
        return "--" + b + "\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"" + name +
               "\"\r\nContent-Type: " + mime + "\r\n\r\n" + bytes + "\r\n";
    };
    // The order of the parts counts, since the whole body is compared as one string. Both files
    // use the same field name, and the final delimiter has two extra hyphens.
    const std::string expected = field("type", "bug") + field("program_slug", "drevon") +
                                 field("program_name", "Drevon") + field("email", "me@example.com") +
                                 field("sender_name", "Ada") + field("subject", "Scan stalls") +
                                 field("message", "The scan stops at 40 percent.") + field("app_version", "1.4.2") +
                                 field("os_info", host::operatingSystemText()) + field("locale", "en") +
                                 field("source", "desktop_app") + file("first.png", "image/png", png) +
                                 file("Second.JPG", "image/jpeg", jpeg) + "--" + b + "--\r\n";
    EXPECT_EQ(server.body(), expected);
}

}  // namespace
