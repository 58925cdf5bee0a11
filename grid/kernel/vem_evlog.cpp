#include "grid/kernel/vem_evlog.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <zlib.h>

#include "grid/kernel/vem_errno.h"

namespace {

const int kDefaultRead = 32768;
const int kLineStep = 1024;

#define VEME_FORMAT 33
#define VEME_EOF 34

// The mode with close-on-exec added.
std::string cloexec(const char *mode) {
    std::string m = mode;
    if (m.find('e') == std::string::npos) m += 'e';
    return m;
}

// The next byte, or -1 at the end of input, -2 when the file cannot be read.
int nextByte(EvLogHandle *h) {
    if (h->readPos >= h->readLength) {
        int n;
        do {
            n = h->compressed ? gzread(static_cast<gzFile>(h->file), h->readBuffer, static_cast<unsigned>(h->readSize))
                              : static_cast<int>(read(h->fd, h->readBuffer, static_cast<size_t>(h->readSize)));
        } while (n < 0 && !h->compressed && errno == EINTR);
        h->readPos = h->readLength = 0;
        if (n < 0) return -2;
        if (n == 0 && h->compressed) {
            // zlib tells a cut or damaged file only through its error state.
            int err = Z_OK;
            gzerror(static_cast<gzFile>(h->file), &err);
            if (err != Z_OK) return -2;
        }
        if (n == 0) return -1;
        h->readLength = n;
    }
    return static_cast<unsigned char>(h->readBuffer[h->readPos++]);
}

bool growLine(EvLogHandle *h, int32_t size) {
    char *p = static_cast<char *>(realloc(h->line, static_cast<size_t>(size)));
    if (p == nullptr) return false;
    h->line = p;
    h->lineSize = size;
    return true;
}

}  // namespace

EvLogHandle *newEvLogHandle(int bufferSize) {
    auto *h = static_cast<EvLogHandle *>(calloc(1, sizeof(EvLogHandle)));
    if (h != nullptr) {
        h->fd = -1;
        h->readSize = bufferSize > 0 ? bufferSize : kDefaultRead;
        h->readBuffer = static_cast<char *>(malloc(static_cast<size_t>(h->readSize)));
        h->line = static_cast<char *>(malloc(kLineStep));
        h->lineSize = kLineStep;
        if (h->readBuffer != nullptr && h->line != nullptr) return h;
        freeEvLogHandle(h);
    }
    vemerrno = VEME_NO_MEM;
    return nullptr;
}

void freeEvLogHandle(EvLogHandle *h) {
    if (h == nullptr) return;
    free(h->readBuffer);
    free(h->line);
    free(h);
}

