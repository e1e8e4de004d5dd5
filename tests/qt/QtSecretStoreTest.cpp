// The keychain tests talk to a real Secret Service. Each case runs inside
// keyring-session.sh: "Keychain.*" with an unlocked gnome-keyring on a private
// bus; "NoKeychain.*" with a keyring that cannot be unlocked, on a bus without
// a secret service, and with no bus at all. ctest starts each case in its session;
// a case started anywhere else (the program run whole) runs itself again in one.
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>

#include "TestSupport.h"
#include "qt/QtSecretStore.h"

namespace vantor::qt {
namespace {

using platform::SecretResult;
using platform::SecretStatus;
using test::runUntil;

// Each run uses its own service name, so runs never see each other's entries.
QString serviceName()
{
    return QStringLiteral("vantor-test-%1").arg(QCoreApplication::applicationPid());
}

template <typename Call>
SecretResult await(Call call)
{
    std::optional<SecretResult> result;
    call([&](SecretResult r) { result = std::move(r); });
    EXPECT_FALSE(result.has_value()) << "answered inside the call";
    EXPECT_TRUE(runUntil([&] { return result.has_value(); })) << "the keychain never answered";
    return result.value_or(SecretResult{SecretStatus::Failed, std::nullopt});
}

bool hasSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address != nullptr && *address != '\0';
}

// Whether this process runs inside keyring-session.sh `mode` (which says so in VANTOR_KEYRING_SESSION).
bool inSession(const char* mode)
{
    const char* current = std::getenv("VANTOR_KEYRING_SESSION");
    return current != nullptr && std::string(current) == mode;
}

// Runs the current case again, alone, inside keyring-session.sh `mode`; it fails here when it
// fails there.
void runInSession(const char* mode)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(VANTOR_KEYRING_SESSION),
                {QString::fromUtf8(mode), QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the case did not end in its session";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the case failed inside keyring-session.sh " << mode;
}

TEST(Keychain, WritesReadsOverwritesAndRemovesTheRefreshToken)
{
    if (!inSession("unlocked")) return runInSession("unlocked");
    ASSERT_TRUE(hasSessionBus()) << "no session bus: run this inside tests/qt/keyring-session.sh unlocked "
                                    "(ctest does) or another D-Bus session with an unlocked keyring";
    QtSecretStore store(serviceName());
    const std::string token = "1//0gLx-tOkEn_with/odd+chars=&\xC3\xA9";

    const SecretResult missing = await([&](auto done) { store.read("refresh", done); });
    EXPECT_EQ(missing.status, SecretStatus::Ok);
    EXPECT_FALSE(missing.value.has_value());

    EXPECT_EQ(await([&](auto done) { store.write("refresh", token, done); }).status, SecretStatus::Ok);
    const SecretResult stored = await([&](auto done) { store.read("refresh", done); });
    EXPECT_EQ(stored.status, SecretStatus::Ok);
    EXPECT_EQ(stored.value, token);

    // A second store (the next launch) sees the same entry; a rotated token replaces it.
    QtSecretStore nextLaunch(serviceName());
    EXPECT_EQ(await([&](auto done) { nextLaunch.read("refresh", done); }).value, token);
    EXPECT_EQ(await([&](auto done) { nextLaunch.write("refresh", "1//rotated", done); }).status, SecretStatus::Ok);
    EXPECT_EQ(await([&](auto done) { store.read("refresh", done); }).value, "1//rotated");

    EXPECT_EQ(await([&](auto done) { store.remove("refresh", done); }).status, SecretStatus::Ok);
    const SecretResult gone = await([&](auto done) { store.read("refresh", done); });
    EXPECT_EQ(gone.status, SecretStatus::Ok);
    EXPECT_FALSE(gone.value.has_value());
    // Signing out twice is no error.
    EXPECT_EQ(await([&](auto done) { store.remove("refresh", done); }).status, SecretStatus::Ok);
    EXPECT_FALSE(store.knownUnavailable());
}

// No keychain: the token is never stored, every call answers later, and once
// the store knows, it says Unavailable to everything.
void expectUnavailableAndNoFallback(bool searchesAnswer)
{
    QtSecretStore writer(serviceName());
    EXPECT_EQ(await([&](auto done) { writer.write("refresh", "1//never-stored", done); }).status,
              SecretStatus::Unavailable);
    EXPECT_TRUE(writer.knownUnavailable());
    EXPECT_EQ(await([&](auto done) { writer.read("refresh", done); }).status, SecretStatus::Unavailable);
    EXPECT_EQ(await([&](auto done) { writer.remove("refresh", done); }).status, SecretStatus::Unavailable);

    // The usual first launch: a read (finding nothing), the sign-in, then the write.
    QtSecretStore reader(serviceName());
    const SecretResult first = await([&](auto done) { reader.read("refresh", done); });
    EXPECT_FALSE(first.value.has_value());
    EXPECT_EQ(first.status, searchesAnswer ? SecretStatus::Ok : SecretStatus::Unavailable);
    EXPECT_EQ(await([&](auto done) { reader.write("refresh", "1//never-stored", done); }).status,
              SecretStatus::Unavailable);

    // No plain-file fallback anywhere in this (throwaway) home.
    for (const auto location :
         {QStandardPaths::GenericConfigLocation, QStandardPaths::GenericDataLocation, QStandardPaths::HomeLocation}) {
        QDirIterator it(QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.size() < 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
                EXPECT_FALSE(file.readAll().contains("never-stored")) << file.fileName().toStdString();
            }
        }
    }
}

TEST(NoKeychain, ALockedKeyringThatCannotPromptIsUnavailable)
{
    if (!inSession("locked")) return runInSession("locked");
    ASSERT_TRUE(hasSessionBus()) << "run inside tests/qt/keyring-session.sh locked";
    expectUnavailableAndNoFallback(true);
}

TEST(NoKeychain, ABusWithoutASecretServiceIsUnavailable)
{
    if (!inSession("bare")) return runInSession("bare");
    ASSERT_TRUE(hasSessionBus()) << "run inside tests/qt/keyring-session.sh bare";
    expectUnavailableAndNoFallback(false);
}

TEST(NoKeychain, NoSessionBusIsUnavailable)
{
    if (!inSession("none")) return runInSession("none");
    ASSERT_FALSE(hasSessionBus()) << "run inside tests/qt/keyring-session.sh none";
    expectUnavailableAndNoFallback(false);
}

}  // namespace
}  // namespace vantor::qt
