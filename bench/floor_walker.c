// The floor for any sitemap writer: the least work that writes the benchmark's sitemap.
// Each folder is opened relative to its parent and read with getdents64; the type comes from
// d_type, so nothing is stat'ed (the mirror has no links). The folder part of a location is
// escaped once when the walk enters the folder, the name once per file, straight into a 1 MiB
// buffer that is written when full. Only the five XML characters are escaped: the mirror's names
// are valid UTF-8 without control characters. The exclusions are the benchmark's, built in: the folders
// images, admin, .svn, css, js, and every file whose path below the folder holds ".php".
// With --mtime each entry's lastmod is its file's time from one fstatat on the open folder
// (--statx: one statx asking for the time alone). With --threads 2 (and --mtime) two threads
// share the work: every folder down to the third level is a task of its own, listed, dated and
// written into a buffer of its own by whichever thread takes it, and the buffers are written out
// in the walk's order at the end. That is the least two threads can do for the same file.
// With --read each listed file is opened relative to the folder, its time taken from the open file
// (fstat) and its content read whole, a 1 MiB read at a time until a short read, and closed: the
// least that dating entries by their content can do, on a first run that has to read every file.
// With --head the first 16 KiB of every listed file are read too (open, one read, close): the
// least a run that reads each page's head can do.
// With --sync the file is written the way a run must leave it, whole or not at all: under a
// temporary name beside OUTPUT, put on disk, renamed over OUTPUT, and the rename put on disk.
//
// usage: floor_walker [--mtime] [--statx] [--read] [--threads 2] [--head] [--sync] FOLDER OUTPUT
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define ADDRESS "http://www.example.org/"
#define TAIL "  <changefreq>daily</changefreq>\r\n   <priority>0.5</priority>\r\n </url>\r\n"
#define SPLIT_DEPTH 3  // with threads: the folders down to this level are tasks of their own

