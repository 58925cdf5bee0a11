/*
 * Recognises one command-line option per call and returns its name, keeping the place between
 * calls in the C library's optind and optarg. my_getopt strips the dash from the current argument
 * and walks the template from left to right, trying each entry whole and then as a prefix. Names
 * it returns are copied into static buffers, so scanning is for one thread at a time. Failures go
 * through report, which looks up the message text and picks its destination.
 */
#include "base/runtime/option_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

#include "base/runtime/i18n.h"
#include "base/wire/log_setup.h"
#include "base/runtime/str_util.h"
#include "base/runtime/twobyte.h"

#ifndef VQ_RELEASE_VERSION
// The banner joins these macros to its text by literal concatenation, so a build that overrides
// one must supply a quoted string.
#define VQ_RELEASE_VERSION "0.0.0"
#endif
#ifndef VQ_BUILD_NUMBER
#define VQ_BUILD_NUMBER "0"
#endif
#ifndef VQ_BUILD_DATE
#define VQ_BUILD_DATE __DATE__
#endif

#if defined(__x86_64__)
#define VQ_BUILD_CPU "x86_64"
#elif defined(__aarch64__)
#define VQ_BUILD_CPU "aarch64"
#elif defined(__powerpc64__)
#define VQ_BUILD_CPU "ppc64"
#else
#define VQ_BUILD_CPU "unknown"
#endif

namespace {

constexpr int kNameSize = 16;
constexpr int kMsgSet = 23;

// The returned option names: one buffer for an exact match, one for a
// match with an attached argument.
struct OptionScannerState {
    char exactName[kNameSize];
    char attachedName[kNameSize];
};
OptionScannerState state;

const char kBanner[] =
    "VQ Client " VQ_RELEASE_VERSION ", build " VQ_BUILD_NUMBER ", " VQ_BUILD_DATE "\n"
    "Copyright (C) the VQ client developers. All rights reserved.\n"
    "Use, copying and distribution are subject to the licence terms.\n"
    "\n"
    "  binary type: linux-" VQ_BUILD_CPU "\n";

char *keepName(char *buf, std::string_view name) {
    size_t n = name.size() < kNameSize - 1 ? name.size() : kNameSize - 1;
    std::memcpy(buf, name.data(), n);
    buf[n] = '\0';
    return buf;
}

// Reports message `num` of the option scanner, given the command's name and
// an option name, on standard error or into the caller's buffer.
void report(int num, const char *defaultText, char **argv, std::string_view option, char **errMsg) {
    // An over-long option name is cut; the message is cut to the buffer anyway.
    char name[1024];
    // The view may point into the middle of the template, where no terminator follows the name,
    // hence the explicit precision.
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(option.size() < sizeof name ? option.size() : sizeof name - 1),
                  option.data());
    const char *cmd = argv[0] != nullptr ? argv[0] : "";
    // The text found here serves as the format, so a translation must keep two %s conversions,
    // command first.
    const char *fmt = _i18n_msg_get(nullptr, kMsgSet, num, defaultText);
    if (errMsg != nullptr && *errMsg != nullptr) {
        std::snprintf(*errMsg, MY_GETOPT_MSG_SIZE, fmt, cmd, name);
    } else {
        std::fprintf(stderr, fmt, cmd, name);
    }
}

char kError[] = ":";

}  // namespace

char *my_getopt(int argc, char **argv, const char *tmpl, char **errMsg) {
    if (argv == nullptr || optind < 0 || optind >= argc) return nullptr;
    const char *arg = argv[optind];
    if (arg == nullptr || arg[0] != '-') return nullptr;

    std::string_view name(arg);
    // A lone "-" keeps its dash and is looked up under that name.
    if (name.size() > 1) {
        name.remove_prefix(1);
        if (name[0] == '-') {
            optind++;
            return nullptr;
        }
    }
    if (tmpl == nullptr) return nullptr;
    optarg = nullptr;

    std::string_view rest(tmpl);
    while (!rest.empty()) {
        size_t term = rest.find_first_of(":|");
        if (term == std::string_view::npos) return kError;
        std::string_view entry = rest.substr(0, term);
        bool takesArg = rest[term] == ':';
        rest.remove_prefix(term + 1);

        if (name == entry) {
            if (takesArg) {
                if (optind + 1 >= argc) {
                    report(650, "%s: option requires an argument -- %s\n", argv, name, errMsg);
                    return kError;
                }
                // The next argument is taken whatever it looks like, even with a leading dash.
                optarg = argv[optind + 1];
                optind += 2;
            } else {
                optind++;
            }
            return keepName(state.exactName, entry);
        }
        // With "J:", "-Jabc" leaves "abc" in optarg, pointing into argv. With "h|help|", "-help"
        // stops at "h" with message 651 and never reaches "help".
        if (name.size() > entry.size() && name.substr(0, entry.size()) == entry) {
            if (!takesArg) {
                report(651, "%s: option cannot have an argument -- %s\n", argv, entry, errMsg);
                return kError;
            }
            optarg = const_cast<char *>(arg) + 1 + entry.size();
            optind++;
            return keepName(state.attachedName, entry);
        }
    }
    // Since optind has not moved, a caller that continues after ":" must advance it or meet the
    // same argument again.
    report(652, "%s: illegal option -- %s\n", argv, name, errMsg);
    return kError;
}

void vq_checkOptionV(int argc, char **argv) { vq_checkOptionV_2(argc, argv, kBanner); }
