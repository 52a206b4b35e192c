// A simulated machine's diskarbitration.json:
//
//   {"descriptions": {"disk0": {"DAMediaWhole": true, "DAMediaBSDName": "disk0", …}, "disk0s1": {…}},
//    "events": [{"afterSeconds": 90, "disappeared": "disk6"},
//               {"afterSeconds": 120, "appeared": "disk6", "descriptions": {"disk6": {…}, "disk6s1": {…}}}]}
//
// Events play in order, each at its time after the session was scheduled; an arrival adds the
// descriptions it brings for the rest of that run, a removal takes away the disk's and its
// partitions'.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "HostPlatform/Arbitration/DiskArbitration.hpp"
#include "HostPlatform/Arbitration/DiskEventDelivery.hpp"
#include "HostPlatform/Disks/DiskAliasName.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {

namespace {

using Descriptions = std::map<std::string, DiskDescription>;

// `after` counts from the start of the run, not from the previous event. `descriptions` matters
// only for an arrival; apply ignores it for a removal.
struct ScriptedEvent {
    std::chrono::duration<double> after{};
    DiskEvent event;
    Descriptions descriptions;
};

struct Recording {
    Descriptions descriptions;
    std::vector<ScriptedEvent> events;
};

// Any JSON value that PropValue can hold is decoded first, and then all but a dictionary are
// refused.
DiskDescription descriptionFromJson(const Json& in) {
    PropValue value;
    fromJson(in, value);
    if (value.dictionary() == nullptr) throw JsonDecodeError("a description is an object");
    return *value.dictionary();
}

Descriptions descriptionsFromJson(const Json& in) {
    if (!in.is_object()) throw JsonDecodeError("descriptions: expected an object");
    Descriptions descriptions;
    for (const auto& [name, description] : in.items()) descriptions.emplace(name, descriptionFromJson(description));
    return descriptions;
}

ScriptedEvent eventFromJson(const Json& in) {
    ScriptedEvent scripted;
    double seconds = 0;
    std::optional<std::string> appeared, disappeared;
    JsonObjectReader{in}("afterSeconds", seconds)("appeared", appeared)("disappeared", disappeared);
    // Written as a negated comparison so that a NaN is refused too. The equality refuses an event
    // that names both an arrival and a removal as well as one that names neither.
    if (!(seconds >= 0) || appeared.has_value() == disappeared.has_value()) {
        throw JsonDecodeError("an event has a time of 0 or more and either \"appeared\" or \"disappeared\"");
    }
    scripted.after = std::chrono::duration<double>(seconds);
    scripted.event = {appeared.has_value(), appeared ? *appeared : *disappeared};
    if (const auto it = in.find("descriptions"); it != in.end() && !it->is_null()) {
        scripted.descriptions = descriptionsFromJson(*it);
    }
    return scripted;
}

Recording readRecording(const std::filesystem::path& machineRoot) {
    Recording recording;
    const auto text = readFileIfExists(machineRoot / "diskarbitration.json");
    if (!text) return recording;
    const Json document = parseJson(*text);
    if (!document.is_object()) throw JsonDecodeError("diskarbitration.json: expected an object");
    // Both keys are optional, but one malformed entry under either fails the whole recording.
    if (const auto it = document.find("descriptions"); it != document.end()) {
        recording.descriptions = descriptionsFromJson(*it);
    }
    if (const auto it = document.find("events"); it != document.end()) {
        if (!it->is_array()) throw JsonDecodeError("events: expected a list");
        for (const auto& event : *it) recording.events.push_back(eventFromJson(event));
    }
    return recording;
}

// Compares the parsed disk parts instead of text prefixes, so that removing disk6 takes disk6s1
// but leaves disk60s1. A name that does not parse belongs to no disk.
bool belongsTo(const std::string& name, const std::string& wholeDisk) {
    const auto alias = parseDiskAlias(name);
    const auto whole = parseDiskAlias(wholeDisk);
    return alias && whole && alias->disk == whole->disk;
}

// Descriptions as they stand during one run, shared by the session and its event source.
struct SessionState {
    // Guards `descriptions`, which the delivery thread changes while callers of copyDescription
    // read it.
    std::mutex mutex;
    Descriptions descriptions;
};

// Used by the delivery thread, which calls presentWholeDisks once and then nextEvent repeatedly.
// It holds copies of the recording and shares ownership of the state, because an unschedule from
// inside a callback detaches the thread, which may then outlive the session.
class ScriptedEventSource final : public DiskEventSource {
public:
    ScriptedEventSource(std::shared_ptr<SessionState> state, const Recording& recording)
        : state_(std::move(state)),
          recorded_(recording.descriptions),
          script_(recording.events),
          start_(std::chrono::steady_clock::now()) {}

