// The floor for any sitemap writer: the least work that writes the benchmark's sitemap.
// Each folder is opened relative to its parent and read with getdents64; the type comes from
// d_type, so nothing is stat'ed (the mirror has no links). The folder part of a location is
// escaped once when the walk enters the folder, the name once per file, straight into a 1 MiB
// buffer that is written when full. Only the five XML characters are escaped: the mirror's names
// are valid UTF-8 without control characters. The exclusions are the benchmark's, built in: the folders
// images, admin, .svn, css, js, and every file whose path below the folder holds ".php".
// With --mtime each entry's lastmod is its file's time from one fstatat on the open folder.
// With --sync the file is written the way a run must leave it, whole or not at all: under a
// temporary name beside OUTPUT, put on disk, renamed over OUTPUT, and the rename put on disk.
//
// usage: floor_walker [--mtime] [--sync] FOLDER OUTPUT
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define ADDRESS "http://www.example.org/"
#define TAIL "  <changefreq>daily</changefreq>\r\n   <priority>0.5</priority>\r\n </url>\r\n"

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

static char out[1 << 20];
static size_t used;
static int output = -1;
static int failed;
static int withMtime;
static char location[16384];  // the escaped folder part of the location, as deep as the walk goes

static void Flush(void) {
    for (size_t done = 0; done < used;) {
        const ssize_t written = write(output, out + done, used - done);
        if (written <= 0) {
            failed = 1;
            break;
        }
        done += (size_t)written;
    }
    used = 0;
}

static void Put(const char* text, size_t length) {
    memcpy(out + used, text, length);
    used += length;
}

// What a location needs: the characters a URI path may not hold percent-encoded, then the two
// that XML text must escape.
static const char* const entities[256] = {
    [' '] = "%20", ['"'] = "%22", ['#'] = "%23",  ['%'] = "%25",   ['<'] = "%3C",    ['>'] = "%3E",
    ['?'] = "%3F", ['['] = "%5B", ['\\'] = "%5C", [']'] = "%5D",   ['^'] = "%5E",    ['`'] = "%60",
    ['{'] = "%7B", ['|'] = "%7C", ['}'] = "%7D",  ['&'] = "&amp;", ['\''] = "&apos;"};

static size_t Escape(char* to, const char* name) {
    char* start = to;
    for (; *name; ++name) {
        const char* entity = entities[(unsigned char)*name];
        if (entity) {
            to = stpcpy(to, entity);
        } else {
            *to++ = *name;
        }
    }
    return (size_t)(to - start);
}

// The lastmod line of one file time; files written together share a second, so keep the last one.
static void PutLastmod(int folder, const char* name) {
    static time_t lastSeconds = -1;
    static char line[64];
    static size_t lineLength;
    struct stat status;
    if (!withMtime) {
        static const char fixed[] = "  <lastmod>2012-05-17</lastmod>\r\n";
        Put(fixed, sizeof fixed - 1);
        return;
    }
    if (fstatat(folder, name, &status, 0) != 0) {
        return;
    }
    if (status.st_mtime != lastSeconds) {
        struct tm utc;
        gmtime_r(&status.st_mtime, &utc);
        lineLength = strftime(line, sizeof line, "  <lastmod>%Y-%m-%dT%H:%M:%S+00:00</lastmod>\r\n", &utc);
        lastSeconds = status.st_mtime;
    }
    Put(line, lineLength);
}

static void PutEntry(int folder, size_t locationLength, const char* name) {
    if (used + locationLength + 6 * strlen(name) + 512 > sizeof out) {
        Flush();
    }
    Put(" <url>\r\n  <loc>" ADDRESS, sizeof " <url>\r\n  <loc>" ADDRESS - 1);
    Put(location, locationLength);
    used += Escape(out + used, name);
    Put("</loc>\r\n", 8);
    PutLastmod(folder, *name ? name : ".");
    Put(TAIL, sizeof TAIL - 1);
}

static int Excluded(const char* name) {
    static const char* const folders[] = {"images", "admin", ".svn", "css", "js"};
    for (size_t index = 0; index < sizeof folders / sizeof *folders; ++index) {
        if (strcmp(name, folders[index]) == 0) {
            return 1;
        }
    }
    return 0;
}

// Walks one open folder; insidePhp says that a folder above already holds ".php" in its name.
static void Walk(int folder, size_t locationLength, int insidePhp) {
    char entries[32768];  // what readdir reads at once
    long count;
    while ((count = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
        for (long offset = 0; offset < count;) {
            const struct linux_dirent64* entry = (const struct linux_dirent64*)(entries + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
                continue;
            }
            const int php = insidePhp || strstr(name, ".php") != NULL;
            if (entry->d_type != DT_DIR) {
                if (!php) {
                    PutEntry(folder, locationLength, name);
                }
                continue;
            }
            if (Excluded(name) || locationLength + 6 * strlen(name) + 2 > sizeof location) {
                continue;
            }
            const int child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0) {
                size_t childLength = locationLength + Escape(location + locationLength, name);
                location[childLength++] = '/';
                Walk(child, childLength, php);
                close(child);
            }
        }
    }
}

// Puts the folder that holds `path` on disk, and with it a rename done in it.
static int SyncFolderOf(const char* path) {
    char folder[4096];
    const char* slash = strrchr(path, '/');
    if (slash == NULL) {
        strcpy(folder, ".");
    } else {
        snprintf(folder, sizeof folder, "%.*s", (int)(slash - path + 1), path);
    }
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int failed = fd < 0 || fsync(fd) != 0;
    if (fd >= 0) {
        close(fd);
    }
    return failed;
}

int main(int argc, char** argv) {
    int withSync = 0;
    int argument = 1;
    for (; argument < argc && strncmp(argv[argument], "--", 2) == 0; ++argument) {
        if (strcmp(argv[argument], "--mtime") == 0) {
            withMtime = 1;
        } else if (strcmp(argv[argument], "--sync") == 0) {
            withSync = 1;
        } else {
            break;
        }
    }
    if (argc - argument != 2) {
        fprintf(stderr, "usage: floor_walker [--mtime] [--sync] FOLDER OUTPUT\n");
        return 2;
    }
    const char* outputPath = argv[argument + 1];
    char temporaryPath[4096];
    snprintf(temporaryPath, sizeof temporaryPath, "%s.floor-%d.tmp", outputPath, (int)getpid());
    const int root = open(argv[argument], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    output = open(withSync ? temporaryPath : outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (root < 0 || output < 0) {
        perror("floor_walker");
        return 1;
    }
    static const char header[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n"
        "<!-- created with Vorlane www.tessaly.example -->\r\n";
    Put(header, sizeof header - 1);
    PutEntry(root, 0, "");  // the root: its location is the address, its time the folder's
    Walk(root, 0, 0);
    Put("</urlset>", 9);
    Flush();
    if (withSync) {
        failed = failed || fsync(output) != 0;
    }
    failed = close(output) != 0 || failed;
    if (withSync) {
        failed = failed || rename(temporaryPath, outputPath) != 0 || SyncFolderOf(outputPath);
    }
    return failed ? 1 : 0;
}
