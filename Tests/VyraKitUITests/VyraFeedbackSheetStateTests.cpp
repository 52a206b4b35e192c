/*
 * Runs the feedback sheet's state object without any widgets and checks what it shows after each
 * user action. A fake desktop stands in for clipboard, file panel and background work: a test
 * queues pictures or chosen files, calls the state, then reads attachments, banner and hint back.
 * Sending has two steps, because submitFeedback only leaves a job with the fake and
 * releaseSubmissions runs it, so a test can look at the state in between. The answer function must
 * be set before that release. File tests also ask the kernel which files were opened and read.
 */
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "HostPlatform/FileDescriptor.hpp"
#include "Support/TempDir.hpp"
#include "UISupport/FeedbackSheetFakes.hpp"
#include "UISupport/QtTestApplication.hpp"
#include "VyraKit/Cloud/VyraFeedbackError.hpp"
#include "VyraKit/Cloud/VyraFeedbackService.hpp"
#include "VyraKit/Design/VyraFeedbackSheetImageFile.hpp"
#include "VyraKit/Design/VyraFeedbackSheetState.hpp"

namespace {

using testsupport::FakeFeedbackDesktop;
using testsupport::pictureOf;
using vyra::VyraFeedbackKind;
using vyra::VyraFeedbackSheetState;
using vyra::VyraLanguage;

// 5 * 1024 * 1024 bytes. The limit itself is still accepted and one byte more is refused, so the
// tests use limit and limit + 1.
constexpr std::size_t limit = 5'242'880;
const std::string countText = "You can attach up to 5 screenshots.";
const std::string sizeText = "Each screenshot must be smaller than 5 MB.";
const std::string noImageHint =
    "No image found on the clipboard right now. Take a screenshot first, then click Paste.";
const std::string pastedHint = "Screenshot pasted from clipboard.";

// Which of some files have had bytes read from them since the watch began, as the kernel reports it.
class ReadWatch {
public:
    // The files must exist before the watch is made, because inotify watches an existing path.
    // Each watch descriptor becomes the map key that leads an event back to its path.
    explicit ReadWatch(const std::vector<std::filesystem::path>& files)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const auto& file : files) files_[inotify_add_watch(fd_.get(), file.c_str(), IN_ACCESS)] = file;
    }

    // Collects the events queued so far and returns every watched file seen since construction,
    // not just those new since the last call. The descriptor is non-blocking, so once the queue is
    // empty the system read returns -1 and the outer loop ends instead of hanging the test.
    std::set<std::filesystem::path> read() {
        // The buffer is read through inotify_event pointers, so it needs that type's alignment.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(fd_.get(), buffer, sizeof buffer)) > 0;) {
            // One read can deliver several events back to back.
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (const auto file = files_.find(event->wd); file != files_.end()) seen_.insert(file->second);
                // An event is followed by len bytes of name, so the step is header plus len;
                // stepping by the header alone would land inside a name whenever there is one.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return seen_;
    }

private:
    host::FileDescriptor fd_;
    std::map<int, std::filesystem::path> files_;
    std::set<std::filesystem::path> seen_;
};

// Gives each test a fresh desktop, session and folder. The session is declared before the desktop
// because the desktop's answer may refer to it, and members are destroyed in reverse order.
class FeedbackSheetState : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApplication();
        // The interface language is shared by the whole process and one test switches it to
        // Turkish, so each test starts by putting it back to English.
        VyraLanguage::setCurrent(VyraLanguage::en);
    }

    // The language argument is the composer's own and is independent of the interface language set
    // in SetUp. The empty optional stands where a server base URL could be given.
    std::shared_ptr<VyraFeedbackSheetState> makeState(VyraLanguage language = VyraLanguage::en) {
        return std::make_shared<VyraFeedbackSheetState>("Drevon", vyra::VyraAppVersion{"1.4.2", "120"}, language,
                                                        std::nullopt, desktop.services());
    }

    // The service's own checks, over a session that accepts everything it is sent.
    void answerThroughTheService() {
        // Runs when the held job is released, not when this is called. Capturing this lets the
        // call use the fixture's session, whose counter then tells whether a note got past the
        // checks.
        desktop.answer = [this](const vyra::VyraFeedbackSubmission& s) {
            return vyra::VyraFeedbackService::submit(s.appName, s.version, s.kind, s.email, s.senderName, s.subject,
                                                     s.message, s.screenshots, s.language, s.baseURL, session);
        };
    }

    // Writes the given number of copies of one character. The content is no real picture, which is
    // enough here because these tests look at size, name and bytes.
    std::filesystem::path file(const std::string& name, std::size_t bytes, char fill = 'x') {
        const auto path = folder / name;
        testsupport::writeFile(path, std::string(bytes, fill));
        return path;
    }

    // Replies 200 with a valid receipt to any request, so a refusal seen in a test can only come
    // from the checks made before sending.
    struct AcceptingSession : vyra::VyraHttpSession {
        int requests = 0;
        vyra::VyraHttpResponse send(const vyra::VyraHttpRequest&) override {
            ++requests;
            return {200, R"({"reference_code":"FB-1","attachments_count":0,"message":"Thanks"})"};
        }
    } session;
    FakeFeedbackDesktop desktop;
    testsupport::TempDir folder{"vyra-feedback-sheet"};
};