EvLogHandle *vem_openevlog(const char *path, const char *mode, int bufferSize) {
    if (path == nullptr || mode == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    FILE *f = fopen(path, cloexec(mode).c_str());
    if (f == nullptr) {
        vemerrno = VEME_SYSTEM;
        return nullptr;
    }
    EvLogHandle *h = newEvLogHandle(bufferSize);
    if (h == nullptr) {
        fclose(f);
        vemerrno = VEME_NO_MEM;
        return nullptr;
    }
    h->file = f;
    h->fd = fileno(f);
    h->compressed = 0;
    return h;
}

EvLogHandle *vem_gzopenevlog(const char *path, const char *mode, int bufferSize) {
    if (path == nullptr || mode == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    gzFile f = gzopen(path, cloexec(mode).c_str());
    if (f == nullptr) {
        vemerrno = VEME_SYSTEM;
        return nullptr;
    }
    EvLogHandle *h = newEvLogHandle(bufferSize);
    if (h == nullptr) {
        gzclose(f);
        vemerrno = VEME_NO_MEM;
        return nullptr;
    }
    h->file = f;
    h->compressed = 1;
    return h;
}

int vem_closeevlog(EvLogHandle *h) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    int rc = 0;
    if (h->file != nullptr) {
        // Both closes release the stream even when they fail.
        rc = h->compressed ? gzclose(static_cast<gzFile>(h->file)) : (fclose(static_cast<FILE *>(h->file)) == 0 ? 0 : -1);
        h->file = nullptr;
        h->fd = -1;
    }
    if (rc != Z_OK) {
        vemerrno = VEME_SYSTEM;
        return rc < 0 ? rc : -1;
    }
    freeEvLogHandle(h);
    return 0;
}

// A read error is reported as such (error 31), never taken for the end of
// the file.
char *vem_nextlogline(EvLogHandle *h) {
    vemerrno = 0;
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    if (h->line == nullptr) {
        if ((h->line = static_cast<char *>(malloc(kLineStep))) == nullptr) {
            vemerrno = VEME_NO_MEM;
            return nullptr;
        }
        h->lineSize = kLineStep;
    }
    if (h->file == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    int32_t stored = 0;
    int c = nextByte(h);
    bool comment = c == '#';
    while (c >= 0) {
        if (c == '\n') {
            h->lineNumber++;
            if (comment || stored == 0 || h->line[stored - 1] != '\\') break;
        }
        if (stored >= h->lineSize - 1) {
            if (h->lineSize > INT_MAX - kLineStep || !growLine(h, h->lineSize + kLineStep)) {
                vemerrno = VEME_NO_MEM;
                return nullptr;
            }
        }
        h->line[stored++] = static_cast<char>(c);
        c = nextByte(h);
    }
    if (c == -2) {
        vemerrno = VEME_SYSTEM;
        return nullptr;
    }
    if (c == -1 && stored == 0) {
        vemerrno = VEME_EOF;
        return nullptr;
    }
    h->line[stored] = 0;
    return h->line;
}

int vem_puts(const char *text, EvLogHandle *h) {
    if (h == nullptr || h->file == nullptr || text == nullptr) return -1;
    if (h->compressed) return gzputs(static_cast<gzFile>(h->file), text) < 0 ? -1 : 0;
    return fputs(text, static_cast<FILE *>(h->file)) == EOF ? -1 : 0;
}

int vem_writeQStr(EvLogHandle *h, const char *text) {
    if (h == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return -1;
    }
    size_t len = text != nullptr ? strlen(text) : 0;
    if (len > (static_cast<size_t>(INT_MAX) - 4) / 2) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    auto need = static_cast<int32_t>(2 * len + 4);
    if (h->lineSize < need && !growLine(h, need)) {
        vemerrno = VEME_NO_MEM;
        return -1;
    }
    char *p = h->line;
    *p++ = ' ';
    *p++ = '"';
    for (size_t i = 0; i < len; i++) {
        if (text[i] == '"') {
            *p++ = '"';
        } else if (text[i] == '\n') {
            *p++ = '\\';
        }
        *p++ = text[i];
    }
    *p++ = '"';
    *p = 0;
    if (vem_puts(h->line, h) == -1) {
        vemerrno = VEME_SYSTEM;
        return -1;
    }
    return 0;
}

int vem_stripQStr(const char *source, char *dest) {
    if (source == nullptr || dest == nullptr) return -1;
    const char *s = strchr(source, '"');
    if (s == nullptr) return -1;
    s++;
    char *d = dest;
    while (*s != 0) {
        if (*s == '"') {
            if (s[1] == '"') {
                *d++ = '"';
                s += 2;
                continue;
            }
            *d = 0;
            return static_cast<int>(s - source) + 1;
        }
        if (*s == '\\' && s[1] == '\n') {
            *d++ = '\n';
            s += 2;
            continue;
        }
        *d++ = *s++;
    }
    return -1;
}

char *vem_extractQStr(char **pos, char *dest) {
    if (pos == nullptr || *pos == nullptr || dest == nullptr) {
        vemerrno = VEME_BAD_ARGS;
        return nullptr;
    }
    int n = vem_stripQStr(*pos, dest);
    if (n < 0) {
        vemerrno = VEME_FORMAT;
        return nullptr;
    }
    *pos += n;
    char *copy = strdup(dest);
    if (copy == nullptr) vemerrno = VEME_NO_MEM;
    return copy;
}
