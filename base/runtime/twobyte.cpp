#include "base/runtime/twobyte.h"

#include <cstdlib>
#include <cstring>

int use_SHIFT_JIS = 0;

void twc_set_shift_jis(int on) { use_SHIFT_JIS = on; }

int isSJIS1(int c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= SJIS1_S1 && b <= SJIS1_E1) || (b >= SJIS1_S2 && b <= SJIS1_E2);
}

int isSJIS2(int c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    return (b >= SJIS2_S1 && b <= SJIS2_E1) || (b >= SJIS2_S2 && b <= SJIS2_E2);
}

namespace {

// True when the switch is on and s[0], s[1] form a two-byte character. A
// trail byte is never 0, so this never looks past the terminator.
bool twoByteAt(const unsigned char *s)
{
    return use_SHIFT_JIS && isSJIS1(s[0]) && isSJIS2(s[1]);
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

}  // namespace

int isSHIFT_JIS(const char *s)
{
    if (s == nullptr)
        return 0;
    return twoByteAt(reinterpret_cast<const unsigned char *>(s)) ? 1 : 0;
}

char *twc_strchr(const char *s, int c)
{
    if (s == nullptr)
        return nullptr;
    const unsigned char want = static_cast<unsigned char>(c);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    size_t i = 0;
    for (; p[i] != '\0'; ++i) {
        if (p[i] == want)
            return const_cast<char *>(s + i);
        if (twoByteAt(p + i))
            ++i;
    }
    return want == '\0' ? const_cast<char *>(s + i) : nullptr;
}

char *twc_strrchr(const char *s, int c)
{
    if (s == nullptr)
        return nullptr;
    const unsigned char want = static_cast<unsigned char>(c);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    const char *last = nullptr;
    for (size_t i = 0; p[i] != '\0'; ++i) {
        if (p[i] == want)
            last = s + i;
        if (twoByteAt(p + i))
            ++i;
    }
    return const_cast<char *>(last);
}

// Both converters rebuild the text in place from the front: every escape is
// replaced by fewer bytes than it occupies, so the write position never
// passes the read position and no copy is needed.

void convertToUTF8(char *s)
{
    if (s == nullptr || std::strstr(s, "\\u") == nullptr)
        return;
    char *out = s;
    const char *in = s;
    while (*in != '\0') {
        if (in[0] != '\\' || in[1] != 'u') {
            *out++ = *in++;
            continue;
        }
        unsigned int p = 0;
        bool hex = true;
        for (int k = 2; k < 6; ++k) {
            const int v = hexValue(in[k]);  // stops at the terminator: not hex
            if (v < 0) {
                hex = false;
                break;
            }
            p = (p << 4) | static_cast<unsigned int>(v);
        }
        if (!hex) {
            *out++ = *in++;
            *out++ = *in++;
            continue;
        }
        if (p >= 1 && p <= 0x7F) {
            *out++ = static_cast<char>(p);
        } else if (p == 0) {
            *out++ = static_cast<char>(0xC0);
            *out++ = static_cast<char>(0x80);
        } else if (p <= 0x7FF) {
            *out++ = static_cast<char>(0xC0 | (p >> 6));
            *out++ = static_cast<char>(0x80 | (p & 0x3F));
        } else {
            *out++ = static_cast<char>(0xE0 | (p >> 12));
            *out++ = static_cast<char>(0x80 | ((p >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (p & 0x3F));
        }
        in += 6;
    }
    *out = '\0';
}

namespace {

void convert8bit(char *s)
{
    char *out = s;
    const char *in = s;
    while (*in != '\0') {
        if (in[0] == '\\' && in[1] == 'x' && (in[2] == '2' || in[2] == '3') && in[3] >= '0' &&
            in[3] <= '7' && in[4] >= '0' && in[4] <= '7') {
            *out++ = static_cast<char>(((in[2] - '0') << 6) | ((in[3] - '0') << 3) | (in[4] - '0'));
            in += 5;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

}  // namespace

void vq_convertInput(int argc, char **argv)
{
    const char *flag = std::getenv("VQD_CONVERT_8BIT_INPUT");
    if (flag == nullptr || !(std::strcmp(flag, "y") == 0 || std::strcmp(flag, "Y") == 0))
        return;
    if (argv == nullptr)
        return;
    for (int i = 0; i < argc; ++i) {
        if (argv[i] != nullptr && std::strstr(argv[i], "\\x") != nullptr)
            convert8bit(argv[i]);
    }
}
