/*
 * Reads a pack file as text and decodes it in either of two JSON forms. Reading fails with an
 * exception, while text of the wrong form gives an absent result, so a caller can try one form
 * after the other.
 */
#include "VyraKit/Localization/LanguagePackFile.hpp"

#include <cerrno>
#include <span>
#include <system_error>

#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"
#include "VyraKit/Localization/TextNormalization.hpp"
#include "VyraKit/System/LzfseDecoder.hpp"

namespace vyra {

std::string readLanguagePackFile(const std::filesystem::path& file) {
    auto content = host::readFileIfExists(file);
    if (!content) throw std::system_error(ENOENT, std::generic_category(), "cannot read " + file.string());
    // Only the last extension counts: "de.json.lzfse" is decompressed, "de.json" is returned as
    // read.
    if (!equalsIgnoringAsciiCase(file.extension().string(), ".lzfse")) return std::move(*content);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content->data()), content->size());
    const auto decoded = lzfseDecode(bytes);
    return std::string(decoded.begin(), decoded.end());
}

std::optional<VyraLocalizationPack> decodeFullPack(const std::string& text) {
    try {
        // Only a JSON decode error becomes an absent result; other exceptions reach the caller.
        return host::decodeJson<VyraLocalizationPack>(text);
    } catch (const host::JsonDecodeError&) {
        return std::nullopt;
    }
}

std::optional<std::map<std::string, std::string>> decodeFlatPack(const std::string& text) {
    try {
        return host::decodeJson<std::map<std::string, std::string>>(text);
    } catch (const host::JsonDecodeError&) {
        return std::nullopt;
    }
}

}  // namespace vyra
