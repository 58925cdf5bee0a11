// Appending a text to a file that several processes append to (the logs):
// the text goes in with one write, so that nothing another process writes
// comes between its pieces; to a pipe or a socket it goes whole.
#pragma once

#include <cstddef>
#include <sys/types.h>

// Appends len bytes of text to fd (opened with O_APPEND) with one write,
// made again only when a signal interrupted it before anything went in. On
// a regular file a short write (a full file system) is cut back off while
// nothing stands behind it, so that the next text is never glued to a torn
// one. On anything else (a pipe, a terminal, a socket: standard error) a
// short write, as a signal gives one there while the write waits for room,
// is followed by writes of the rest. true when the whole text went in.
// writeFn (null: write(2)) lets a test make the file system full or the
// writes short.
bool appendWhole(int fd, const char *text, size_t len,
                 ssize_t (*writeFn)(int fd, const void *buf, size_t len) = nullptr);
