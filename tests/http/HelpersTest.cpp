// The pure pieces of the HTTP client: dates, address splitting, the stored credentials, the
// progress figures and the request header block.
#include "http/AddressSplit.h"
#include "http/CurlExchange.h"
#include "http/HttpDate.h"
#include "http/LoginInfo.h"
#include "http/ProgressStats.h"
#include "http/ThreadPriority.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace quillo;

namespace {

constexpr double kSecond = 1.0 / 86400;
constexpr double k19941106 = 34644; // day number of 6 November 1994
constexpr double kExampleUtc = k19941106 + (8 * 3600 + 49 * 60 + 37) * kSecond;

// Runs the date tests in a fixed zone: UTC+8 without daylight saving.
class InZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_saved = tz ? QByteArray(tz) : QByteArray();
        m_had = tz != nullptr;
        use("CST-8");
    }
    void TearDown() override
    {
        if (m_had)
            setenv("TZ", m_saved.constData(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    static void use(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had = false;
};

} // namespace

TEST_F(InZone, TimeZoneBiasFollowsTheMachine)
{
    EXPECT_NEAR(TimeZoneBias(), -480.0 / 1440, 1e-12);
    use("UTC0");
    EXPECT_NEAR(TimeZoneBias(), 0, 1e-12);
    use("EST5");
    EXPECT_NEAR(TimeZoneBias(), 300.0 / 1440, 1e-12);
}

TEST_F(InZone, TheThreeDateFormsGiveTheSameLocalTime)
{
    const double local = kExampleUtc + 8.0 / 24;
    EXPECT_NEAR(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), local, 1e-9);
    EXPECT_NEAR(ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), local, 1e-9);
    EXPECT_NEAR(ParseHttpDate("Sun Nov  6 08:49:37 1994"), local, 1e-9);
    // Blanks around and case do not matter.
    EXPECT_NEAR(ParseHttpDate("  sun, 06 nov 1994 08:49:37 gmt \r\n"), local, 1e-9);
}

TEST_F(InZone, OffsetsAndZoneNames)
{
    use("UTC0");
    const double feb1 = 38384;
    EXPECT_NEAR(ParseHttpDate("Tue, 01 Feb 2005 10:00:00 +0800"), feb1 + 2.0 / 24, 1e-9);
    EXPECT_NEAR(ParseHttpDate("Tue, 01 Feb 2005 10:00:00 -0500"), feb1 + 15.0 / 24, 1e-9);
    EXPECT_NEAR(ParseHttpDate("Tue, 01 Feb 2005 10:00:00 UTC"), feb1 + 10.0 / 24, 1e-9);
    // A zone name in front of the offset: the text does not begin with a sign.
    EXPECT_NEAR(ParseHttpDate("Tue, 01 Feb 2005 10:00:00 GMT+0800"), feb1 + 10.0 / 24, 1e-9);

    EXPECT_NEAR(ParseZoneOffset("+0800"), 8.0 / 24, 1e-12);
    EXPECT_NEAR(ParseZoneOffset("  -0130 trailing"), -1.5 / 24, 1e-12);
    EXPECT_EQ(ParseZoneOffset("0800"), 0);
    EXPECT_EQ(ParseZoneOffset(""), 0);
    EXPECT_EQ(ParseZoneOffset("+2500"), 0);
    EXPECT_EQ(ParseZoneOffset("+0860"), 0);
    EXPECT_EQ(ParseZoneOffset("+08"), 0);
    EXPECT_EQ(ParseZoneOffset("+ab00"), 0);
}

TEST_F(InZone, TwoDigitYears)
{
    use("UTC0");
    EXPECT_NEAR(ParseHttpDate("01-Feb-05 10:00:00"), 38384 + 10.0 / 24, 1e-9);
    EXPECT_NEAR(ParseHttpDate("04 Mar 79"), 65443, 1e-9);
    EXPECT_NEAR(ParseHttpDate("04 Mar 80"), 29284, 1e-9);
    EXPECT_NEAR(ParseHttpDate("04 Mar 99"), 36223, 1e-9);
}

TEST_F(InZone, UnreadableDatesCountAsZeroUtc)
{
    const double minusBias = 8.0 / 24;
    EXPECT_EQ(ParseHttpDate(""), 0);
    EXPECT_EQ(ParseHttpDate(" \t "), 0);
    EXPECT_NEAR(ParseHttpDate("0"), minusBias, 1e-12);
    EXPECT_NEAR(ParseHttpDate("-1"), minusBias, 1e-12);
    EXPECT_NEAR(ParseHttpDate("Sun, 31 Feb 1994 08:49:37 GMT"), minusBias, 1e-12);
    EXPECT_NEAR(ParseHttpDate("Sun, 06 Nov 1994 25:49:37 GMT"), minusBias, 1e-12);
    EXPECT_NEAR(ParseHttpDate("Sun, 06 Foo 1994 08:49:37 GMT"), minusBias, 1e-12);
    // After an impossible time the rest of the text still gives its offset.
    EXPECT_NEAR(ParseHttpDate("06 Nov 1994 24:00:00 +0100"), minusBias - 1.0 / 24, 1e-12);
}

