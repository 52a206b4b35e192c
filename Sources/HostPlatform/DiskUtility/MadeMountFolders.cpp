#include "HostPlatform/DiskUtility/MadeMountFolders.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>

#include "HostPlatform/FileLock.hpp"
#include "HostPlatform/FileStorage.hpp"
#include "HostPlatform/JsonCodec.hpp"

namespace host {
namespace {

using Folders = std::vector<std::string>;

// Runs `change` on the record under its lock and writes back what it returns.
void changeRecord(const std::filesystem::path& record, const std::function<Folders(Folders)>& change) {
    try {
        const FileLock lock(record.string() + ".lock");
        Folders folders;
        try {
            if (const auto text = readOwnFileIfExists(record)) folders = decodeJson<Folders>(*text);
        } catch (const JsonDecodeError&) {
            moveAside(record);
        }
        writeFileAtomically(record, encodeJson(change(std::move(folders))));
    } catch (const std::exception&) {
        // Without a record the folder stays behind, as it always did.
    }
}

}  // namespace

MadeMountFolders::MadeMountFolders(std::filesystem::path record) : record_(std::move(record)) {}

std::filesystem::path MadeMountFolders::defaultRecord() { return "/run/drevon/made-mount-folders.json"; }

void MadeMountFolders::add(const std::string& folder) const {
    changeRecord(record_, [&](Folders folders) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        return folders;
    });
}

void MadeMountFolders::removeIfMade(const std::string& folder) const {
    changeRecord(record_, [&](Folders folders) {
        const auto made = std::find(folders.begin(), folders.end(), folder);
        if (made != folders.end() && (::rmdir(folder.c_str()) == 0 || errno == ENOENT)) folders.erase(made);
        return folders;
    });
}

}  // namespace host
