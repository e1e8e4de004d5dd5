// Where the sign-in view may go.
#include <gtest/gtest.h>

#include "ui/webview/AddressPolicy.h"

namespace vantor::ui::webview {
namespace {

// Holds isAllowedAddress to a table of addresses, each row carrying the answer it must give. The
// instantiation at the end turns every row into its own test case, and the one parameterized body
// parses the address into a QUrl and compares the verdict. The row's name becomes the last part of
// the test's name, so it has to be unique and free of spaces and punctuation.
struct AddressCase {
    const char* name;
    const char* address;
    bool allowed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// AddressCase; without it a failing row is printed as raw bytes.
void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class AddressPolicy : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressPolicy, AllowsOnlyHttpsAndLoopbackHttp)
{
    EXPECT_EQ(isAllowedAddress(QUrl(QString::fromUtf8(GetParam().address))), GetParam().allowed) << GetParam().address;
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressPolicy,
    ::testing::Values(AddressCase{"Https", "https://accounts.example.com/o/oauth2/auth?x=1", true},
                      AddressCase{"HttpsWithPort", "https://127.0.0.1:8443/o/oauth2/auth", true},
                      AddressCase{"HttpLoopbackV4", "http://127.0.0.1:5000/o/oauth2/auth", true},
                      AddressCase{"HttpLoopbackV4Range", "http://127.1.2.3/", true},
                      AddressCase{"HttpLoopbackV6", "http://[::1]:5000/", true},
                      AddressCase{"HttpLocalhost", "http://localhost:5000/", true},
                      AddressCase{"HttpElsewhere", "http://accounts.example.com/o/oauth2/auth", false},
                      AddressCase{"HttpPrivateNetwork", "http://192.168.1.10/", false},
                      AddressCase{"HttpLookalikeHost", "http://127.0.0.1.example.com/", false},
                      AddressCase{"HttpLocalhostSubdomain", "http://localhost.example.com/", false},
                      AddressCase{"File", "file:///etc/passwd", false},
                      AddressCase{"Data", "data:text/html,<title>Success code=1</title>", false},
                      AddressCase{"JavaScript", "javascript:alert(1)", false},
                      AddressCase{"CustomScheme", "vantor://callback?code=1", false},
                      AddressCase{"Ftp", "ftp://127.0.0.1/", false}, AddressCase{"WebSocket", "ws://127.0.0.1/", false},
                      AddressCase{"AboutBlank", "about:blank", false}, AddressCase{"Empty", "", false},
                      AddressCase{"HttpsWithoutHost", "https:///path", false}),
    [](const ::testing::TestParamInfo<AddressCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vantor::ui::webview