struct linux_dirent64 {
    unsigned long long d_ino;
    long long d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

// Where entries go: the output file through a 1 MiB buffer, or (a task's) a buffer that grows,
// with the tasks of its subfolders at the places their entries belong.
struct Task;
struct Sink {
    char* data;
    size_t used;
    size_t capacity;
    int fd;  // -1: a task's buffer, grown rather than written
    struct Task** children;
    size_t* childOffsets;
    size_t childCount;
    size_t childCapacity;
    time_t lastSeconds;  // files written together share a second: their line is made once
    char line[64];
    size_t lineLength;
};

struct Task {
    int folder;
    int insidePhp;
    int depth;
    size_t locationLength;
    char* location;
    struct Sink sink;
    struct Task* nextInQueue;
};

static int failed;
static int withMtime;
static int withStatx;
static int withRead;
static int withHead;
static int threads = 1;
static pthread_mutex_t queueLock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t queueChanged = PTHREAD_COND_INITIALIZER;
static struct Task* queueHead;
static struct Task* queueTail;
static size_t tasksOpen;  // queued or being walked

static void Flush(struct Sink* sink) {
    for (size_t done = 0; done < sink->used;) {
        const ssize_t written = write(sink->fd, sink->data + done, sink->used - done);
        if (written <= 0) {
            failed = 1;
            break;
        }
        done += (size_t)written;
    }
    sink->used = 0;
}

// Room for `length` more bytes.
static void Reserve(struct Sink* sink, size_t length) {
    if (sink->used + length <= sink->capacity) {
        return;
    }
    if (sink->fd >= 0) {
        Flush(sink);
        return;
    }
    while (sink->used + length > sink->capacity) {
        sink->capacity = sink->capacity ? 2 * sink->capacity : 64 * 1024;
    }
    sink->data = realloc(sink->data, sink->capacity);
    if (sink->data == NULL) {
        perror("floor_walker");
        exit(1);
    }
}

static void Put(struct Sink* sink, const char* text, size_t length) {
    memcpy(sink->data + sink->used, text, length);
    sink->used += length;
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

// Opens the file, takes its time and reads it whole (a read shorter than asked for ends a regular
// file). A folder (the root's entry) is only looked at.
static int ReadFile(int folder, const char* name, time_t* seconds) {
    static __thread char* content;
    enum { kReadSize = 1 << 20 };
    if (content == NULL && (content = malloc(kReadSize)) == NULL) {
        return 0;
    }
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return 0;
    }
    *seconds = status.st_mtime;
    ssize_t got = kReadSize;
    while (S_ISREG(status.st_mode) && got == kReadSize) {
        got = read(fd, content, kReadSize);
    }
    close(fd);
    return got >= 0;
}

// The file's modification time: fstatat, or statx asking for the time alone.
static int FileTime(int folder, const char* name, time_t* seconds) {
    if (withRead) {
        return ReadFile(folder, name, seconds);
    }
    if (withStatx) {
        struct statx status;
        if (statx(folder, name, 0, STATX_MTIME, &status) != 0) {
            return 0;
        }
        *seconds = (time_t)status.stx_mtime.tv_sec;
        return 1;
    }
    struct stat status;
    if (fstatat(folder, name, &status, 0) != 0) {
        return 0;
    }
    *seconds = status.st_mtime;
    return 1;
}

static void PutLastmod(struct Sink* sink, int folder, const char* name) {
    if (!withMtime) {
        static const char fixed[] = "  <lastmod>2012-05-17</lastmod>\r\n";
        Put(sink, fixed, sizeof fixed - 1);
        return;
    }
    time_t seconds;
    if (!FileTime(folder, name, &seconds)) {
        return;
    }
    if (sink->lineLength == 0 || seconds != sink->lastSeconds) {
        struct tm utc;
        gmtime_r(&seconds, &utc);
        sink->lineLength =
            strftime(sink->line, sizeof sink->line, "  <lastmod>%Y-%m-%dT%H:%M:%S+00:00</lastmod>\r\n", &utc);
        sink->lastSeconds = seconds;
    }
    Put(sink, sink->line, sink->lineLength);
}

static void ReadHead(int folder, const char* name) {
    static __thread char head[16384];
    const int fd = openat(folder, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    if (read(fd, head, sizeof head) < 0) {
        failed = 1;
    }
    close(fd);
}

static void PutEntry(struct Sink* sink, int folder, const char* location, size_t locationLength, const char* name) {
    Reserve(sink, locationLength + 6 * strlen(name) + 512);
    Put(sink, " <url>\r\n  <loc>" ADDRESS, sizeof " <url>\r\n  <loc>" ADDRESS - 1);
    Put(sink, location, locationLength);
    sink->used += Escape(sink->data + sink->used, name);
    Put(sink, "</loc>\r\n", 8);
    PutLastmod(sink, folder, *name ? name : ".");
    Put(sink, TAIL, sizeof TAIL - 1);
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

static void Enqueue(struct Task* task) {
    pthread_mutex_lock(&queueLock);
    task->nextInQueue = NULL;
    if (queueTail) {
        queueTail->nextInQueue = task;
    } else {
        queueHead = task;
    }
    queueTail = task;
    ++tasksOpen;
    pthread_cond_signal(&queueChanged);
    pthread_mutex_unlock(&queueLock);
}

// A subfolder walked as a task of its own: its place in the parent's buffer is kept.
static void AddTask(struct Sink* sink, int child, const char* location, size_t locationLength, int php, int depth) {
    struct Task* task = calloc(1, sizeof *task);
    task->folder = child;
    task->insidePhp = php;
    task->depth = depth;
    task->location = malloc(locationLength + 1);
    memcpy(task->location, location, locationLength);
    task->locationLength = locationLength;
    task->sink.fd = -1;
    if (sink->childCount == sink->childCapacity) {
        sink->childCapacity = sink->childCapacity ? 2 * sink->childCapacity : 16;
        sink->children = realloc(sink->children, sink->childCapacity * sizeof *sink->children);
        sink->childOffsets = realloc(sink->childOffsets, sink->childCapacity * sizeof *sink->childOffsets);
    }
    sink->children[sink->childCount] = task;
    sink->childOffsets[sink->childCount++] = sink->used;
    Enqueue(task);
}

// Walks one open folder; insidePhp says that a folder above already holds ".php" in its name.
// `location` has room for the deepest path (16 KiB).
static void Walk(struct Sink* sink, int folder, char* location, size_t locationLength, int insidePhp, int depth) {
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
                if (!php && withHead) {
                    ReadHead(folder, name);
                }
                if (!php) {
                    PutEntry(sink, folder, location, locationLength, name);
                }
                continue;
            }
            if (Excluded(name) || locationLength + 6 * strlen(name) + 2 > 16384) {
                continue;
            }
            const int child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child >= 0) {
                size_t childLength = locationLength + Escape(location + locationLength, name);
                location[childLength++] = '/';
                if (threads > 1 && depth < SPLIT_DEPTH) {
                    AddTask(sink, child, location, childLength, php, depth + 1);
                    continue;
                }
                Walk(sink, child, location, childLength, php, depth + 1);
                close(child);
            }
        }
    }
}

