#include "VyraKit/Cloud/VyraKeychainStore.hpp"

#include <libsecret/secret.h>

#include <cstring>
#include <memory>
#include <span>

#include "VyraKit/System/Utf8Decoding.hpp"

namespace vyra::VyraKeychainStore {
namespace {

// Items are told apart by service and account alone, like the generic passwords of other keychains.
const SecretSchema* genericPasswordSchema() {
    static const SecretSchema schema = {
        "com.brantovel.VyraKit.GenericPassword",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

using ErrorHolder = std::unique_ptr<GError, decltype(&g_error_free)>;

}  // namespace

void save(const std::string& secret, const std::string& service, const std::string& account) {
    GError* error = nullptr;
    // Storing under attributes that an item already has replaces that item's secret in place, so there is no
    // moment without one and a refused save leaves the old secret alone.
    const bool stored = secret_password_store_sync(genericPasswordSchema(), SECRET_COLLECTION_DEFAULT,
                                                   service.c_str(), secret.c_str(), nullptr, &error, "service",
                                                   service.c_str(), "account", account.c_str(), nullptr);
    const ErrorHolder holder(error, &g_error_free);
    if (stored) return;
    throw VyraKeychainError(error ? error->code : -1, error ? error->message : "The keyring did not store the secret");
}

std::optional<std::string> load(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(genericPasswordSchema(), nullptr, &error, "service", service.c_str(),
                                               "account", account.c_str(), nullptr);
    const ErrorHolder holder(error, &g_error_free);
    if (!found) return std::nullopt;
    const std::unique_ptr<gchar, decltype(&secret_password_free)> secret(found, &secret_password_free);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(found), std::strlen(found));
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(found);
}

void remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    secret_password_clear_sync(genericPasswordSchema(), nullptr, &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    if (error) g_error_free(error);
}

}  // namespace vyra::VyraKeychainStore
