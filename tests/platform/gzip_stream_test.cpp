// The gzip compressor: what it writes inflates back to the input, and a failing sink fails it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/gzip_stream.h"
#include "support/temp_folder.h"

namespace {

using platform::GzipStream;
using testing_support::ReadWholeFile;
using testing_support::TempFolder;

// The bytes of one whole gzip member; fails the test when `member` is not exactly one.
std::string Gunzip(const std::string& member) {
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data()));
    stream.avail_in = static_cast<uInt>(member.size());
    std::string out;
    char buffer[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(status, Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the member";
    inflateEnd(&stream);
    return out;
}

// Text that compresses like a sitemap but not to nothing: entries with varying numbers.
std::string SitemapLikeText(std::size_t bytes) {
    std::string text;
    unsigned state = 12345;
    while (text.size() < bytes) {
        state = state * 1103515245u + 12345u;
        text += " <url>\r\n  <loc>http://www.example.org/f" + std::to_string(state % 1000003) +
                ".html</loc>\r\n </url>\r\n";
    }
    text.resize(bytes);
    return text;
}

struct Collected {
    std::string bytes;
    int calls = 0;
};

platform::ByteSink CollectInto(Collected& collected) {
    return [&collected](std::string_view bytes) {
        collected.bytes.append(bytes);
        ++collected.calls;
        return 1;
    };
}

struct RoundTripCase {
    const char* name;
    std::size_t inputBytes;
    std::size_t writeSize;  // the input goes in as writes of this size
};

class GzipRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GzipRoundTripTest, InflatesToTheInput) {
    const std::string input = SitemapLikeText(GetParam().inputBytes);
    Collected collected;
    GzipStream gzip;
    ASSERT_EQ(gzip.Open(CollectInto(collected)), 1);
    for (std::size_t at = 0; at < input.size(); at += GetParam().writeSize) {
        ASSERT_EQ(gzip.Write(std::string_view(input).substr(at, GetParam().writeSize)), 1);
    }
    EXPECT_EQ(gzip.Close(), 1);
    EXPECT_EQ(Gunzip(collected.bytes), input);
    EXPECT_EQ(gzip.BytesIn(), input.size());
    EXPECT_EQ(gzip.BytesOut(), collected.bytes.size());
    // Compressed output goes to the sink a buffer at a time, never as one piece at the end.
    EXPECT_GE(collected.calls, static_cast<int>(collected.bytes.size() / GzipStream::kBufferSize));
    EXPECT_FALSE(gzip.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(Sizes, GzipRoundTripTest,
                         ::testing::Values(RoundTripCase{"Empty", 0, 1}, RoundTripCase{"OneByte", 1, 1},
                                           RoundTripCase{"SmallWrites", 100000, 97},
                                           RoundTripCase{"LargeInOneWrite", 24 * 1024 * 1024, 24 * 1024 * 1024},
                                           RoundTripCase{"LargeInEntries", 24 * 1024 * 1024, 4000}),
                         [](const auto& info) { return std::string(info.param.name); });

// What the standard tool reads back, through the program's own file object as the sink.
TEST(GzipStreamTest, GzipToolReadsTheFile) {
    TempFolder temp;
    const std::string input = SitemapLikeText(3 * 1024 * 1024);
    platform::File file;
    ASSERT_EQ(file.Open(temp / "sitemap.xml.gz"), 1);
    GzipStream gzip;
    ASSERT_EQ(gzip.Open([&file](std::string_view bytes) { return file.Write(bytes); }), 1);
    ASSERT_EQ(gzip.Write(input), 1);
    ASSERT_EQ(gzip.Close(), 1);
    ASSERT_EQ(file.Close(), 1);
    const std::string command = "gzip -dc '" + (temp / "sitemap.xml.gz") + "' > '" + (temp / "sitemap.xml") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(temp / "sitemap.xml"), input);
}

TEST(GzipStreamTest, SameInputGivesSameBytesAndAStreamCanBeReopened) {
    const std::string input = SitemapLikeText(200000);
    Collected first;
    Collected second;
    GzipStream gzip;
    ASSERT_EQ(gzip.Open(CollectInto(first)), 1);
    ASSERT_EQ(gzip.Write(input), 1);
    ASSERT_EQ(gzip.Close(), 1);
    EXPECT_EQ(gzip.Write("late"), -1);
    ASSERT_EQ(gzip.Open(CollectInto(second)), 1);
    ASSERT_EQ(gzip.Write(input), 1);
    ASSERT_EQ(gzip.Close(), 1);
    EXPECT_EQ(first.bytes, second.bytes);
}

// A sink that takes `taken` pieces and refuses the rest.
platform::ByteSink RefusingAfter(int taken, int& calls) {
    return [taken, &calls](std::string_view) { return ++calls <= taken ? 1 : -1; };
}

TEST(GzipStreamTest, SinkFailingMidStreamFailsEveryLaterCall) {
    int calls = 0;
    GzipStream gzip;
    ASSERT_EQ(gzip.Open(RefusingAfter(2, calls)), 1);
    const std::string input = SitemapLikeText(100000);
    int result = 1;
    for (int i = 0; i < 200 && result == 1; ++i) {
        result = gzip.Write(input);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(gzip.Write("more"), -1);
    EXPECT_EQ(gzip.Close(), -1);
    EXPECT_EQ(calls, 3) << "nothing reaches the sink after it failed";
}

TEST(GzipStreamTest, SinkFailingAtTheEndFailsClose) {
    bool refuse = false;
    GzipStream gzip;
    ASSERT_EQ(gzip.Open([&refuse](std::string_view) { return refuse ? -1 : 1; }), 1);
    EXPECT_EQ(gzip.Write("a small text that zlib keeps until the end"), 1);
    refuse = true;
    EXPECT_EQ(gzip.Close(), -1);
}

TEST(GzipStreamTest, FullDiskBehindTheFileFailsTheChain) {
    platform::File file;
    ASSERT_EQ(file.Open("/dev/full"), 1);
    GzipStream gzip;
    ASSERT_EQ(gzip.Open([&file](std::string_view bytes) { return file.Write(bytes); }), 1);
    // Compresses to far more than the file's buffer, so the disk is met before the end.
    const std::string input = SitemapLikeText(8 * 1024 * 1024);
    int result = gzip.Write(input);
    if (result == 1) {
        result = gzip.Close();
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(file.Close(), -1);
}

TEST(GzipStreamTest, NotOpenOrWithoutSink) {
    GzipStream gzip;
    EXPECT_EQ(gzip.Write("x"), -1);
    EXPECT_EQ(gzip.Close(), 1);
    EXPECT_EQ(gzip.Open(nullptr), 0);
    EXPECT_EQ(gzip.Write("x"), -1);
}

}  // namespace
