// The settings file: which lines set what, which are refused and how they are reported, and where
// the files are looked for.
#include "lookup/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/scoped_env.h"

namespace qql::settings {
namespace {

struct Parsed {
    FileValues values;
    std::vector<std::string> reports;
};

Parsed parse(std::string_view content) {
    Parsed p;
    p.values = parseFile(content, "f.conf", [&](const std::string& m) { p.reports.push_back(m); });
    return p;
}

struct Line {
    const char* name;
    std::string content;
    Key key;
    std::optional<std::string> value;  // nothing: refused
    const char* report;                // a part of the report; "" for none
};

class OneLine : public ::testing::TestWithParam<Line> {};

TEST_P(OneLine, SetsItsValueOrIsReportedAndIgnored) {
    const Line& c = GetParam();
    const Parsed p = parse(c.content);
    EXPECT_EQ(p.values[c.key], c.value);
    if (*c.report == '\0') {
        EXPECT_TRUE(p.reports.empty()) << p.reports.front();
    } else {
        ASSERT_EQ(p.reports.size(), 1u);
        EXPECT_TRUE(p.reports[0].starts_with("f.conf:1: ")) << p.reports[0];
        EXPECT_NE(p.reports[0].find(c.report), std::string::npos) << p.reports[0];
        EXPECT_TRUE(p.reports[0].ends_with("; line ignored")) << p.reports[0];
    }
    // Nothing else is set by the line.
    for (std::size_t k = 0; k < kKeyCount; ++k)
        if (static_cast<Key>(k) != c.key) {
            EXPECT_FALSE(p.values.values[k]) << k;
        }
}

using K = Key;
const std::nullopt_t refused = std::nullopt;

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, OneLine, ::testing::Values(
    //   name                 the line                                   key              value                 report
    Line{"Host",              "presence-host = 127.0.0.1:8080",          K::PresenceHost, "127.0.0.1:8080",     ""},
    Line{"NoBlanks",          "show-host=img.example",                   K::ShowHost,     "img.example",        ""},
    Line{"TabsAround",        "\tportal-host\t=\tpet.example\t",          K::PortalHost,   "pet.example",        ""},
    Line{"Ipv6WithPort",      "chat-host = [::1]:80",                    K::ChatHost,     "[::1]:80",           ""},
    Line{"SpaceDomain",       "space-domain = localhost:9",              K::SpaceDomain,  "localhost:9",        ""},
    Line{"MakerSite",         "maker-site = maker.example",              K::MakerSite,    "maker.example",      ""},
    Line{"MakerNumber",       "maker-number = 123456",                   K::MakerNumber,  "123456",             ""},
    Line{"FortuneHttps",      "fortune-url = https://f.example/a?b=1",   K::FortuneUrl,   "https://f.example/a?b=1", ""},
    Line{"Comment",           "# presence-host = x",                     K::PresenceHost, refused,              ""},
    Line{"SemicolonComment",  "; presence-host = x",                     K::PresenceHost, refused,              ""},
    Line{"HostWithSpace",     "presence-host = a b",                     K::PresenceHost, refused,              "a space"},
    Line{"CrLf",              "presence-host = a.example\r",             K::PresenceHost, "a.example",          ""},
    Line{"CrInTheValue",      "presence-host = a\rb.example",            K::PresenceHost, refused,              "carriage return"},
    Line{"CommentAfter",      "presence-host = a.example # the test one", K::PresenceHost, "a.example",          ""},
    Line{"CommentAfterTab",   "presence-host = a.example\t#x",           K::PresenceHost, "a.example",          ""},
    Line{"FragmentStays",     "fortune-url = http://f.example/#top",     K::FortuneUrl,   "http://f.example/#top", ""},
    Line{"OnlyAComment",      "presence-host = # none",                  K::PresenceHost, refused,              "no value"},
    Line{"ControlShown",      "presence-host = a\x01" "b",                K::PresenceHost, refused,              "(\\x01)"},
    Line{"UnknownEscaped",    "pres\x1b[2Jence = a",                     K::PresenceHost, refused,              "no setting called 'pres\\x1B[2Jence'"},
    Line{"HostWithScheme",    "presence-host = http://a.example",        K::PresenceHost, refused,              "leave out the scheme"},
    Line{"HostWithPath",      "show-host = a.example/x",                 K::ShowHost,     refused,              "not HOST or HOST:PORT"},
    Line{"HostWithUser",      "show-host = u@a.example",                 K::ShowHost,     refused,              "not HOST or HOST:PORT"},
    Line{"PortZero",          "show-host = a.example:0",                 K::ShowHost,     refused,              "port"},
    Line{"PortTooBig",        "show-host = a.example:65536",             K::ShowHost,     refused,              "port"},
    Line{"PortNotANumber",    "show-host = a.example:http",              K::ShowHost,     refused,              "port"},
    Line{"Ipv6Unclosed",      "chat-host = [::1",                        K::ChatHost,     refused,              "closing ]"},
    Line{"Ipv6Garbage",       "chat-host = [::g]",                       K::ChatHost,     refused,              "IPv6"},
    Line{"Ipv6TooManyColons", "chat-host = [:::::]",                     K::ChatHost,     refused,              "IPv6"},
    Line{"Ipv4InBrackets",    "chat-host = [1.2.3.4]",                   K::ChatHost,     refused,              "IPv6"},
    Line{"PortLeadingZeros",  "show-host = 127.0.0.1:0000021201",        K::ShowHost,     refused,              "port"},
    Line{"HostTooLong",       "show-host = " + std::string(300, 'h'),    K::ShowHost,     refused,              "longer than 253"},
    Line{"HostPartTooLong",   "show-host = " + std::string(64, 'h') + ".example", K::ShowHost, refused,       "longer than 63"},
    Line{"FortuneBadHost",    "fortune-url = http://[1.2.3.4]/f",        K::FortuneUrl,   refused,              "IPv6"},
    Line{"HighBytes",         "portal-host = \xD6\xD0.example",          K::PortalHost,   refused,              "not printable ASCII"},
    Line{"Nul",               std::string("portal-host = a\0b", 17),     K::PortalHost,   refused,              "not printable ASCII"},
    Line{"Empty",             "portal-host =",                           K::PortalHost,   refused,              "no value"},
    Line{"NoEquals",          "portal-host pet.example",                 K::PortalHost,   refused,              "not NAME = VALUE"},
    Line{"UnknownName",       "presence = a.example",                    K::PresenceHost, refused,              "no setting called 'presence'"},
    Line{"NameInOtherCase",   "Presence-Host = a.example",               K::PresenceHost, refused,              "no setting called"},
    Line{"NumberWithLetters", "maker-number = 12a",                      K::MakerNumber,  refused,              "digits"},
    Line{"FortuneNoScheme",   "fortune-url = f.example/",                K::FortuneUrl,   refused,              "http:// or https://"},
    Line{"FortuneOtherScheme","fortune-url = file:///etc/passwd",        K::FortuneUrl,   refused,              "http:// or https://"},
    Line{"FortuneNoHost",     "fortune-url = http://",                   K::FortuneUrl,   refused,              "http:// or https://"},
    Line{"TooLong",           "maker-site = " + std::string(5000, 'a'),  K::MakerSite,    refused,              "longer than 4096"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SettingsFile, ReportsEachBadLineByItsNumberAndKeepsTheGoodOnes) {
    const Parsed p = parse(
        "\xEF\xBB\xBF# test\n"
        "\n"
        "presence-host = good.example\n"
        "show-host = bad host\n"
        "garbage\n"
        "presence-host = again.example\n"
        "show-host = later.example");  // no line break at the end
    EXPECT_EQ(p.values[Key::PresenceHost], "good.example");
    EXPECT_EQ(p.values[Key::ShowHost], "later.example");
    ASSERT_EQ(p.reports.size(), 3u);
    EXPECT_TRUE(p.reports[0].starts_with("f.conf:4: show-host: a space")) << p.reports[0];
    EXPECT_TRUE(p.reports[1].starts_with("f.conf:5: not NAME = VALUE")) << p.reports[1];
    EXPECT_TRUE(p.reports[2].starts_with("f.conf:6: presence-host is set on line 3 already"))
        << p.reports[2];
}

TEST(SettingsFile, BinaryContentIsRefusedLineByLineWithoutACrash) {
    std::string junk;
    for (int i = 0; i < 20000; ++i) junk += static_cast<char>((i * 7919) % 256);
    const Parsed p = parse(junk);
    for (const auto& v : p.values.values) EXPECT_FALSE(v);
    EXPECT_FALSE(p.reports.empty());
    for (const std::string& r : p.reports) EXPECT_TRUE(r.starts_with("f.conf:")) << r;
}

// --- where the files are ------------------------------------------------------------------------

struct Search {
    const char* name;
    std::optional<std::string> configHome, home, configDirs;
    std::vector<std::string> files;
};

class SearchPath : public ::testing::TestWithParam<Search> {};

TEST_P(SearchPath, FollowsTheBaseDirectoryRules) {
    const Search& c = GetParam();
    test::ScopedEnv a("XDG_CONFIG_HOME", c.configHome), b("HOME", c.home),
        d("XDG_CONFIG_DIRS", c.configDirs);
    EXPECT_EQ(searchPath(), c.files);
}

const std::string kFile = "/qqlookup/settings.conf";
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SearchPath, ::testing::Values(
    Search{"Defaults",        std::nullopt, "/home/u", std::nullopt, {"/home/u/.config" + kFile, "/etc/xdg" + kFile}},
    Search{"ConfigHome",      "/c", "/home/u", std::nullopt,         {"/c" + kFile, "/etc/xdg" + kFile}},
    Search{"RelativeIgnored", "c", "/home/u", "d:/e::",              {"/home/u/.config" + kFile, "/e" + kFile}},
    Search{"SeveralDirs",     "/c", std::nullopt, "/d:/e",           {"/c" + kFile, "/d" + kFile, "/e" + kFile}},
    Search{"NoHomeAtAll",     std::nullopt, std::nullopt, "",        {"/etc/xdg" + kFile}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

class Files : public ::testing::Test {
protected:
    std::string write(const char* name, const std::string& content) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content.data(), static_cast<qint64>(content.size()));
        return path.toStdString();
    }
    FileValues read(const std::vector<std::string>& files) {
        return readFiles(files, [&](const std::string& m) { reports_.push_back(m); });
    }
    QTemporaryDir dir_;
    std::vector<std::string> reports_;
};

TEST_F(Files, TheFirstFileThatSetsAKeyWins) {
    const std::string user = write("user.conf", "presence-host = user.example\n");
    const std::string system =
        write("system.conf", "presence-host = system.example\nshow-host = system.example\n");
    const FileValues v = read({user, dir_.filePath("missing.conf").toStdString(), system});
    EXPECT_EQ(v[Key::PresenceHost], "user.example");
    EXPECT_EQ(v[Key::ShowHost], "system.example");
    EXPECT_TRUE(reports_.empty()) << reports_.front();  // a missing file is no fault
}

TEST_F(Files, UnusableFilesAreReportedAndIgnoredWhole) {
    const std::string huge =
        write("huge.conf", "presence-host = a.example\n" + std::string(kMaxFileSize, '#'));
    const std::string locked = write("locked.conf", "show-host = a.example\n");
    ::chmod(locked.c_str(), 0);
    const bool rootReadsAnyway = ::access(locked.c_str(), R_OK) == 0;
    const std::string folder = dir_.filePath("folder.conf").toStdString();
    QDir().mkpath(QString::fromStdString(folder));
    const FileValues v = read({huge, locked, folder});
    EXPECT_FALSE(v[Key::PresenceHost]);
    EXPECT_EQ(v[Key::ShowHost].has_value(), rootReadsAnyway);
    ASSERT_EQ(reports_.size(), rootReadsAnyway ? 2u : 3u);
    EXPECT_EQ(reports_[0], huge + ": larger than 64 KiB; ignored");
    if (!rootReadsAnyway) {
        EXPECT_TRUE(reports_[1].starts_with(locked + ": cannot be read (")) << reports_[1];
    }
    EXPECT_EQ(reports_.back(), folder + ": not a regular file; ignored");
}

}  // namespace
}  // namespace qql::settings