TEST(AddressSplit, PartsPortsAndTheDefaultScheme)
{
    AddressParts p;
    ASSERT_TRUE(SplitAddress("example.test/path/page.html", p));
    EXPECT_EQ(p.scheme, "http");
    EXPECT_EQ(p.host, "example.test");
    EXPECT_EQ(p.port, 80);
    EXPECT_EQ(p.path, "/path/page.html");
    EXPECT_TRUE(p.extra.isEmpty());

    ASSERT_TRUE(SplitAddress("https://user:secret@example.test/a?x=1#top", p));
    EXPECT_EQ(p.scheme, "https");
    EXPECT_EQ(p.port, 443);
    EXPECT_EQ(p.user, "user");
    EXPECT_EQ(p.password, "secret");
    EXPECT_EQ(p.path, "/a");
    EXPECT_EQ(p.extra, "?x=1#top");

    ASSERT_TRUE(SplitAddress("http://127.0.0.1:8437/translate_txt", p));
    EXPECT_EQ(p.port, 8437);
    ASSERT_TRUE(SplitAddress("file:///tmp/some%20file.txt", p));
    EXPECT_EQ(p.scheme, "file");
    EXPECT_EQ(p.path, "/tmp/some file.txt");

    EXPECT_EQ(WithDefaultScheme("host/x"), "http://host/x");
    EXPECT_EQ(WithDefaultScheme("ftp://host/x"), "ftp://host/x");
}

TEST(AddressSplit, EscapesAreDecodedButPlusStays)
{
    AddressParts p;
    ASSERT_TRUE(SplitAddress("http://us%65r:p%40ss@host/a%2Fb%20c?q=a+b%26c", p));
    EXPECT_EQ(p.user, "user");
    EXPECT_EQ(p.password, "p@ss");
    EXPECT_EQ(p.path, "/a/b c");
    EXPECT_EQ(p.extra, "?q=a+b&c");
}

TEST(AddressSplit, LimitsFailTheWholeSplit)
{
    AddressParts p;
    p.host = "untouched";
    const QByteArray host256(256, 'h');
    ASSERT_TRUE(SplitAddress("http://" + host256 + "/", p));
    EXPECT_EQ(p.host.size(), 256);

    p.host = "untouched";
    EXPECT_FALSE(SplitAddress("http://" + host256 + "h/", p));
    EXPECT_EQ(p.host, "untouched");
    EXPECT_FALSE(SplitAddress("http://host/" + QByteArray(2048, 'p'), p));
    EXPECT_TRUE(SplitAddress("http://host/" + QByteArray(2047, 'p'), p));
    EXPECT_FALSE(SplitAddress("http://host/?" + QByteArray(2048, 'q'), p));
    EXPECT_FALSE(SplitAddress("http://" + QByteArray(129, 'u') + "@host/", p));
    // A long escape sequence counts by what it decodes to.
    QByteArray escapedHost;
    for (int i = 0; i < 256; ++i)
        escapedHost += "%61";
    EXPECT_TRUE(SplitAddress("http://" + escapedHost + "/", p));
    EXPECT_FALSE(SplitAddress("http://host:99999/", p));
    EXPECT_FALSE(SplitAddress(QByteArray("http://ho\0st/", 13), p));
}

