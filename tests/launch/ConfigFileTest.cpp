/*
 * Tests the app's configuration from text to usable settings. The parser tests work on strings,
 * mostly edited copies of one complete eight-line sample, and check either the values read or the
 * message that refuses the text. The file tests write such text into temporary directories and
 * check that errors carry the path, that the sources are searched in a fixed order, and that an
 * embedded service and installed pages fill what a file leaves out. Two tests change process-wide
 * environment variables, so they save the old values first and put them back at the end.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "launch/ConfigFile.h"
#include "launch/Installation.h"
#include "launch/LocalService.h"
#include "core/Config.h"
#include <QUrl>
#include "qt/QtHttp.h"
#include "launch/Paths.h"
#include "vantor/service/Service.h"

namespace vantor::launch {
namespace {

const std::string kGood = "APP_ID=318426950713-k3v9q2m7x4b8n1c6t5w0z2r7y4p9s3hd.apps.googleusercontent.com\n"
                          "APP_XJUNNF=Ze1JdG3bXe8QrH3hUg6AtE1j\n"
                          "AUTH_URL=https://accounts.example.com/o/oauth2/auth\n"
                          "TOKEN_URL=https://accounts.example.com/o/oauth2/token\n"
                          "LOGIN_SCOPE=https://www.googleapis.com/auth/plus.login\n"
                          "PEOPLE_URL=https://www.example.com/plus/v1/people/me/people/visible\n"
                          "MAKER_URL=https://maker.example.com/\n"
                          "TIPS_URL=https://maker.example.com/tips#top\n";

// Returns a copy with the first occurrence of `from` changed. If `from` is absent the test fails,
// so an edit that no longer matches the sample can't pass unnoticed as a test of the unedited
// text. It uses EXPECT because ASSERT can't be used in a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Writes `text` as the whole file, creating the parent directories and truncating what was there.
// The QFile closes when the function returns, so a load that follows reads the complete text. A
// failed ASSERT leaves only this function, not the test that called it.
void put(const QString& path, const std::string& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

TEST(ConfigFile, ReadsTheEightKeysWhateverTheLayoutOfTheFile)
{
    // The same settings in an untidy form: a byte order mark, both comment styles, a section
    // header, a blank line, and one key with spaces around it and quotes around its value. Line
    // endings are mixed as well, since the edited lines end in CRLF and the rest of the sample in
    // LF.
    const std::string decorated =
        "\xEF\xBB\xBF# Vantor+ configuration\r\n"
        "; written by hand\r\n"
        "[vantor]\r\n"
        "\r\n" +
        replaced(kGood, "APP_XJUNNF=Ze1JdG3bXe8QrH3hUg6AtE1j\n", "  APP_SECRET = \"Vq7TnR2xKp9LmW4sZb6HcY3d\"  \r\n");
    // Both forms must give identical values, so the quotes, the outer spaces and the carriage
    // return may not end up in APP_SECRET.
    for (const std::string& text : {kGood, decorated}) {
        const ConfigLoad load = parseConfig(text);
        ASSERT_TRUE(load.config.has_value()) << load.error;
        EXPECT_EQ(load.config->APP_ID, "318426950713-k3v9q2m7x4b8n1c6t5w0z2r7y4p9s3hd.apps.googleusercontent.com");
        EXPECT_EQ(load.config->APP_SECRET, "Vq7TnR2xKp9LmW4sZb6HcY3d");
        EXPECT_EQ(load.config->AUTH_URL, "https://accounts.example.com/o/oauth2/auth");
        EXPECT_EQ(load.config->TOKEN_URL, "https://accounts.example.com/o/oauth2/token");
        EXPECT_EQ(load.config->PEOPLE_URL, "https://www.example.com/plus/v1/people/me/people/visible");
        EXPECT_EQ(load.config->MAKER_URL, "https://maker.example.com/");
        EXPECT_EQ(load.config->LOGIN_SCOPE, "https://www.googleapis.com/auth/plus.login");
        EXPECT_EQ(load.config->TIPS_URL, "https://maker.example.com/tips#top");  // '#' inside a value is kept
    }
}

TEST(ConfigFile, TheStoreAddressIsOptional)
{
    // Without the key the address is an empty string and no error. It is held in the load result
    // beside the config, not inside it.
    EXPECT_EQ(parseConfig(kGood).storeUrl, "");
    const ConfigLoad load = parseConfig(kGood + "STORE_URL=https://store.example.com/apps/vantor\n");
    ASSERT_TRUE(load.config.has_value()) << load.error;
    EXPECT_EQ(load.storeUrl, "https://store.example.com/apps/vantor");
    EXPECT_EQ(parseConfig(kGood + "STORE_URL=http://store.example.com/\n").error, "STORE_URL must be an https address");
    EXPECT_EQ(parseConfig(kGood + "STORE_URL=https://a/\nSTORE_URL=https://b/\n")
                  .error.rfind("line 10: STORE_URL is given again", 0),
              0u);
}

TEST(ConfigFile, EveryFaultIsRefusedWithAMessageNamingTheKeyOrLine)
{
    // `what` labels a failure in the test output, and `message` is a part that the error must
    // contain, so the rest of the wording may change.
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    };
    // Removing a line together with its newline makes a key missing, while "# APP_ID=" does it by
    // turning the line into a comment. A single provider key is enough to require the other five:
    // APP_ID with only a page beside it reports five missing keys. The control character's literal
    // is split in two because a hex escape takes in every hex digit after it, and "\x01184" would
    // be read as one number.
    const Case cases[] = {
        {"a missing key", replaced(kGood, "TOKEN_URL=https://accounts.example.com/o/oauth2/token\n", ""),
         "missing key TOKEN_URL"},
        {"two missing keys",
         replaced(replaced(kGood, "PEOPLE_URL=https://www.example.com/plus/v1/people/me/people/visible\n", ""),
                  "APP_ID=", "# APP_ID="),
         "missing keys APP_ID, PEOPLE_URL (a provider is named by all six of its keys"},
        {"one key of a provider beside the pages", "APP_ID=x\nMAKER_URL=https://maker.example.com/\n",
         "missing keys APP_SECRET, AUTH_URL, TOKEN_URL, LOGIN_SCOPE, PEOPLE_URL"},
        {"a page alone that is not a web address", "TIPS_URL=javascript:alert(1)\n", "TIPS_URL must be an http"},
        {"a misspelt key", replaced(kGood, "TIPS_URL=", "TIPS_ULR="), "line 8: unknown key TIPS_ULR"},
        {"a key given twice", kGood + "APP_ID=other\n", "line 9: APP_ID is given again (first on line 1)"},
        {"a line without =", replaced(kGood, "MAKER_URL=", "MAKER_URL "), "line 7: expected KEY=value"},
        {"an empty value", replaced(kGood, "APP_XJUNNF=Ze1JdG3bXe8QrH3hUg6AtE1j", "APP_SECRET="),
         "line 2: APP_SECRET has no value"},
        {"a space inside a value", replaced(kGood, "APP_SECRET=Vq7T", "APP_SECRET=Vq 7T"),
         "line 2: APP_SECRET contains a space"},
        {"a control character", replaced(kGood, "APP_ID=3184", std::string("APP_ID=3\x01") + "184"),
         "line 1: APP_ID contains a control character"},
        {"a secret endpoint over plain http",
         replaced(kGood, "TOKEN_URL=https://accounts.example.com", "TOKEN_URL=http://accounts.example.com"),
         "TOKEN_URL"},
        {"a web page that is not a web address",
         replaced(kGood, "MAKER_URL=https://maker.example.com/", "MAKER_URL=ftp://m/"), "MAKER_URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ConfigLoad load = parseConfig(c.text);
        // A refused text yields no config at all, not one filled in as far as the fault.
        EXPECT_FALSE(load.config.has_value());
        EXPECT_NE(load.error.find(c.message), std::string::npos) << load.error;
    }
    // Plain http is fine on loopback.
    const std::string local =
        replaced(replaced(replaced(kGood, "AUTH_URL=https://accounts.example.com", "AUTH_URL=http://127.0.0.1:8080"),
                          "TOKEN_URL=https://accounts.example.com", "TOKEN_URL=http://localhost:8080"),
                 "PEOPLE_URL=https://www.example.com", "PEOPLE_URL=http://[::1]:8080");
    // Covers three spellings of a loopback host, each on a different endpoint: the IPv4 address,
    // the name localhost and the bracketed IPv6 address.
    EXPECT_TRUE(parseConfig(local).config.has_value()) << parseConfig(local).error;
}

// The pages may be given alone: the embedded service is then the provider. With a provider they
// may be left out: the installed pages stand in (loadConfiguration).
TEST(ConfigFile, ThePagesAreOptionalAndMayComeWithoutAProvider)
{
    const ConfigLoad pagesOnly =
        parseConfig("MAKER_URL=https://maker.example.com/\nSTORE_URL=https://store.example.com/v\n");
    // A config is present here although no provider was named, so a caller has to look at
    // `provider`, not at whether `config` has a value, to know if the endpoints are set.
    ASSERT_TRUE(pagesOnly.config.has_value()) << pagesOnly.error;
    EXPECT_FALSE(pagesOnly.provider);
    EXPECT_EQ(pagesOnly.config->MAKER_URL, "https://maker.example.com/");
    EXPECT_EQ(pagesOnly.config->TIPS_URL, "");
    EXPECT_EQ(pagesOnly.storeUrl, "https://store.example.com/v");
    // Text with no keys is valid and means defaults for everything.
    const ConfigLoad nothing = parseConfig("# all defaults\n");
    ASSERT_TRUE(nothing.config.has_value()) << nothing.error;
    EXPECT_FALSE(nothing.provider);

    const ConfigLoad providerOnly = parseConfig(replaced(replaced(kGood, "MAKER_URL=https://maker.example.com/\n", ""),
                                                         "TIPS_URL=https://maker.example.com/tips#top\n", ""));
    ASSERT_TRUE(providerOnly.config.has_value()) << providerOnly.error;
    EXPECT_TRUE(providerOnly.provider);
    // Parsing leaves the page empty. The installed page is filled in later, when the whole
    // configuration is loaded.
    EXPECT_EQ(providerOnly.config->MAKER_URL, "");
    // validateConfig gives a result that tests true when it finds a problem, so false means the
    // config is accepted.
    EXPECT_FALSE(core::validateConfig(*providerOnly.config)) << "the pages are optional";
    EXPECT_TRUE(parseConfig(kGood).provider);
}

// A file of pages alone runs with the embedded service and keeps its pages; a page it does not
// give is the installed one, from disk; the embedded service's own pages (on its loopback
// address, gone with the app) are never used.
TEST(ConfigFile, AFileOfPagesAloneRunsWithTheEmbeddedServiceAndTheInstalledPages)
{
    QTemporaryDir home;
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // The data directory is an empty temporary one, so pages in the user's own data directory
    // can't take the place of the build tree's pages expected here.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const QString installed = QStringLiteral(VANTOR_BUILD_TREE "/share/vantor/pages/");
    const std::string tipsPage = QUrl::fromLocalFile(installed + "tips.html").toString().toStdString();
    const std::string makerPage = QUrl::fromLocalFile(installed + "maker.html").toString().toStdString();
    EXPECT_EQ(installedPage(kTipsPage), tipsPage);
    // A page that isn't installed gives an empty address, not a file address that leads nowhere.
    EXPECT_EQ(installedPage("absent.html"), "");

    const QString path = home.path() + "/pages.conf";
    put(path, "MAKER_URL=https://maker.example.com/vantor\n");
    Configuration pages = loadConfiguration(path);
    ASSERT_TRUE(pages.config.has_value()) << pages.error;
    ASSERT_TRUE(pages.local) << "the embedded service is the provider";
    // The endpoints must start with the address of the service just started, which shows that they
    // come from it and not from the file.
    EXPECT_EQ(pages.config->TOKEN_URL.rfind(pages.local->baseUrl(), 0), 0u);
    EXPECT_EQ(pages.config->MAKER_URL, "https://maker.example.com/vantor");
    EXPECT_EQ(pages.config->TIPS_URL, tipsPage);
    EXPECT_EQ(pages.config->signInEntry, std::string(core::kDefaultSignInEntry)) << "the embedded service's sign-in";
    EXPECT_FALSE(core::validateConfig(*pages.config));
    pages.local->stop();

    // The same path is loaded twice, first absent and then as an empty file. Only the second falls
    // back to the embedded service, so a mistyped path is reported instead of being taken for
    // defaults.
    Configuration embedded = loadConfiguration(home.path() + "/empty.conf");
    EXPECT_FALSE(embedded.config) << "a named file that does not exist is an error";
    put(home.path() + "/empty.conf", "");
    embedded = loadConfiguration(home.path() + "/empty.conf");
    ASSERT_TRUE(embedded.config.has_value()) << embedded.error;
    ASSERT_TRUE(embedded.local);
    EXPECT_EQ(embedded.config->MAKER_URL, makerPage);
    EXPECT_EQ(embedded.config->TIPS_URL, tipsPage);
    EXPECT_EQ(embedded.storeUrl, "");
    embedded.local->stop();

    // A provider's file without pages opens the installed ones.
    put(path, replaced(kGood, "TIPS_URL=https://maker.example.com/tips#top\n", ""));
    // Only TIPS_URL was removed, so the file's own MAKER_URL has to survive: the installed pages
    // stand in one by one, not as a pair. No service is started when the file names a provider.
    const Configuration provider = loadConfiguration(path);
    ASSERT_TRUE(provider.config.has_value()) << provider.error;
    EXPECT_FALSE(provider.local);
    EXPECT_EQ(provider.config->MAKER_URL, "https://maker.example.com/");
    EXPECT_EQ(provider.config->TIPS_URL, tipsPage);
    // qgetenv returns a null array for a variable that was not set, and that case must be unset
    // again, because setting it to an empty string would be a different state.
    savedData.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", savedData);
}

TEST(ConfigFile, FileErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.path() + "/absent.conf";
    EXPECT_EQ(loadConfigFile(missing).error, missing.toStdString() + ": no such configuration file");
    // A directory exists but can't be opened as a file, so it gets a different message from a
    // missing path.
    EXPECT_NE(loadConfigFile(dir.path()).error.find("cannot read"), std::string::npos);
    const QString broken = dir.path() + "/broken.conf";
    // The parser's message, with its line number, must follow the path and a colon.
    put(broken, replaced(kGood, "APP_ID=", "APPID="));
    EXPECT_EQ(loadConfigFile(broken).error.rfind(broken.toStdString() + ": line 1: unknown key APPID", 0), 0u)
        << loadConfigFile(broken).error;
    const QString good = dir.path() + "/good.conf";
    put(good, kGood);
    EXPECT_TRUE(loadConfigFile(good).config.has_value());
}

TEST(ConfigFile, TheSourceIsTheOptionThenTheVariableThenTheUsersFile)
{
    QTemporaryDir home;
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    const QByteArray savedVariable = qgetenv(kConfigVariable);
    // Both places that could supply a configuration are emptied first. Otherwise the settings of
    // whoever runs the tests would decide the first result, which has to be the embedded service.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qunsetenv(kConfigVariable);

    EXPECT_EQ(locateConfig(std::nullopt).kind, ConfigSource::Kind::Embedded);
    // From here the sources are added from weakest to strongest and none is taken away, so each
    // check shows that the new one wins over those already there.
    put(defaultConfigFilePath(), kGood);
    EXPECT_EQ(locateConfig(std::nullopt).kind, ConfigSource::Kind::UserFile);
    EXPECT_EQ(locateConfig(std::nullopt).path, home.path() + "/vantor/vantor.conf");
    qputenv(kConfigVariable, "/somewhere/env.conf");
    EXPECT_EQ(locateConfig(std::nullopt).kind, ConfigSource::Kind::Environment);
    // Nothing was written at this path or at the option's path below, yet both are returned:
    // locating only picks the source, and a missing file is reported when it is loaded.
    EXPECT_EQ(locateConfig(std::nullopt).path, "/somewhere/env.conf");
    const ConfigSource given = locateConfig(QStringLiteral("/given/by/option.conf"));
    EXPECT_EQ(given.kind, ConfigSource::Kind::CommandLine);
    EXPECT_EQ(given.path, "/given/by/option.conf");

    savedConfigHome.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedConfigHome);
    savedVariable.isNull() ? qunsetenv(kConfigVariable) : qputenv(kConfigVariable, savedVariable);
}

TEST(ConfigFile, TheLocalServicesConfigurationReadsBackInBothForms)
{
    service::Service local;
    local.start();
    // The service hands out its settings directly as pairs and also writes them to a file. The
    // pairs are checked against the service itself, and the file is then compared with the pairs.
    const ConfigLoad direct = configFromPairs(local.appConfig());
    ASSERT_TRUE(direct.config.has_value()) << direct.error;
    EXPECT_EQ(direct.config->APP_ID, service::kDefaultClientId);
    EXPECT_EQ(direct.config->TOKEN_URL.rfind(local.baseUrl(), 0), 0u);

    QTemporaryDir dir;
    const QString path = dir.path() + "/service.conf";
    local.writeAppConfig(path.toStdString());
    const ConfigLoad fromFile = loadConfigFile(path);
    ASSERT_TRUE(fromFile.config.has_value()) << fromFile.error;
    EXPECT_EQ(fromFile.config->PEOPLE_URL, direct.config->PEOPLE_URL);
    EXPECT_EQ(fromFile.config->TIPS_URL, direct.config->TIPS_URL);

    // The pages it names are served. (This also makes sure the service is
    // listening before stop(), which otherwise can miss a listener that has
    // not started yet and wait forever.)
    qt::QtHttp http;
    std::optional<platform::HttpResponse> tips;
    platform::HttpRequest request;
    request.url = fromFile.config->TIPS_URL;
    // The reply comes through a callback, and the optional stays empty until then, which is how
    // the wait below knows that it has arrived.
    http.send(request, [&](platform::HttpResponse response) { tips = std::move(response); });
    ASSERT_TRUE(qt::test::runUntil([&] { return tips.has_value(); }));
    EXPECT_EQ(tips->status, 200) << tips->error;
    local.stop();
}

}  // namespace
}  // namespace vantor::launch
