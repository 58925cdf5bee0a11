/*
 * Moves resource usage between the system's record, a record of nineteen doubles and a line of
 * text. Conversion to the system record goes through toWhole, which clamps, and splitTime. Reading
 * bounded text first tries a plain scan in place and falls back to sscanf on a copy, while the
 * judging variant keeps only the count. Adding, clearing and the plain scan share the kFields
 * table, whose order must match the text written by vqdRu2Str.
 */
#include "base/runtime/rusage.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/runtime/num_scan.h"

namespace {

// The record's fields in their fixed order, for field-by-field rules.
constexpr double vqdRusage::*kFields[] = {
    &vqdRusage::utime,   &vqdRusage::stime,    &vqdRusage::maxrss,  &vqdRusage::ixrss,
    &vqdRusage::ismrss,  &vqdRusage::idrss,    &vqdRusage::isrss,   &vqdRusage::minflt,
    &vqdRusage::majflt,  &vqdRusage::nswap,    &vqdRusage::inblock, &vqdRusage::oublock,
    &vqdRusage::ioch,    &vqdRusage::msgsnd,   &vqdRusage::msgrcv,  &vqdRusage::nsignals,
    &vqdRusage::nvcsw,   &vqdRusage::nivcsw,   &vqdRusage::exutime,
};
// Only the length is checked here. str2vqdRuN_ stores its nth number through the nth entry, so an
// entry out of order would put values in the wrong fields without any error.
static_assert(sizeof kFields / sizeof kFields[0] == 19);

// Truncates toward zero into an integer type, clamping values the type
// cannot hold; not-a-number is "not available" (-1).
template <typename T>
T toWhole(double v) {
    // This test has to come first: ordered comparisons with not-a-number are false, so the value
    // would reach the final cast, which is undefined for it.
    if (std::isnan(v)) return static_cast<T>(-1);
    constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
    // The maximum of a 64-bit type is not a double; 2^63 is its first value above.
    constexpr double hi = static_cast<double>(std::numeric_limits<T>::max() / 2 + 1) * 2.0;
    if (v <= lo) return std::numeric_limits<T>::min();
    // For a signed 64-bit type hi is 2^62 * 2.0, exact and free of integer overflow; 2^63 itself
    // no longer fits, hence >=.
    if (v >= hi) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

void splitTime(double t, struct timeval *tv) {
    using Sec = decltype(tv->tv_sec);
    using Usec = decltype(tv->tv_usec);
    // 2.25 becomes 2 s and 250000 us, and -0.5 becomes 0 s and -500000 us, as truncation leaves
    // the sign on the fraction. Not-a-number gives -1 s and 0 us.
    Sec sec = toWhole<Sec>(t);
    tv->tv_sec = sec;
    double frac = std::isfinite(t) ? t - static_cast<double>(sec) : 0.0;
    // Clamped seconds leave a fraction outside one second: keep it in range.
    if (frac <= -1.0 || frac >= 1.0 || std::isnan(frac)) frac = 0.0;
    tv->tv_usec = static_cast<Usec>(frac * 1000000.0);
}

}  // namespace

void vq_ruunix2vqd(const struct rusage *u, vqdRusage *v) {
    if (u == nullptr || v == nullptr) return;
    v->utime = static_cast<double>(u->ru_utime.tv_sec) + static_cast<double>(u->ru_utime.tv_usec) / 1000000.0;
    v->stime = static_cast<double>(u->ru_stime.tv_sec) + static_cast<double>(u->ru_stime.tv_usec) / 1000000.0;
    v->maxrss = static_cast<double>(u->ru_maxrss);
    v->ixrss = static_cast<double>(u->ru_ixrss);
    v->ismrss = -1;
    v->idrss = static_cast<double>(u->ru_idrss);
    v->isrss = static_cast<double>(u->ru_isrss);
    v->minflt = static_cast<double>(u->ru_minflt);
    v->majflt = static_cast<double>(u->ru_majflt);
    v->nswap = static_cast<double>(u->ru_nswap);
    v->inblock = static_cast<double>(u->ru_inblock);
    v->oublock = static_cast<double>(u->ru_oublock);
    v->ioch = -1;
    v->msgsnd = static_cast<double>(u->ru_msgsnd);
    v->msgrcv = static_cast<double>(u->ru_msgrcv);
    v->nsignals = static_cast<double>(u->ru_nsignals);
    v->nvcsw = static_cast<double>(u->ru_nvcsw);
    v->nivcsw = static_cast<double>(u->ru_nivcsw);
    v->exutime = -1;
}

void vq_ruvqd2unix(const vqdRusage *v, struct rusage *u) {
    if (v == nullptr || u == nullptr) return;
    splitTime(v->utime, &u->ru_utime);
    splitTime(v->stime, &u->ru_stime);
    using L = decltype(u->ru_maxrss);
    // The clamp for all counters below uses the type of ru_maxrss, so it relies on them sharing
    // that type. A -1 passes through unchanged.
    u->ru_maxrss = toWhole<L>(v->maxrss);
    u->ru_ixrss = toWhole<L>(v->ixrss);
    u->ru_idrss = toWhole<L>(v->idrss);
    u->ru_isrss = toWhole<L>(v->isrss);
    u->ru_minflt = toWhole<L>(v->minflt);
    u->ru_majflt = toWhole<L>(v->majflt);
    u->ru_nswap = toWhole<L>(v->nswap);
    u->ru_inblock = toWhole<L>(v->inblock);
    u->ru_oublock = toWhole<L>(v->oublock);
    u->ru_msgsnd = toWhole<L>(v->msgsnd);
    u->ru_msgrcv = toWhole<L>(v->msgrcv);
    u->ru_nsignals = toWhole<L>(v->nsignals);
    u->ru_nvcsw = toWhole<L>(v->nvcsw);
    u->ru_nivcsw = toWhole<L>(v->nivcsw);
}

int vqdRu2Str(FILE *stream, const vqdRusage *v) {
    if (stream == nullptr || v == nullptr) return -1;
    return std::fprintf(stream,
                        " %1.6f %1.6f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f"
                        " %1.0f %1.0f %1.0f %1.0f %1.0f %1.0f",
                        v->utime, v->stime, v->maxrss, v->ixrss, v->ismrss, v->idrss, v->isrss,
                        v->minflt, v->majflt, v->nswap, v->inblock, v->oublock, v->ioch, v->msgsnd,
                        v->msgrcv, v->nsignals, v->nvcsw, v->nivcsw, v->exutime);
}

int str2vqdRu(const char *text, vqdRusage *v, int *ccount) {
    if (text == nullptr || v == nullptr) return -1;
    int consumed = 0;
    // The fields are written straight into the record, so short text leaves the first n changed
    // and the others as they were. %n is not counted in n and is reached only after the nineteenth
    // number.
    int n = std::sscanf(text,
                        "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf%n",
                        &v->utime, &v->stime, &v->maxrss, &v->ixrss, &v->ismrss, &v->idrss,
                        &v->isrss, &v->minflt, &v->majflt, &v->nswap, &v->inblock, &v->oublock,
                        &v->ioch, &v->msgsnd, &v->msgrcv, &v->nsignals, &v->nvcsw, &v->nivcsw,
                        &v->exutime, &consumed);
    if (n == 19 && ccount != nullptr) *ccount = consumed;
    return n;
}

int str2vqdRuN_(const char *text, const char *end, vqdRusage *v, int *ccount) {
    if (text == nullptr || v == nullptr) return -1;
    // Numbers are held back until all 19 are in, so the fallback starts with the caller's record
    // untouched and leaves the same partial result as str2vqdRu.
    double got[19];
    const char *p = text;
    int n = 0;
    for (; n < 19; n++) {
        size_t took = scanPlainDouble_(p, end, &got[n]);
        if (took == 0) break;
        p += took;
    }
    if (n == 19) {
        int i = 0;
        for (auto field : kFields) v->*field = got[i++];
        if (ccount != nullptr) *ccount = static_cast<int>(p - text);
        return 19;
    }
    // Not all plain: read as the C library reads it.
    std::string copy(text, static_cast<size_t>(end - text));
    // The copy provides the terminating null that sscanf needs. Reading starts again at text, not
    // at p, so the consumed count keeps the same origin; end must not lie before text.
    return str2vqdRu(copy.c_str(), v, ccount);
}

int str2vqdRuJudge_(const char *text, const char *end, int *ccount) {
    if (text == nullptr) return -1;
    const char *p = text;
    for (int n = 0; n < 19; n++) {
        size_t took = scanPlainNumber_(p, end);
        if (took == 0) {
            vqdRusage unkept;
            return str2vqdRuN_(text, end, &unkept, ccount);
        }
        p += took;
    }
    if (ccount != nullptr) *ccount = static_cast<int>(p - text);
    return 19;
}

void vqdRusageAdd_(vqdRusage *acc, const vqdRusage *add) {
    if (acc == nullptr || add == nullptr) return;
    for (auto field : kFields) {
        double a = acc->*field;
        double b = add->*field;
        // 3 and 4 give 7, -1 and 5 give 5, and two missing values stay -1; plain addition would
        // turn -1 and 5 into 4. maxrss follows the same rule, so peaks are summed.
        if (a >= 0 && b >= 0) {
            acc->*field = a + b;
        } else {
            acc->*field = a > b ? a : b;
        }
    }
}

void cleanVqdRusage(vqdRusage *v) {
    if (v == nullptr) return;
    for (auto field : kFields) v->*field = -1;
}

void cleanRusage(struct rusage *u) {
    if (u == nullptr) return;
    // With both parts at -1, vq_ruunix2vqd turns such a time into -1.000001, which vqdRusageAdd_
    // still treats as missing.
    u->ru_utime.tv_sec = -1;
    u->ru_utime.tv_usec = -1;
    u->ru_stime.tv_sec = -1;
    u->ru_stime.tv_usec = -1;
    u->ru_maxrss = -1;
    u->ru_ixrss = -1;
    u->ru_idrss = -1;
    u->ru_isrss = -1;
    u->ru_minflt = -1;
    u->ru_majflt = -1;
    u->ru_nswap = -1;
    u->ru_inblock = -1;
    u->ru_oublock = -1;
    u->ru_msgsnd = -1;
    u->ru_msgrcv = -1;
    u->ru_nsignals = -1;
    u->ru_nvcsw = -1;
    u->ru_nivcsw = -1;
}