TEST_F(FeedbackSheetState, StartsAsAnEmptyFeatureNote) {
    const auto state = makeState();
    EXPECT_EQ(state->kind(), VyraFeedbackKind::feature);
    // The joined text is empty only if all four fields are empty.
    EXPECT_EQ(state->email() + state->senderName() + state->subject() + state->message(), "");
    EXPECT_TRUE(state->screenshots().empty());
    EXPECT_FALSE(state->isSubmitting());
    EXPECT_FALSE(state->errorMessage());
    EXPECT_FALSE(state->statusHint());
    EXPECT_FALSE(state->receipt());
}

TEST_F(FeedbackSheetState, PastingChecksSizeAndCountAndSaysWhatItFound) {
    const auto state = makeState();
    // One byte over the limit: refused with the size text, the hint untouched.
    desktop.clipboard.push_back(pictureOf(limit + 1));
    state->pasteFromClipboard();
    EXPECT_EQ(state->errorMessage(), sizeText);
    EXPECT_FALSE(state->statusHint());
    EXPECT_TRUE(state->screenshots().empty());

    // Nothing on the clipboard: the hint says so and the earlier banner goes.
    state->pasteFromClipboard();
    EXPECT_EQ(state->statusHint(), noImageHint);
    EXPECT_FALSE(state->errorMessage());

    // Exactly at the limit is accepted.
    desktop.clipboard.push_back(pictureOf(limit));
    state->pasteFromClipboard();
    ASSERT_EQ(state->screenshots().size(), 1U);
    EXPECT_EQ(state->screenshots()[0].data.size(), limit);
    EXPECT_EQ(state->statusHint(), pastedHint);

    // The same picture twice is two attachments with their own ids.
    const auto same = pictureOf(3);
    // One picture is already attached, so four more make exactly five.
    for (int i = 0; i < 4; ++i) {
        desktop.clipboard.push_back(same);
        state->pasteFromClipboard();
    }
    ASSERT_EQ(state->screenshots().size(), 5U);
    // Positions 1 and 2 both come from the same picture object, so equal ids here would mean the
    // id was carried over from the clipboard. Removal goes by id and needs them to differ.
    EXPECT_NE(state->screenshots()[1].id, state->screenshots()[2].id);

    // Full: the clipboard is not even read.
    const int reads = desktop.clipboardReads;
    desktop.clipboard.push_back(pictureOf(3));
    state->pasteFromClipboard();
    EXPECT_EQ(desktop.clipboardReads, reads);
    EXPECT_EQ(state->errorMessage(), countText);
    EXPECT_EQ(state->screenshots().size(), 5U);
    EXPECT_EQ(state->statusHint(), pastedHint);
}

