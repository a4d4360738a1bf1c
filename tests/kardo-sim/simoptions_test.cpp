// SPDX-License-Identifier: GPL-3.0-or-later
#include "simoptions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace kardosim;

// Feeds argument lists to parseOptions() and checks which of three results comes back: filled
// SimOptions, HelpRequested, or a string that tells what is wrong. A test asserts the alternative
// before it reads it, because std::get on the wrong one throws. Accepted command lines are
// compared field by field, while refused ones run as a parameterized suite that asks only for a
// non-empty message. The accounts file test parses one temporary file twice, with new content in
// between, and removes it before its assertions can end the test.
TEST(SimOptions, defaultsToTheDemoSetUpOnLoopback)
{
    const auto parsed = parseOptions({});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(parsed));
    const auto &options = std::get<SimOptions>(parsed);
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 18080);
    EXPECT_TRUE(options.accounts.empty());
    EXPECT_EQ(options.framing, Framing::Length);
    EXPECT_EQ(options.delay.count(), 0);
    EXPECT_FALSE(options.secure());
}

TEST(SimOptions, readsEveryOptionAndRepeatedAccounts)
{
    // The first password holds a colon itself, so the split has to be at the first colon:
    // "DL1ABC:pa:ss" gives the call "DL1ABC" and the password "pa:ss". Port 0 is accepted and
    // handed on as 0.
    const auto parsed = parseOptions({"--listen", "127.0.0.1:0", "--account", "DL1ABC:pa:ss", "--account", "K1XYZ:x",
                                      "--framing", "chunked", "--delay-ms", "250", "--tls-cert", "c.pem",
                                      "--tls-key", "k.pem"});
    // The streamed std::get runs only when the assertion fails, so it does not throw after a
    // successful parse.
    ASSERT_TRUE(std::holds_alternative<SimOptions>(parsed)) << std::get<std::string>(parsed);
    const auto &options = std::get<SimOptions>(parsed);
    EXPECT_EQ(options.host, "127.0.0.1");
    EXPECT_EQ(options.port, 0);
    ASSERT_EQ(options.accounts.size(), 2u);
    EXPECT_EQ(options.accounts[0].call, "DL1ABC");
    EXPECT_EQ(options.accounts[0].password, "pa:ss");
    EXPECT_EQ(options.accounts[1].call, "K1XYZ");
    EXPECT_EQ(options.framing, Framing::Chunked);
    EXPECT_EQ(options.delay.count(), 250);
    EXPECT_TRUE(options.secure());
    EXPECT_EQ(options.tlsCertificate, "c.pem");
    EXPECT_EQ(options.tlsKey, "k.pem");
}

TEST(SimOptions, helpIsAskedWithEitherSpelling)
{
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseOptions({"--help"})));
    EXPECT_TRUE(std::holds_alternative<HelpRequested>(parseOptions({"-h"})));
}

class SimOptionsError : public testing::TestWithParam<std::vector<std::string>> { };

TEST_P(SimOptionsError, isReportedInsteadOfGuessed)
{
    const auto parsed = parseOptions(GetParam());
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_FALSE(std::get<std::string>(parsed).empty());
}

// 65536 is one above the highest TCP port. "80x" and "1s" begin with digits, so they are refused
// only if the whole text has to be a number. A certificate without its key is an error, and so is
// a key without its certificate.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SimOptionsError,
    testing::Values(std::vector<std::string>{"--port", "1"}, std::vector<std::string>{"--listen"},
                    std::vector<std::string>{"--listen", "127.0.0.1"}, std::vector<std::string>{"--listen", ":80"},
                    std::vector<std::string>{"--listen", "127.0.0.1:65536"},
                    std::vector<std::string>{"--listen", "127.0.0.1:-1"},
                    std::vector<std::string>{"--listen", "127.0.0.1:80x"},
                    std::vector<std::string>{"--account", "N0CALL"}, std::vector<std::string>{"--account", ":pw"},
                    std::vector<std::string>{"--account", "N0CALL:"}, std::vector<std::string>{"--framing", "close"},
                    std::vector<std::string>{"--delay-ms", "-5"}, std::vector<std::string>{"--delay-ms", "1s"},
                    std::vector<std::string>{"--tls-cert", "c.pem"}, std::vector<std::string>{"--tls-key", "k.pem"},
                    std::vector<std::string>{"--tls-cert", "", "--tls-key", "k.pem"}));

TEST(SimOptions, accountErrorDoesNotRepeatThePassword)
{
    // Without a colon the parser cannot tell where the password starts, so a message that quoted
    // the argument would print the password too.
    const auto parsed = parseOptions({"--account", "N0CALLsecret-word"});
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed).find("secret-word"), std::string::npos);
}

TEST(SimOptions, readsAccountsFromAFileSkippingBlankAndCommentLines)
{
    // mkstemp() writes the final name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/kardo-sim-accounts-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // Mixes CRLF and LF line ends. The password is later expected to be exactly "pa:ss", so the
    // carriage return must not become part of it.
    const std::string text = "# the club's accounts\r\nDL1ABC:pa:ss\r\n\nK1XYZ:x\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
    ::close(fd);
    const auto parsed = parseOptions({"--account", "N0CALL:kardo-demo", "--accounts-file", path});
    // Runs at once, after the first parse. The temporary ofstream truncates the file and is
    // destroyed at the end of its statement, so the new text is written out before parseOptions()
    // opens the file.
    const auto bad = [&] {
        std::ofstream(path) << "DL1ABC:pa:ss\nK1XYZ\n";
        return parseOptions({"--accounts-file", path});
    }();
    ::unlink(path);

    ASSERT_TRUE(std::holds_alternative<SimOptions>(parsed)) << std::get<std::string>(parsed);
    const auto &accounts = std::get<SimOptions>(parsed).accounts;
    // The account given with --account comes first and the two from the file follow, so the file's
    // entries start at index 1.
    ASSERT_EQ(accounts.size(), 3u);
    EXPECT_EQ(accounts[1].call, "DL1ABC");
    EXPECT_EQ(accounts[1].password, "pa:ss");
    EXPECT_EQ(accounts[2].call, "K1XYZ");
    EXPECT_EQ(accounts[2].password, "x");
    ASSERT_TRUE(std::holds_alternative<std::string>(bad));
    // Lines are counted from 1, and the bad entry is named by path and line number, not by its
    // text.
    EXPECT_EQ(std::get<std::string>(bad), std::string(path) + " line 2: an account is CALL:PASSWORD");
    EXPECT_TRUE(std::holds_alternative<std::string>(parseOptions({"--accounts-file", "/nonexistent/accounts"})));
}
