#pragma once
// Where view models keep a secret: the keyring in the program, an in-memory store in view-model tests.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vyra {

class VyraSecretStore {
public:
    virtual ~VyraSecretStore() = default;
    // Throws VyraKeychainError when the secret could not be kept; the previous one then stays.
    virtual void save(const std::string& secret, const std::string& service, const std::string& account) = 0;
    virtual std::optional<std::string> load(const std::string& service, const std::string& account) = 0;
    virtual void remove(const std::string& service, const std::string& account) = 0;
};

// The user's keyring (VyraKeychainStore).
class VyraKeychainSecretStore final : public VyraSecretStore {
public:
    void save(const std::string& secret, const std::string& service, const std::string& account) override;
    std::optional<std::string> load(const std::string& service, const std::string& account) override;
    void remove(const std::string& service, const std::string& account) override;
};

// Secrets that live as long as the object; never written anywhere.
class VyraInMemorySecretStore final : public VyraSecretStore {
public:
    void save(const std::string& secret, const std::string& service, const std::string& account) override;
    std::optional<std::string> load(const std::string& service, const std::string& account) override;
    void remove(const std::string& service, const std::string& account) override;

private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> secrets_;
};

}  // namespace vyra