TEST_F(FeedbackSheetState, ChoosingStopsAtFiveWithTheCountText) {
    const auto state = makeState();
    for (int i = 0; i < 4; ++i) desktop.clipboard.push_back(pictureOf(3));
    // Four attachments leave room for one, so of the three chosen files only the first fits.
    for (int i = 0; i < 4; ++i) state->pasteFromClipboard();
    const std::vector files{file("first.png", 10), file("second.png", 20), file("third.png", 30)};
    // Set up after the files are written and before the choice, so it reports just what the choice
    // reads.
    ReadWatch watch(files);
    desktop.chosenFiles = files;
    state->pickScreenshotsFromDisk();
    ASSERT_EQ(state->screenshots().size(), 5U);
    // Index 4 is the fifth and last place: files are taken in the order chosen and added after the
    // pasted pictures.
    EXPECT_EQ(state->screenshots()[4].filename, "first.png");
    EXPECT_EQ(state->errorMessage(), countText);
    // The files after the fifth attachment are never read.
    EXPECT_EQ(watch.read(), std::set{files[0]});
    // Choosing never touches the pasteboard hint.
    EXPECT_EQ(state->statusHint(), pastedHint);
}

TEST_F(FeedbackSheetState, FilesThatCannotBeUsedAreSkippedAndTheSizeTextStays) {
    const auto state = makeState();
    // A picture over the limit is refused by its size, without being read; a sparse file makes one cheaply.
    const auto large = folder / "large.png";
    testsupport::writeFile(large, "");
    // 6 * 1024 * 1024 is 6,291,456 bytes, above the limit of 5,242,880.
    std::filesystem::resize_file(large, 6 * 1024 * 1024);
    const auto pipe = folder / "pipe.png";
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so code
    // that opened it like a plain file would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto small = file("small.png", 1 << 20);
    ReadWatch watch({large, small});
    // The order matters. The oversized file comes first and the usable one last, so the size text
    // has to survive four skipped entries and one success, and a bad entry must not end the loop.
    desktop.chosenFiles = std::vector<std::filesystem::path>{large, file("empty.png", 0), folder / "missing.png", pipe,
                                                             folder.path(), small};
    state->pickScreenshotsFromDisk();
    ASSERT_EQ(state->screenshots().size(), 1U);
    EXPECT_EQ(state->screenshots()[0].filename, "small.png");
    EXPECT_EQ(state->errorMessage(), sizeText);
    // The large file is missing from the set, so its size was taken from the file system and not
    // by loading it.
    EXPECT_EQ(watch.read(), std::set{small});
    // Nothing was pasted in this test, so the hint was never set.
    EXPECT_FALSE(state->statusHint());
}

TEST_F(FeedbackSheetState, ChosenFilesKeepTheirNamesAndBytesAndTakeTheirTypeFromTheExtension) {
    struct Case {
        const char* name;
        const char* type;
    };
    // Upper-case extensions check that case is ignored in the lookup while the name keeps its
    // spelling. README has no extension and falls back to PNG.
    const Case cases[] = {{"Holiday.JPEG", "image/jpeg"}, {"scan.jpg", "image/jpeg"}, {"anim.webp", "image/webp"},
                          {"loop.GIF", "image/gif"},      {"shot.png", "image/png"},  {"README", "image/png"}};
    const auto state = makeState();
    std::vector<std::filesystem::path> files;
    // Each file is filled with the first letter of its name, so bytes that ended up with the wrong
    // name would show.
    for (const auto& c : cases) files.push_back(file(c.name, 7, c.name[0]));
    // Only five attachments fit, so the sixth case skips the sheet and is checked below by calling
    // the type lookup directly.
    desktop.chosenFiles = std::vector(files.begin(), files.begin() + 5);
    state->pickScreenshotsFromDisk();
    ASSERT_EQ(state->screenshots().size(), 5U);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto& shot = state->screenshots()[i];
        EXPECT_EQ(shot.filename, cases[i].name);
        EXPECT_EQ(shot.mimeType, cases[i].type) << cases[i].name;
        EXPECT_EQ(shot.data, std::vector<std::uint8_t>(7, static_cast<std::uint8_t>(cases[i].name[0])));
    }
    EXPECT_EQ(vyra::vyraImageMimeType(files[5]), "image/png");
}

TEST_F(FeedbackSheetState, CancellingThePanelOnlyClearsTheBanner) {
    const auto state = makeState();
    desktop.clipboard.push_back(pictureOf(3));
    state->pasteFromClipboard();
    // The good picture sets the hint and the oversized one sets the banner, so the cancel below
    // has both to act on.
    desktop.clipboard.push_back(pictureOf(limit + 1));
    state->pasteFromClipboard();
    ASSERT_TRUE(state->errorMessage());
    // An empty optional, as opposed to an empty list, is how the panel reports that it was
    // cancelled.
    desktop.chosenFiles.reset();
    state->pickScreenshotsFromDisk();
    EXPECT_EQ(desktop.panelsShown, 1);
    EXPECT_FALSE(state->errorMessage());
    EXPECT_EQ(state->screenshots().size(), 1U);
    EXPECT_EQ(state->statusHint(), pastedHint);
}

