#include "VyraKit/Cloud/VyraKeychainStore.hpp"

#include <libsecret/secret.h>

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
using ValueHolder = std::unique_ptr<SecretValue, decltype(&secret_value_unref)>;

}  // namespace

void save(const std::string& secret, const std::string& service, const std::string& account) {
    // The secret goes with its length, so one holding a NUL byte is kept whole rather than cut at it.
    const ValueHolder value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"),
                            &secret_value_unref);
    GError* error = nullptr;
    // Storing under attributes that an item already has replaces that item's secret in place, so there is no
    // moment without one and a refused save leaves the old secret alone.
    const bool stored = secret_password_store_binary_sync(genericPasswordSchema(), SECRET_COLLECTION_DEFAULT,
                                                          service.c_str(), value.get(), nullptr, &error, "service",
                                                          service.c_str(), "account", account.c_str(), nullptr);
    const ErrorHolder holder(error, &g_error_free);
    if (stored) return;
    throw VyraKeychainError(error ? error->code : -1, error ? error->message : "The keyring did not store the secret");
}

std::optional<std::string> load(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    SecretValue* found = secret_password_lookup_binary_sync(genericPasswordSchema(), nullptr, &error, "service",
                                                            service.c_str(), "account", account.c_str(), nullptr);
    const ErrorHolder holder(error, &g_error_free);
    if (!found) return std::nullopt;
    const ValueHolder value(found, &secret_value_unref);
    gsize length = 0;
    const gchar* data = secret_value_get(found, &length);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(data), length);
    if (!isValidUtf8(bytes)) return std::nullopt;
    return std::string(data, length);
}

void remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    secret_password_clear_sync(genericPasswordSchema(), nullptr, &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    if (error) g_error_free(error);
}

}  // namespace vyra::VyraKeychainStore