TEST(LoginInfo, RoundTripsAndRefusesDamagedBlocks)
{
    const QList<std::pair<QByteArray, QByteArray>> cases = {
        {"alice", "s3cret"}, {"", "only-password"}, {"only-user", ""},
        {QByteArray("\xe7\x94\xa8\xe6\x88\xb7"), QByteArray("\x00\xff", 2)},
        {QByteArray(127, 'u'), QByteArray(127, 'p')}};
    for (const auto& [user, password] : cases) {
        const QByteArray block = WriteLoginInfo(user, password);
        ASSERT_EQ(block.size(), user.size() + password.size() + 2);
        EXPECT_EQ(quint8(block[0]), user.size() + password.size() + 1);
        if (user.size() > 3) {
            EXPECT_FALSE(block.contains(user)) << "the block must not hold the name in plain text";
        }
        QByteArray u = "x";
        QByteArray p = "y";
        ASSERT_TRUE(ReadLoginInfo(block, u, p));
        EXPECT_EQ(u, user);
        EXPECT_EQ(p, password);
    }

    EXPECT_TRUE(WriteLoginInfo("", "").isEmpty());
    EXPECT_TRUE(WriteLoginInfo(QByteArray(128, 'u'), QByteArray(127, 'p')).isEmpty())
        << "a block whose length byte would wrap corrupts the names";

    QByteArray u = "keep";
    QByteArray p = "keep";
    const QByteArray good = WriteLoginInfo("alice", "pw");
    EXPECT_FALSE(ReadLoginInfo({}, u, p));
    EXPECT_FALSE(ReadLoginInfo(good.left(good.size() - 1), u, p));
    EXPECT_FALSE(ReadLoginInfo(QByteArray(1, '\0'), u, p));
    QByteArray badLength = good;
    badLength[1] = char(200 ^ (quint8(good[0]) ^ kLoginScramble)); // user length beyond the block
    EXPECT_FALSE(ReadLoginInfo(badLength, u, p));
    EXPECT_EQ(u, "keep");
    EXPECT_EQ(p, "keep");

    TWebRequest component;
    component.setUsername(QStringLiteral("张三"));
    component.setPassword(QStringLiteral("密码"));
    TWebRequest other;
    ASSERT_TRUE(other.setLInfo(component.LInfo()));
    EXPECT_EQ(other.Username(), QStringLiteral("张三"));
    EXPECT_EQ(other.Password(), QStringLiteral("密码"));
}

TEST(ProgressFigures, RoundingEightBitsAndRate)
{
    // Halves go to the even neighbour.
    EXPECT_EQ(ComputeProgress(200, 1, 0).percentsDone, 0);
    EXPECT_EQ(ComputeProgress(200, 3, 0).percentsDone, 2);
    EXPECT_EQ(ComputeProgress(200, 5, 0).percentsDone, 2);
    EXPECT_EQ(ComputeProgress(1000, 1000, 0).percentsDone, 100);
    EXPECT_EQ(ComputeProgress(0, 1000, 0).percentsDone, 0);
    // More than announced: kept in eight bits.
    EXPECT_EQ(ComputeProgress(100, 300, 0).percentsDone, 300 % 256);

    const ProgressFigures f = ComputeProgress(1000, 250, 3999);
    EXPECT_EQ(f.elapsedTime, 3);
    EXPECT_EQ(f.estimatedTimeLeft, 9);
    EXPECT_FLOAT_EQ(f.transferRate, 250.0f / 1024 / 3);

    const ProgressFigures first = ComputeProgress(0, 2048, 500);
    EXPECT_EQ(first.elapsedTime, 0);
    EXPECT_EQ(first.estimatedTimeLeft, 0);
    EXPECT_FLOAT_EQ(first.transferRate, 2.0f);
    EXPECT_EQ(ComputeProgress(0, 2048, 4000).estimatedTimeLeft, -4);
}

TEST(RequestHeaders, BlockRangeLineAndRealm)
{
    RequestSettings s;
    s.addHeaders = {"Connection: Keep-Alive", "", "X-Test: 1"};
    auto lines = RequestHeaderLines(s);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (QList<QByteArray>{"Connection: Keep-Alive", "X-Test: 1"}));

    s.addHeaders.clear();
    s.range.setStartRange(100);
    EXPECT_EQ(RequestHeaderLines(s)->value(0), "RANGE: bytes=100-");
    s.range.setEndRange(200);
    EXPECT_EQ(RequestHeaderLines(s)->value(0), "RANGE: bytes=100-200");
    s.range.setStartRange(0);
    EXPECT_EQ(RequestHeaderLines(s)->value(0), "RANGE: bytes=0-200");

    for (const QByteArray& bad : {QByteArray("no colon"), QByteArray(": no name"),
                                  QByteArray("X-Evil: a\r\nInjected: b"), QByteArray(" folded: x")}) {
        s.addHeaders = {bad};
        EXPECT_FALSE(RequestHeaderLines(s)) << bad.constData();
    }

    EXPECT_EQ(RealmOf("Basic realm=\"Quillo Admin\""), "Quillo Admin");
    EXPECT_EQ(RealmOf("Basic realm=\""), "");
    EXPECT_EQ(RealmOf("Negotiate"), "Negotiate");
    EXPECT_EQ(RealmOf(""), "");
}

TEST(ThreadPriority, LevelsMapBackFromThePlatformValue)
{
    for (int level = tpIdle; level <= tpTimeCritical; ++level)
        EXPECT_EQ(LevelFromOsPriority(OsPriorityValue(TThreadPriority(level))), level);
    EXPECT_EQ(LevelFromOsPriority(4), tpNormal) << "a value no level has";
}