TEST_F(FeedbackSheetState, RemovingTakesOutThatScreenshotOnlyAndKeepsBannerAndHint) {
    const auto state = makeState();
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        desktop.clipboard.push_back(pictureOf(3, name));
        state->pasteFromClipboard();
    }
    desktop.clipboard.push_back(pictureOf(limit + 1));
    state->pasteFromClipboard();
    // Starting from a, b, c this removes b, then c, which has moved to position 1, then a. That
    // covers the middle, the end and the last one left.
    for (const std::size_t position : {1U, 1U, 0U}) {
        // A copy, since the removal changes the state's own list and the expected result is built
        // from the old one.
        const auto before = state->screenshots();
        state->removeScreenshot(before[position].id);
        auto expected = before;
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(position));
        EXPECT_EQ(state->screenshots(), expected);
    }
    EXPECT_EQ(state->errorMessage(), sizeText);
    EXPECT_EQ(state->statusHint(), pastedHint);
}

TEST_F(FeedbackSheetState, TheServiceRefusesAndEverythingEnteredStays) {
    answerThroughTheService();
    const auto state = makeState();
    state->setKind(VyraFeedbackKind::bug);
    state->setSenderName("Ada");
    state->setSubject("Scan");
    state->setMessage("The scan stops at 40 percent.");
    desktop.clipboard.push_back(pictureOf(3));
    state->pasteFromClipboard();

    state->submitFeedback();
    // The press only starts the job. The missing email is reported after the release, because the
    // check belongs to the service and not to the state.
    EXPECT_TRUE(state->isSubmitting());
    desktop.releaseSubmissions();
    EXPECT_FALSE(state->isSubmitting());
    EXPECT_EQ(state->errorMessage(), "Please enter a valid email address.");
    EXPECT_EQ(state->kind(), VyraFeedbackKind::bug);
    EXPECT_EQ(state->senderName(), "Ada");
    EXPECT_EQ(state->subject(), "Scan");
    EXPECT_EQ(state->screenshots().size(), 1U);

    // Nine characters once trimmed: too short.
    state->setEmail("me@example.com");
    // The raw text is 2 + 9 + 1 + 1 = 13 characters and would pass a minimum of 10 if the spaces
    // and the line break were counted.
    state->setMessage("  123456789 \n");
    state->submitFeedback();
    // The old banner goes at the press, before the new answer is known.
    EXPECT_FALSE(state->errorMessage());
    desktop.releaseSubmissions();
    EXPECT_EQ(state->errorMessage(), "Please write a bit more detail (at least 10 characters).");
    // Trimming is done for the check alone; the form keeps the text as typed.
    EXPECT_EQ(state->message(), "  123456789 \n");
    // Both refusals came before anything was handed to the session.
    EXPECT_EQ(session.requests, 0);
}

TEST_F(FeedbackSheetState, BannerTextsFollowTheInterfaceLanguageAndHintsTheComposers) {
    answerThroughTheService();
    // The composer is Turkish while the interface is still English, so hint and banner come out in
    // different languages.
    const auto state = makeState(VyraLanguage::tr);
    state->pasteFromClipboard();
    EXPECT_EQ(state->statusHint(),
              "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a tıklayın.");
    state->submitFeedback();
    desktop.releaseSubmissions();
    EXPECT_EQ(state->errorMessage(), "Please enter a valid email address.");

    // The same state object follows the switch, so the banner language is looked up when the text
    // is needed and not fixed at construction.
    VyraLanguage::setCurrent(VyraLanguage::tr);
    desktop.clipboard.push_back(pictureOf(3));
    state->pasteFromClipboard();
    EXPECT_EQ(state->statusHint(), "Panodaki ekran görüntüsü eklendi.");
    desktop.clipboard.push_back(pictureOf(limit + 1));
    state->pasteFromClipboard();
    EXPECT_EQ(state->errorMessage(), "Her ekran görüntüsü en fazla 5 MB olabilir.");
    // Put back for tests of other fixtures that run later in the same process.
    VyraLanguage::setCurrent(VyraLanguage::en);
}

