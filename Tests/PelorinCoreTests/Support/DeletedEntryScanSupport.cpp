/*
 * Turns text into digests, byte views and repeating patterns, and moves whole disk images between
 * disk and memory for scanner tests. The image helpers throw when a read or write fails, while
 * runTool reports through gtest assertions, so a caller sees two kinds of failure. Nothing is
 * shared between calls.
 */
#include "PelorinCoreTests/Support/DeletedEntryScanSupport.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "VyraKit/System/VyraBinaryLocator.hpp"
#include "VyraKit/System/VyraProcessRunner.hpp"
#include "VyraKit/Utilities/VyraSha256Stream.hpp"

namespace scansupport {

std::string digestOf(std::string_view bytes) {
    vyra::VyraSha256Stream digest;
    digest.update(bytes.data(), bytes.size());
    return digest.hexDigest();
}

// The span borrows the text's storage, so the text must outlive it.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string patternText(std::size_t length, char seed) {
    std::string text(length, '\0');
    // The pattern repeats every 23 bytes: seed 'A' runs from 'A' to 'W' and starts over at index
    // 23. A seed above 'h' would leave the printable range.
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>(seed + i % 23);
    return text;
}

std::vector<std::uint8_t> readImage(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A read that ends before the size taken above sets the fail bit, so a short image throws as
    // well.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

void writeImage(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> paths(const std::vector<pelorin::RecoverableFileItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.relativeOriginalPath.value_or("<none>"));
    return result;
}

void runTool(const std::string& name, const std::vector<std::string>& arguments) {
    const auto tool = vyra::VyraBinaryLocator::locate(name, std::nullopt, {"/usr/sbin", "/sbin"});
    // ASSERT returns from this function alone, so an empty result is not dereferenced below.
    ASSERT_TRUE(tool) << name << " is missing: run scripts/setup.sh";
    const auto result = vyra::VyraProcessRunner::run(*tool, arguments);
    ASSERT_EQ(result.exitCode, 0) << name << ": " << result.stderrString();
}

}  // namespace scansupport
