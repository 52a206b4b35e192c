/*
 * Tests the keychain store against a real keyring daemon on a private session bus, and the
 * in-memory store on its own. The fixture starts bus and daemon once for the suite and points
 * DBUS_SESSION_BUS_ADDRESS at them, so saves, loads and removals go to a throwaway keyring. Items
 * outlive the test that saved them, so each test uses service names of its own. One test changes
 * the daemon's default collection and has to put it back for the others.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Support/ChildProcess.hpp"
#include "Support/ScopedEnv.hpp"
#include "Support/StartedProgram.hpp"
#include "Support/TempDir.hpp"
#include "VyraKit/Cloud/VyraKeychainStore.hpp"
#include "VyraKit/Cloud/VyraSecretStore.hpp"

namespace {

namespace keychain = vyra::VyraKeychainStore;
using testsupport::ScopedEnv;
using testsupport::StartedProgram;
using testsupport::TempDir;

// A Secret Service of the test's own: a private session bus with a keyring daemon whose login keyring lives in a
// temporary folder and is unlocked with a test password. The script reports the bus address, then waits for a
// line on its input before it stops the daemon it started, and the bus goes with the session.
constexpr const char* keyringSession = R"(
export XDG_DATA_HOME="$1" XDG_RUNTIME_DIR="$1"
printf '%s' "$2" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
daemon=$!
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; do
  tries=$((tries + 1))
  [ "$tries" -lt 200 ] || { kill "$daemon"; exit 1; }
  sleep 0.05
done
echo "$DBUS_SESSION_BUS_ADDRESS"
read -r _
kill "$daemon"
wait "$daemon"
)";

class VyraKeychainStoreTest : public testing::Test {
protected:
    // The order matters: the folder must exist before the daemon puts its data there, and the bus
    // address is known only once the script has printed it.
    static void SetUpTestSuite() {
        folder_ = new TempDir("keyring");
        // After the script, "sh" becomes its $0, the folder its $1 and the password its $2.
        session_ = new StartedProgram("/usr/bin/dbus-run-session",
                                      {"--", "sh", "-c", keyringSession, "sh", folder_->path().string(), "test-pw"});
        // The script gives up after 200 tries with 0.05 seconds of sleep between them, about ten
        // seconds, so thirty leave room for slow calls.
        const auto address = session_->readLine(std::chrono::seconds(30));
        ASSERT_TRUE(address && !address->empty()) << "no Secret Service came up";
        bus_ = new ScopedEnv("DBUS_SESSION_BUS_ADDRESS", *address);
    }
    static void TearDownTestSuite() {
        delete bus_;
        // The newline ends the script's read, after which it stops the daemon.
        session_->send("\n");
        // The script's exit status is that of its last command, the wait for the daemon, so 0
        // means that the daemon ended with 0 too. Waiting here also keeps the folder in place
        // until the daemon is done with it.
        EXPECT_EQ(session_->wait(), 0);
        delete session_;
        delete folder_;
    }

    static TempDir* folder_;
    static StartedProgram* session_;
    static ScopedEnv* bus_;
};

// Null until the suite is set up, so deleting one that was never created does nothing.
TempDir* VyraKeychainStoreTest::folder_ = nullptr;
StartedProgram* VyraKeychainStoreTest::session_ = nullptr;
ScopedEnv* VyraKeychainStoreTest::bus_ = nullptr;

// The second secret has letters outside ASCII, which must survive the round trip unchanged.
TEST_F(VyraKeychainStoreTest, SavedSecretIsReadBackAndASecondSaveReplacesIt) {
    keychain::save("sk-first", "com.brantovel.ai.openAI", "default");
    EXPECT_EQ(keychain::load("com.brantovel.ai.openAI", "default"), "sk-first");
    keychain::save("sk-second ünïcode", "com.brantovel.ai.openAI", "default");
    EXPECT_EQ(keychain::load("com.brantovel.ai.openAI", "default"), "sk-second ünïcode");
    keychain::remove("com.brantovel.ai.openAI", "default");
    EXPECT_FALSE(keychain::load("com.brantovel.ai.openAI", "default"));
}

// Alice appears under two services and one service has two accounts, so neither part is enough as
// a key. Removing one item must leave its neighbour.
TEST_F(VyraKeychainStoreTest, ItemsAreKeptPerServiceAndAccount) {
    keychain::save("one", "com.brantovel.ai.credits", "alice");
    keychain::save("two", "com.brantovel.ai.credits", "bob");
    keychain::save("three", "com.brantovel.ai.other", "alice");
    EXPECT_EQ(keychain::load("com.brantovel.ai.credits", "alice"), "one");
    EXPECT_EQ(keychain::load("com.brantovel.ai.credits", "bob"), "two");
    EXPECT_EQ(keychain::load("com.brantovel.ai.other", "alice"), "three");
    keychain::remove("com.brantovel.ai.credits", "alice");
    EXPECT_FALSE(keychain::load("com.brantovel.ai.credits", "alice"));
    EXPECT_EQ(keychain::load("com.brantovel.ai.credits", "bob"), "two");
}

// Points the keyring's default collection elsewhere ("/": nowhere) through the Secret Service's own call.
int setDefaultCollection(const std::string& objectPath) {
    // Asking for the reply makes dbus-send wait for it, so an error from the service shows in the
    // exit code.
    testsupport::ChildProcess call("/usr/bin/dbus-send",
                                   {"--session", "--print-reply", "--dest=org.freedesktop.secrets",
                                    "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.SetAlias",
                                    "string:default", "objpath:" + objectPath},
                                   {});
    return call.wait().exitCode;
}

TEST_F(VyraKeychainStoreTest, ASaveTheKeyringRefusesKeepsThePreviousSecret) {
    keychain::save("sk-old", "com.brantovel.ai.refused", "default");
    // With no default collection the keyring has nowhere to put the new secret.
    ASSERT_EQ(setDefaultCollection("/"), 0);
    // A store that removed the old item before writing the new one would lose both here.
    EXPECT_THROW(keychain::save("sk-new", "com.brantovel.ai.refused", "default"), vyra::VyraKeychainError);
    // The old secret can only be judged with the collection back in place, and later tests use the
    // same daemon.
    ASSERT_EQ(setDefaultCollection("/org/freedesktop/secrets/collection/login"), 0);
    EXPECT_EQ(keychain::load("com.brantovel.ai.refused", "default"), "sk-old");
}

TEST_F(VyraKeychainStoreTest, SecretsAreKeptWholeAndOnlyTextIsReadBack) {
    struct Case {
        std::string saved;
        std::optional<std::string> loaded;
    };
    // The explicit lengths keep the zero bytes, at which a plain literal would end. An empty
    // secret reads back as an empty string, not as missing. The bytes 0xff and 0xfe never occur in
    // UTF-8, so the last secret is stored but reads as nothing.
    const Case cases[] = {
        {std::string("abc\0def", 7), std::string("abc\0def", 7)},
        {std::string("\0", 1), std::string("\0", 1)},
        {"", ""},
        {"sk-\xff\xfe", std::nullopt},
    };
    for (const auto& c : cases) {
        keychain::save(c.saved, "com.brantovel.ai.bytes", "default");
        // Prints the size because the secret itself may hold zero bytes or invalid text.
        EXPECT_EQ(keychain::load("com.brantovel.ai.bytes", "default"), c.loaded) << c.saved.size() << " bytes";
    }
}

TEST_F(VyraKeychainStoreTest, MissingItemsReadAsNothingAndRemovingThemIsSilent) {
    EXPECT_FALSE(keychain::load("com.brantovel.never", "saved"));
    // Removal can be repeated or done without looking first, since a missing item is no error.
    EXPECT_NO_THROW(keychain::remove("com.brantovel.never", "saved"));
}

// Uses no fixture and so needs no bus. Saving "b" replaces "a" for the same pair, while the other
// account keeps "c" even after the removal.
TEST(VyraSecretStore, InMemoryStoreKeepsOneSecretPerPair) {
    vyra::VyraInMemorySecretStore store;
    store.save("a", "service", "one");
    store.save("b", "service", "one");
    store.save("c", "service", "two");
    EXPECT_EQ(store.load("service", "one"), "b");
    store.remove("service", "one");
    EXPECT_FALSE(store.load("service", "one"));
    EXPECT_EQ(store.load("service", "two"), "c");
}

}  // namespace