    std::vector<std::string> presentWholeDisks() override {
        std::vector<std::string> names;
        std::lock_guard lock(state_->mutex);
        // Done here and not in the constructor, because a second schedule also builds a source,
        // which DiskEventDelivery then discards; that must not reset the descriptions of the run
        // in progress.
        state_->descriptions = recorded_;  // each run replays the machine from its recorded state
        for (const auto& [name, description] : state_->descriptions) {
            const auto it = description.find(DiskDescriptionKey::mediaWhole);
            if (it != description.end() && it->second == PropValue(true)) names.push_back(name);
        }
        // The map is ordered by text, which puts disk10 before disk2; comparing the parsed disks
        // puts disk2 first. Text order remains for names that do not parse.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const auto x = parseDiskAlias(a), y = parseDiskAlias(b);
            return x && y ? x->disk < y->disk : a < b;
        });
        return names;
    }

    std::optional<DiskEvent> nextEvent(std::stop_token stop) override {
        // A separate mutex from the state's, so that copyDescription is not held up while this
        // thread waits for the next event.
        std::unique_lock lock(waitMutex_);
        if (next_ >= script_.size()) {
            wake_.wait(lock, stop, [] { return false; });  // nothing more is scripted: wait for the stop
            return std::nullopt;
        }
        const auto& scripted = script_[next_++];
        // Due times are absolute, so a slow callback does not push later events back: events at 90
        // and 120 seconds stay 30 apart. Events are not sorted; one listed after a later time is
        // already due and plays at once.
        const auto due = start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(scripted.after);
        wake_.wait_until(lock, stop, due, [] { return false; });
        // The wait ends the same way for a stop as for the due time, so this check keeps a stopped
        // run from applying an event it will not report.
        if (stop.stop_requested()) return std::nullopt;
        // Applied before the event is returned, so a callback that asks for the description
        // already finds an arrived disk's entries, and no longer finds a removed disk's.
        apply(scripted);
        return scripted.event;
    }

private:
    void apply(const ScriptedEvent& scripted) {
        std::lock_guard lock(state_->mutex);
        auto& descriptions = state_->descriptions;
        if (scripted.event.appeared) {
            // Assignment replaces an entry that already exists, so a disk that returns takes its
            // newly scripted description.
            for (const auto& [name, description] : scripted.descriptions) descriptions[name] = description;
        } else {
            std::erase_if(descriptions, [&](const auto& entry) { return belongsTo(entry.first, scripted.event.bsdName); });
        }
    }

    std::shared_ptr<SessionState> state_;
    Descriptions recorded_;
    std::vector<ScriptedEvent> script_;
    std::chrono::steady_clock::time_point start_;
    std::size_t next_ = 0;
    std::mutex waitMutex_;
    std::condition_variable_any wake_;
};

class FixtureDiskArbitration final : public DiskArbitration {
public:
    explicit FixtureDiskArbitration(Recording recording)
        : recording_(std::move(recording)), state_(std::make_shared<SessionState>()) {
        // Lets copyDescription answer before any schedule. After an unschedule the descriptions
        // stay as that run left them until the next run starts.
        state_->descriptions = recording_.descriptions;
    }

    std::optional<DiskDescription> copyDescription(std::string_view bsdName) override {
        // The description is copied out under the lock, so the caller's copy is unaffected by
        // later events.
        std::lock_guard lock(state_->mutex);
        const auto it = state_->descriptions.find(std::string(bsdName));
        if (it == state_->descriptions.end()) return std::nullopt;
        return it->second;
    }

    void schedule(Callback appeared, Callback disappeared) override {
        // The source's clock starts when it is constructed here, slightly before the delivery
        // thread runs.
        delivery_.start(std::make_unique<ScriptedEventSource>(state_, recording_), std::move(appeared),
                        std::move(disappeared));
    }

    void unschedule() override { delivery_.stop(); }

private:
    Recording recording_;
    std::shared_ptr<SessionState> state_;
    DiskEventDelivery delivery_;  // last: its thread ends before the members above go
};

}  // namespace

std::unique_ptr<DiskArbitration> makeFixtureDiskArbitration(const std::filesystem::path& machineRoot) {
    return std::make_unique<FixtureDiskArbitration>(readRecording(machineRoot));
}

std::unique_ptr<DiskArbitration> createDiskArbitrationSession() {
    // Once a simulated machine is set, the real one is never consulted, even if the recording
    // cannot be read.
    if (const auto machine = simulatedMachineRoot()) {
        try {
            return makeFixtureDiskArbitration(*machine);
        } catch (const std::exception&) {
            return nullptr;  // a recording that cannot be read: no session, as when none can be made
        }
    }
    return makeLinuxDiskArbitration();
}

}  // namespace host