static void RunTask(struct Task* task) {
    char location[16384];
    memcpy(location, task->location, task->locationLength);
    Walk(&task->sink, task->folder, location, task->locationLength, task->insidePhp, task->depth);
    close(task->folder);
}

// Takes tasks until none is queued and none is being walked (a walked one may add more).
static void* Worker(void* unused) {
    (void)unused;
    pthread_mutex_lock(&queueLock);
    for (;;) {
        while (queueHead == NULL && tasksOpen > 0) {
            pthread_cond_wait(&queueChanged, &queueLock);
        }
        if (queueHead == NULL) {
            break;
        }
        struct Task* task = queueHead;
        queueHead = task->nextInQueue;
        if (queueHead == NULL) {
            queueTail = NULL;
        }
        pthread_mutex_unlock(&queueLock);
        RunTask(task);
        pthread_mutex_lock(&queueLock);
        if (--tasksOpen == 0) {
            pthread_cond_broadcast(&queueChanged);
        }
    }
    pthread_mutex_unlock(&queueLock);
    return NULL;
}

// A task's buffer into the output, each subfolder's own where it belongs.
static void WriteOut(struct Sink* output, struct Sink* sink) {
    size_t from = 0;
    for (size_t index = 0; index <= sink->childCount; ++index) {
        const size_t to = index < sink->childCount ? sink->childOffsets[index] : sink->used;
        Flush(output);
        for (size_t done = from; done < to;) {
            const ssize_t written = write(output->fd, sink->data + done, to - done);
            if (written <= 0) {
                failed = 1;
                break;
            }
            done += (size_t)written;
        }
        from = to;
        if (index < sink->childCount) {
            WriteOut(output, &sink->children[index]->sink);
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
        } else if (strcmp(argv[argument], "--statx") == 0) {
            withMtime = withStatx = 1;
        } else if (strcmp(argv[argument], "--read") == 0) {
            withMtime = withRead = 1;
        } else if (strcmp(argv[argument], "--threads") == 0 && argument + 1 < argc) {
            threads = atoi(argv[++argument]);
        } else if (strcmp(argv[argument], "--head") == 0) {
            withHead = 1;
        } else if (strcmp(argv[argument], "--sync") == 0) {
            withSync = 1;
        } else {
            break;
        }
    }
    if (argc - argument != 2 || threads < 1) {
        fprintf(stderr,
                "usage: floor_walker [--mtime] [--statx] [--read] [--threads N] [--head] [--sync] FOLDER OUTPUT\n");
        return 2;
    }
    const char* outputPath = argv[argument + 1];
    char temporaryPath[4096];
    snprintf(temporaryPath, sizeof temporaryPath, "%s.floor-%d.tmp", outputPath, (int)getpid());
    const int root = open(argv[argument], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    static char buffer[1 << 20];
    struct Sink output = {.data = buffer, .capacity = sizeof buffer};
    output.fd = open(withSync ? temporaryPath : outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (root < 0 || output.fd < 0) {
        perror("floor_walker");
        return 1;
    }
    static const char header[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">\r\n"
        "<!-- created with Vorlane www.tessaly.example -->\r\n";
    Put(&output, header, sizeof header - 1);
    static char location[16384];               // the escaped folder part of the location, as deep as the walk goes
    PutEntry(&output, root, location, 0, "");  // the root: its location is the address, its time the folder's
    if (threads == 1) {
        Walk(&output, root, location, 0, 0, 0);
    } else {
        struct Task rootTask = {.folder = root, .location = location, .sink = {.fd = -1}};
        rootTask.sink.lineLength = 0;
        ++tasksOpen;
        pthread_t helpers[threads - 1];
        for (int index = 0; index < threads - 1; ++index) {
            pthread_create(&helpers[index], NULL, Worker, NULL);
        }
        char walked[16384];
        Walk(&rootTask.sink, root, walked, 0, 0, 0);
        pthread_mutex_lock(&queueLock);
        if (--tasksOpen == 0) {
            pthread_cond_broadcast(&queueChanged);
        }
        pthread_mutex_unlock(&queueLock);
        Worker(NULL);
        for (int index = 0; index < threads - 1; ++index) {
            pthread_join(helpers[index], NULL);
        }
        WriteOut(&output, &rootTask.sink);
    }
    Reserve(&output, 16);
    Put(&output, "</urlset>", 9);
    Flush(&output);
    if (withSync) {
        failed = failed || fsync(output.fd) != 0;
    }
    failed = close(output.fd) != 0 || failed;
    if (withSync) {
        failed = failed || rename(temporaryPath, outputPath) != 0 || SyncFolderOf(outputPath);
    }
    return failed ? 1 : 0;
}
