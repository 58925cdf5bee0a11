#include "base/runtime/os_shim.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/auxv.h>
#include <unistd.h>

#include "base/wire/channel.h"
#include "base/runtime/trusted_file.h"
#include "base/runtime/vq_errno.h"

int clockticks = -1;

namespace {

struct OsShimState {
    int ticks = -1;           // cache of getTicksPerSec
    bool initPending = true;  // osInit_ has not succeeded yet
    void (*sleepHook)(int) = nullptr;
    char cwdBuf[VQ_GETWD_BUFSIZE] = {};
};

OsShimState os;

const size_t kConvertLimit = 4096;
const size_t kCopyBlock = 512;
const size_t kStreamBufMax = 64 * 1024;  // largest read-stream buffer osStreamSizeBuffer_ gives
const size_t kStreamReadsPerFile = 16;   // it leaves at least this many reads to a file

bool sameFile(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int osInit_(void) {
    if (!os.initPending) return 0;
    clockticks = getTicksPerSec();
    if (chanInit_() < 0) {
        vqerrno = 23;
        return -1;
    }
    os.initPending = false;
    return 0;
}

int getTicksPerSec(void) {
    if (os.ticks < 0) os.ticks = static_cast<int>(sysconf(_SC_CLK_TCK));
    return os.ticks;
}

char *osPathName_(char *path) { return path; }

char *osHomeEnvVar_(void) { return getenv("HOME"); }

void osConvertPath_(char *path) {
    if (path == nullptr) return;
    for (size_t i = 0; i < kConvertLimit && path[i] != '\0'; ++i) {
        if (path[i] == '\\') path[i] = '/';
    }
}

void critSectInit_(void *) {}
void critSectEnter_(void *) {}
void critSectLeave_(void *) {}

int osProcAlive_(pid_t pid) { return kill(pid, 0) == 0 ? 0 : -1; }

int osIsVista(void) { return 0; }

void *soOpen_(const char *path) {
    struct stat st;
    if (path == nullptr || stat(path, &st) < 0) return nullptr;
    // Opened once along a path no other user can change, and loaded through
    // that descriptor: what was checked is what runs.
    int fd = trustedOpen_(path, nullptr);
    return fd >= 0 ? trustedLoad_(fd, RTLD_LAZY) : nullptr;
}

void soClose_(void *handle) { trustedClose_(handle); }

void *soSym_(void *handle, const char *name) {
    if (name == nullptr) return nullptr;
    return dlsym(handle, name);
}

void millisleep_(int ms) {
    if (os.sleepHook != nullptr) {
        os.sleepHook(ms);
        return;
    }
    if (ms <= 0) return;
    struct timeval tv;
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    select(0, nullptr, nullptr, nullptr, &tv);
}

void vq_setMillisleepHook_(void (*fn)(int ms)) { os.sleepHook = fn; }

char *mygetwd_(char *buf) {
    if (buf == nullptr) return nullptr;
    const char *pwd = getenv("PWD");
    if (pwd == nullptr) pwd = getenv("CWD");
    if (pwd != nullptr) {
        struct stat envSt, dotSt;
        if (stat(pwd, &envSt) == 0 && stat(".", &dotSt) == 0 && sameFile(envSt, dotSt) &&
            strlen(pwd) < VQ_GETWD_BUFSIZE) {
            memcpy(buf, pwd, strlen(pwd) + 1);
            return buf;
        }
    }
    if (getcwd(os.cwdBuf, sizeof(os.cwdBuf)) == nullptr) return nullptr;
    memcpy(buf, os.cwdBuf, strnlen(os.cwdBuf, sizeof(os.cwdBuf) - 1) + 1);
    buf[VQ_GETWD_BUFSIZE - 1] = '\0';
    return buf;
}

// The destination is opened without truncation and compared with the source
// by device and inode before anything is written: two names of one file ("a"
// and "./a", or a hard link) would otherwise lose the file's contents.
int localCopyFile(const char *src, const char *dst) {
    if (src == nullptr || dst == nullptr || strcmp(src, dst) == 0) return -1;

    int in = open(src, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    int out = open(dst, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (out < 0) {
        close(in);
        return -1;
    }

    int rc = -1;
    struct stat inSt, outSt;
    if (fstat(in, &inSt) == 0 && fstat(out, &outSt) == 0 && !sameFile(inSt, outSt) &&
        ftruncate(out, 0) == 0) {
        char block[kCopyBlock];
        for (;;) {
            ssize_t got = read(in, block, sizeof(block));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            if (got == 0) {
                rc = 0;
                break;
            }
            if (write(out, block, static_cast<size_t>(got)) != got) break;
        }
    }
    close(in);
    if (close(out) < 0) rc = -1;
    return rc;
}

int createFile(const char *, int, int, int, int) { return -100; }

int osNotRegular_(int fd) {
    struct stat sb;
    if (fstat(fd, &sb) != 0) return errno;
    if (!S_ISREG(sb.st_mode)) return S_ISDIR(sb.st_mode) ? EISDIR : EINVAL;
    return 0;
}

int osOpenRegular_(const char *path) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO with no writer, or a device, returns at once
    // so that the kind can be looked at before anything waits on it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int err = osNotRegular_(fd);
    if (err == 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) err = errno;
    }
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

FILE *osFopenRegular_(const char *path) {
    const int fd = osOpenRegular_(path);
    if (fd < 0) return nullptr;
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr) {
        const int err = errno;
        close(fd);
        errno = err;
    }
    return fp;
}

void osStreamSizeBuffer_(FILE *fp) {
    if (fp == nullptr || fp->_IO_buf_base != nullptr) return;
    const int fd = fileno(fp);
    struct stat sb;
    if (fd < 0 || fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_blksize <= 0 || sb.st_size <= 0)
        return;
    const size_t block = static_cast<size_t>(sb.st_blksize);
    size_t size = static_cast<size_t>(sb.st_size) / kStreamReadsPerFile;
    if (size > kStreamBufMax) size = kStreamBufMax;
    size -= size % block;
    if (size <= block) return;
    char *buf = static_cast<char *>(malloc(size));
    if (buf == nullptr) return;  // the C library's own buffer then serves
    // What the C library's first read does when it allocates: the buffer
    // spans [_IO_buf_base, _IO_buf_end); the read pointers are set from it
    // by the read itself.
    fp->_IO_buf_base = buf;
    fp->_IO_buf_end = buf + size;
}

int osPrivilegedRun_(void) {
    if (getuid() != geteuid() || getgid() != getegid()) return 1;
    // A raised id kept as the saved one can be taken back at any time.
    uid_t ru, eu, su;
    gid_t rg, eg, sg;
    if (getresuid(&ru, &eu, &su) == 0 && su != ru) return 1;
    if (getresgid(&rg, &eg, &sg) == 0 && sg != rg) return 1;
    return getauxval(AT_SECURE) != 0 ? 1 : 0;
}

const char *osInvokerEnv_(const char *name) {
    if (name == nullptr || osPrivilegedRun_()) return nullptr;
    return getenv(name);
}
