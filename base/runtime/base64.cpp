#include "base/runtime/base64.h"

#include <cctype>
#include <cstring>

const char Base64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char Pad64 = '=';

namespace {

// Room every written group needs: four characters, the terminator, one more.
constexpr int kGroupRoom = 6;

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The six-bit value of an alphabet character, or -1.
int sextet(char c) {
    if (c == '\0') return -1;
    const char *pos = std::strchr(Base64, c);
    return pos == nullptr ? -1 : static_cast<int>(pos - Base64);
}

}  // namespace

int encodeBase64(const void *data, int length, char *buf, int bufSize) {
    if (buf == nullptr || bufSize < 1 || length < 0 || (data == nullptr && length > 0)) return -1;
    const auto *in = static_cast<const unsigned char *>(data);
    int out = 0;
    int i = 0;
    for (; length - i >= 3; i += 3) {
        if (bufSize - out < kGroupRoom) return -1;
        unsigned int group = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        buf[out++] = Base64[(group >> 18) & 0x3f];
        buf[out++] = Base64[(group >> 12) & 0x3f];
        buf[out++] = Base64[(group >> 6) & 0x3f];
        buf[out++] = Base64[group & 0x3f];
        buf[out] = '\0';
    }
    int left = length - i;
    if (left == 0) {
        buf[out] = '\0';
        return out + 1;
    }
    if (bufSize - out < kGroupRoom) return -1;
    unsigned int group = in[i] << 16;
    if (left == 2) group |= in[i + 1] << 8;
    buf[out] = Base64[(group >> 18) & 0x3f];
    buf[out + 1] = Base64[(group >> 12) & 0x3f];
    buf[out + 2] = left == 2 ? Base64[(group >> 6) & 0x3f] : Pad64;
    buf[out + 3] = Pad64;
    buf[out + 4] = '\0';
    return out + 5;
}

int decodeBase64(const char *text, void *buf, int bufSize) {
    if (text == nullptr) return -1;
    auto *target = static_cast<unsigned char *>(buf);
    const char *src = text;
    int state = 0;
    int index = 0;
    char ch = '\0';

    while ((ch = *src++) != '\0') {
        if (isSpace(ch)) continue;
        if (ch == Pad64) break;
        int v = sextet(ch);
        if (v < 0) return -1;
        switch (state) {
        case 0:
            if (target != nullptr) {
                if (index >= bufSize) return -1;
                target[index] = static_cast<unsigned char>(v << 2);
            }
            state = 1;
            break;
        case 1:
            if (target != nullptr) {
                if (index + 1 >= bufSize) return -1;
                target[index] |= static_cast<unsigned char>(v >> 4);
                target[index + 1] = static_cast<unsigned char>((v & 0x0f) << 4);
            }
            index++;
            state = 2;
            break;
        case 2:
            if (target != nullptr) {
                if (index + 1 >= bufSize) return -1;
                target[index] |= static_cast<unsigned char>(v >> 2);
                target[index + 1] = static_cast<unsigned char>((v & 0x03) << 6);
            }
            index++;
            state = 3;
            break;
        default:
            if (target != nullptr) {
                if (index >= bufSize) return -1;
                target[index] |= static_cast<unsigned char>(v);
            }
            index++;
            state = 0;
            break;
        }
    }

    if (ch != Pad64) return state == 0 ? index : -1;

    // A pad ended the data: it must close a group correctly.
    ch = *src++;
    if (state == 0 || state == 1) return -1;
    if (state == 2) {
        while (ch != '\0' && isSpace(ch)) ch = *src++;
        if (ch != Pad64) return -1;
        ch = *src++;
    }
    for (; ch != '\0'; ch = *src++) {
        if (!isSpace(ch)) return -1;
    }
    // The partial byte the pad closes must hold no stray bits.
    if (target != nullptr && target[index] != 0) return -1;
    return index;
}