TEST_F(FeedbackSheetState, OneSubmissionAtATimeWithTheValuesOfThePress) {
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) { return vyra::VyraFeedbackReceipt{"FB-9", 1, "Got it"}; };
    const auto state = makeState();
    state->setEmail("me@example.com");
    state->setSubject("Before");
    state->setMessage("The scan stops at 40 percent.");
    desktop.clipboard.push_back(pictureOf(3));
    state->pasteFromClipboard();
    state->submitFeedback();
    // The second press comes while the first job is still held and must not add another.
    state->submitFeedback();
    EXPECT_EQ(desktop.heldJobs.size(), 1U);

    // Edits while sending stay in the form but do not reach the running submission.
    state->setSubject("After");
    desktop.releaseSubmissions();
    ASSERT_EQ(desktop.sent.size(), 1U);
    const auto& sent = desktop.sent[0];
    EXPECT_EQ(sent.subject, "Before");
    EXPECT_EQ(sent.appName, "Drevon");
    EXPECT_EQ(sent.version.shortVersion, "1.4.2");
    EXPECT_EQ(sent.kind, VyraFeedbackKind::feature);
    // The sent attachments equal those still in the form, because a successful send does not clear
    // the form; that is left to reset.
    EXPECT_EQ(sent.screenshots, state->screenshots());
    EXPECT_EQ(state->receipt(), (vyra::VyraFeedbackReceipt{"FB-9", 1, "Got it"}));
    EXPECT_FALSE(state->isSubmitting());
    EXPECT_EQ(state->subject(), "After");
    EXPECT_EQ(state->screenshots().size(), 1U);
}

TEST_F(FeedbackSheetState, ResetEmptiesTheNoteButKeepsKindSenderAndHint) {
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) { return vyra::VyraFeedbackReceipt{"FB-9", 1, "Got it"}; };
    const auto state = makeState();
    state->setKind(VyraFeedbackKind::newApp);
    state->setEmail("me@example.com");
    state->setSenderName("Ada");
    state->setSubject("Idea");
    state->setMessage("A tool for tapes, please.");
    desktop.clipboard.push_back(pictureOf(3));
    state->pasteFromClipboard();
    state->submitFeedback();
    desktop.releaseSubmissions();
    ASSERT_TRUE(state->receipt());

    state->reset();
    EXPECT_FALSE(state->receipt());
    EXPECT_EQ(state->subject() + state->message(), "");
    EXPECT_TRUE(state->screenshots().empty());
    EXPECT_FALSE(state->errorMessage());
    EXPECT_EQ(state->kind(), VyraFeedbackKind::newApp);
    EXPECT_EQ(state->email(), "me@example.com");
    EXPECT_EQ(state->senderName(), "Ada");
    // The hint about the last paste stays although the picture it speaks of has gone.
    EXPECT_EQ(state->statusHint(), pastedHint);
}

TEST_F(FeedbackSheetState, ARunningSubmissionKeepsTheStateAliveUntilItsResultIsStored) {
    desktop.answer = [](const vyra::VyraFeedbackSubmission&) -> vyra::VyraFeedbackReceipt {
        throw vyra::VyraFeedbackError(vyra::VyraFeedbackError::ServerRejected{"Busy"});
    };
    auto state = makeState();
    std::optional<std::string> stored;
    // Captures a raw pointer on purpose: a shared one stored in the state's own connection would
    // keep the state alive forever, and the last check could not pass.
    QObject::connect(state.get(), &VyraFeedbackSheetState::changed, [&, raw = state.get()] {
        stored = raw->errorMessage();
    });
    state->submitFeedback();
    const std::weak_ptr<VyraFeedbackSheetState> watched = state;
    // Drops the test's only owning reference; from here on the held job is what owns the state.
    state.reset();
    EXPECT_FALSE(watched.expired());
    desktop.releaseSubmissions();
    // The signal fired while the state still existed, so a listener can read the result before the
    // object goes.
    EXPECT_EQ(stored, "Busy");
    EXPECT_TRUE(watched.expired());
}

}  // namespace
