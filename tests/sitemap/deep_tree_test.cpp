// A very deep tree: the walk's memory grows with the depth, not with its square.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "sitemap/sitemap_generator.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadWholeFile;
using testing_support::TempFolder;

constexpr int kDepth = 12000;
constexpr int kPageEvery = 100;  // within the first thousand levels, whose locations are short enough
constexpr int kPages = 10;

// "d/d/d/…" kDepth folders deep, with a page every kPageEvery levels near the top. Made and
// removed through descriptors: its paths are far longer than the system takes at once.
void MakeChain(const std::string& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (int level = 0; level < kDepth; ++level) {
        if (level % kPageEvery == 0 && level / kPageEvery < kPages) {
            ::close(::openat(fd, "p.html", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        }
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0) << level;
        const int below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = below;
        ASSERT_GE(fd, 0) << level;
    }
    ::close(fd);
}

// Takes the chain apart from the bottom, going up by "..".
void RemoveChain(const std::string& root) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int depth = 0;
    for (int below; fd >= 0 && (below = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) >= 0; ++depth) {
        ::close(fd);
        fd = below;
    }
    for (; fd >= 0 && depth >= 0; --depth) {
        ::unlinkat(fd, "p.html", 0);
        ::unlinkat(fd, "d", AT_REMOVEDIR);
        const int above = depth > 0 ? ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        ::close(fd);
        fd = above;
    }
}

// In the child: the walk with `jobs` threads, under the address-space limit. 0 when it wrote
// the root and every page.
int WalkUnderLimit(const std::string& root, const std::string& output, int jobs) {
    rlimit stack{};
    ::getrlimit(RLIMIT_STACK, &stack);
    stack.rlim_cur = std::min<rlim_t>(stack.rlim_max, 120 * 1024 * 1024);  // one frame per level
    ::setrlimit(RLIMIT_STACK, &stack);
    rlimit space{};
    space.rlim_cur = space.rlim_max = 768ull * 1024 * 1024;  // the quadratic walk took 1.5 GB
    if (::setrlimit(RLIMIT_AS, &space) != 0) {
        return 3;
    }
    sitemap::SitemapSettings settings;
    settings.websiteUrl = "https://www.example.org/";
    settings.localFolder = root + "/";
    settings.sitemapPath = output;
    settings.jobs = jobs;
    sitemap::SitemapGenerator generator;
    if (generator.Generate(settings) != 1) {
        return 1;
    }
    return generator.Result().entryCount == 1 + kPages ? 0 : 2;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

TEST(DeepTreeTest, TwelveThousandLevelsAreWalkedInBoundedMemory) {
    if (kUnderAddressSanitizer) {
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    }
    // In memory where the system has a place for it: making and removing 12,000 folders on a
    // loaded disk takes longer than the walk.
    const bool inMemory = ::access("/dev/shm", W_OK | X_OK) == 0;
    testing_support::ScopedEnvironment temporary("TMPDIR", inMemory             ? "/dev/shm"
                                                           : ::getenv("TMPDIR") ? ::getenv("TMPDIR")
                                                                                : "/tmp");
    TempFolder site;
    TempFolder out;
    MakeChain(site.Path());
    for (const int jobs : {1, 2}) {
        SCOPED_TRACE(jobs == 1 ? "one thread" : "with a reader ahead");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::_exit(WalkUnderLimit(site.Path(), out / "sitemap.xml", jobs));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
    const std::string sitemap = ReadWholeFile(out / "sitemap.xml");
    EXPECT_NE(sitemap.find("<loc>https://www.example.org/" +
                           [] {
                               std::string path;
                               for (int level = 0; level < (kPages - 1) * kPageEvery; ++level) {
                                   path += "d/";
                               }
                               return path;
                           }() +
                           "p.html</loc>"),
              std::string::npos);
    RemoveChain(site.Path());
}

}  // namespace
