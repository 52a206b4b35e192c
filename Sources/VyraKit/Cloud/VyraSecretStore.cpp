/*
 * Backs one secret-store interface in two ways. The keyring version forwards each call unchanged,
 * so blocking and a refused save's exception reach the caller. The in-memory version keeps a map
 * keyed by the service and account pair, with one mutex held through each operation.
 */
#include "VyraKit/Cloud/VyraSecretStore.hpp"

#include "VyraKit/Cloud/VyraKeychainStore.hpp"

namespace vyra {

void VyraKeychainSecretStore::save(const std::string& secret, const std::string& service, const std::string& account) {
    VyraKeychainStore::save(secret, service, account);
}

std::optional<std::string> VyraKeychainSecretStore::load(const std::string& service, const std::string& account) {
    return VyraKeychainStore::load(service, account);
}

void VyraKeychainSecretStore::remove(const std::string& service, const std::string& account) {
    VyraKeychainStore::remove(service, account);
}

void VyraInMemorySecretStore::save(const std::string& secret, const std::string& service, const std::string& account) {
    const std::lock_guard lock(mutex_);
    secrets_[{service, account}] = secret;
}

std::optional<std::string> VyraInMemorySecretStore::load(const std::string& service, const std::string& account) {
    const std::lock_guard lock(mutex_);
    const auto found = secrets_.find({service, account});
    if (found == secrets_.end()) return std::nullopt;
    // The copy is made before the lock is released, so a later save or remove cannot alter what
    // the caller holds.
    return found->second;
}

void VyraInMemorySecretStore::remove(const std::string& service, const std::string& account) {
    const std::lock_guard lock(mutex_);
    secrets_.erase({service, account});
}

}  // namespace vyra
