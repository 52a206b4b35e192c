#include "HostPlatform/KernelLog/KernelRingBuffer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "HostPlatform/FileDescriptor.hpp"
#include "HostPlatform/HexDigit.hpp"
#include "HostPlatform/TextFields.hpp"

namespace host {

namespace {

// The kernel hands out one record per read, the longest of them within this.
constexpr std::size_t kLongestRecord = 8192;
constexpr int kKernelFacility = 0;

// The number before the next comma of `rest`, and the rest after it; none where no comma follows it.
template <class Number>
std::optional<Number> numberBeforeComma(std::string_view& rest) {
    if (rest.find(',') == std::string_view::npos) return std::nullopt;
    return wholeNumber<Number>(takeUntil(rest, ','));
}

std::string unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x') {
            const int high = hexDigitValue(text[at + 2]);
            const int low = hexDigitValue(text[at + 3]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                at += 3;
                continue;
            }
        }
        out.push_back(text[at]);
    }
    return out;
}

}  // namespace

std::optional<KernelLogEntry> parseKernelRecord(std::string_view record, std::chrono::system_clock::time_point origin) {
    const auto priority = numberBeforeComma<int>(record);
    const auto sequence = numberBeforeComma<std::uint64_t>(record);
    if (!priority || !sequence || *priority < 0) return std::nullopt;
    // The stamp ends at the comma before the flags; the header ends at the first semicolon.
    const auto header = record.find(';');
    if (header == std::string_view::npos) return std::nullopt;
    auto stamp = record.substr(0, header);
    const auto micros = numberBeforeComma<std::int64_t>(stamp);
    if (!micros || *micros < 0 || (*priority >> 3) != kKernelFacility) return std::nullopt;
    // The message ends at the first line break; the device's KEY=value lines follow it.
    auto message = record.substr(header + 1);
    return KernelLogEntry{origin + std::chrono::microseconds(*micros), *priority & 7,
                          unescaped(takeUntil(message, '\n'))};
}

std::optional<std::vector<KernelLogEntry>> readKernelRingBuffer(std::chrono::system_clock::time_point origin,
                                                                const std::filesystem::path& device) {
    const FileDescriptor buffer(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!buffer.isOpen()) return std::nullopt;
    std::vector<KernelLogEntry> entries;
    std::string record(kLongestRecord, '\0');
    for (;;) {
        const auto got = ::read(buffer.get(), record.data(), record.size());
        if (got > 0) {
            const std::string_view read(record.data(), static_cast<std::size_t>(got));
            if (auto entry = parseKernelRecord(read, origin)) entries.push_back(std::move(*entry));
            continue;
        }
        if (got == 0 || errno == EAGAIN) return entries;
        // Records overwritten before they were read: the next read goes on from the oldest still held.
        if (errno == EPIPE || errno == EINTR) continue;
        return std::nullopt;
    }
}

}  // namespace host
