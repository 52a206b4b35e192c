#pragma once
// One secret text per service and account in the user's keyring, through the Secret Service (libsecret). The
// keyring is the only storage: there is no file to fall back on. Each call blocks while the keyring answers.

#include <optional>
#include <stdexcept>
#include <string>

namespace vyra {

// A save the keyring refused; code() is the keyring's error code.
class VyraKeychainError : public std::runtime_error {
public:
    VyraKeychainError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

namespace VyraKeychainStore {

// Replaces the pair's secret in one step: a save that fails keeps the previous secret. The secret is kept whole,
// whatever bytes it holds (a NUL byte among them). Throws VyraKeychainError.
void save(const std::string& secret, const std::string& service, const std::string& account);

// The pair's secret; absent when there is none, it is not UTF-8 text, or the keyring cannot be read.
std::optional<std::string> load(const std::string& service, const std::string& account);

// Removes the pair's secret; a missing one, or a keyring that cannot be reached, is left as it is.
void remove(const std::string& service, const std::string& account);

}  // namespace VyraKeychainStore
}  // namespace vyra
