// What a closed file leaves behind: the buffered bytes written, or dropped for a file to delete.
#include "platform/file.h"

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace {

std::string ReadAll(int fd) {
    std::string text;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

TEST(FileClose, WritesWhatIsBufferedUnlessTheFileIsToBeDropped) {
    struct Case {
        platform::File::WriteOut writeOut;
        const char* expected;
    };
    for (const Case& c :
         {Case{platform::File::WriteOut::kLater, "<urlset>"}, Case{platform::File::WriteOut::kNow, "<urlset>"},
          Case{platform::File::WriteOut::kNever, ""}}) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        platform::File file;
        ASSERT_EQ(file.Attach(ends[1]), 1);
        ASSERT_EQ(file.Write("<urlset>"), 1);
        EXPECT_EQ(file.Close(c.writeOut), 1);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadAll(ends[0]), c.expected);  // end of file: Close closed the writing end
        ::close(ends[0]);
    }
}

}  // namespace
