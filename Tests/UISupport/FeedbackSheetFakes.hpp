#pragma once
// Stand-ins for what the feedback composer takes from outside: a clipboard that answers with queued pictures, an
// open panel that answers with chosen files, and a send queue that holds each submission until the test lets it
// run. A held submission's answer comes from `answer`, on the test's own thread.

#include <QCoreApplication>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "VyraKit/Design/VyraFeedbackSheetServices.hpp"

namespace testsupport {

struct FakeFeedbackDesktop {
    std::deque<std::optional<vyra::VyraFeedbackScreenshot>> clipboard;  // one answer per read; empty: no image
    int clipboardReads = 0;
    std::optional<std::vector<std::filesystem::path>> chosenFiles;  // absent: the panel is cancelled
    int panelsShown = 0;
    std::function<vyra::VyraFeedbackReceipt(const vyra::VyraFeedbackSubmission&)> answer;
    std::vector<vyra::VyraFeedbackSubmission> sent;
    std::vector<std::function<void()>> heldJobs;

    vyra::VyraFeedbackSheetServices services() {
        return {
            [this] {
                ++clipboardReads;
                if (clipboard.empty()) return std::optional<vyra::VyraFeedbackScreenshot>();
                auto next = clipboard.front();
                clipboard.pop_front();
                return next;
            },
            [this] {
                ++panelsShown;
                return chosenFiles;
            },
            [this](const vyra::VyraFeedbackSubmission& submission) {
                sent.push_back(submission);
                return answer(submission);
            },
            [this](std::function<void()> job) { heldJobs.push_back(std::move(job)); },
        };
    }

    // Runs the held submissions and delivers their results to the main thread.
    void releaseSubmissions() {
        auto jobs = std::move(heldJobs);
        heldJobs.clear();
        for (auto& job : jobs) job();
        QCoreApplication::processEvents();
    }
};

inline vyra::VyraFeedbackScreenshot pictureOf(std::size_t bytes, std::string name = "shot.png") {
    return {host::Uuid::random(), std::move(name), "image/png", std::vector<std::uint8_t>(bytes, 0x42)};
}

}  // namespace testsupport
