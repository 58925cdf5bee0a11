#include "base/runtime/units.h"

#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "base/runtime/log.h"
#include "base/runtime/log_mask.h"
#include "base/runtime/vq_errno.h"

int unifiedUnit = -1;

// Index 7 (Z) has a letter too, so that a display of an amount scaled all the
// way up never reads past the table.
const char VQD_UNIT_C[] = " KMGTPEZ";

namespace {

constexpr int kMaxUnit = 7;
constexpr uint64_t kRoundBelow = 1048576;  // 1024 * 1024

int unitIndex(char letter)
{
    switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'K': return 1;
    case 'M': return 2;
    case 'G': return 3;
    case 'T': return 4;
    case 'P': return 5;
    case 'E': return 6;
    case 'Z': return 7;
    default: return -1;
    }
}

}  // namespace

int getUnifiedUnit(const char *unit)
{
    if (unifiedUnit != -1)
        return 0;
    if (unit == nullptr || unit[0] == '\0') {
        unifiedUnit = 0;
        return 0;
    }
    const int index = unitIndex(unit[0]);
    const bool suffixOk =
        unit[1] == '\0' || ((unit[1] == 'B' || unit[1] == 'b') && unit[2] == '\0');
    if (index < 0 || !suffixOk) {
        vqerrno = 25;
        unifiedUnit = 0;
        return -1;
    }
    unifiedUnit = index;
    return 0;
}

int64_t convUnifiedUnit(int64_t amount, int n)
{
    if (amount <= 0 || n == 0 || n == -1)
        return amount;
    for (int i = 0; i < n && amount != 0; ++i) {
        if (amount < static_cast<int64_t>(kRoundBelow))
            amount += 512;
        amount /= 1024;
    }
    return amount;
}

uint64_t convBase2UnifiedUnit(uint64_t amount, int from, int to)
{
    const int64_t d = static_cast<int64_t>(to) - from;
    if (amount == 0 || d == 0)
        return amount;
    if (d > 0) {
        for (int64_t i = 0; i < d && amount != 0; ++i) {
            if (amount < kRoundBelow)
                amount += 512;
            amount >>= 10;
        }
        return amount;
    }
    // Towards a smaller unit: saturate before a shift could lose high bits.
    const uint64_t limit = INT64_MAX;
    for (int64_t i = 0; i < -d; ++i) {
        if (amount > (limit >> 10))
            return limit;
        amount <<= 10;
    }
    return amount;
}

float convFloat2UnifiedUnit(float amount, int from, int to)
{
    const int64_t d = static_cast<int64_t>(to) - from;
    if (amount == 0.0f || d == 0)
        return amount;
    // A non-finite amount stays as it is through every step (minus infinity
    // towards larger units is "0.0 or less" at the first).
    if (std::isnan(amount))
        return amount;
    if (std::isinf(amount))
        return (d > 0 && amount < 0.0f) ? 0.0f : amount;
    if (d > 0) {
        for (int64_t i = 0; i < d; ++i) {
            amount /= 1024.0f;
            if (amount <= 0.0f)
                return 0.0f;
        }
        return amount;
    }
    for (int64_t i = 0; i < -d && std::isfinite(amount); ++i)
        amount *= 1024.0f;
    return amount;
}

uint64_t convUnifiedUnit2Bytes(uint64_t amount, int n, uint64_t infinity)
{
    if (amount == 0 || amount == infinity || n == 0 || n == -1)
        return amount;
    for (int i = 0; i < n; ++i) {
        // A shift that would lose high bits is as much "too big" as one
        // that reaches infinity.
        const bool wraps = amount > (UINT64_MAX >> 10);
        if (!wraps)
            amount <<= 10;
        if (wraps || amount >= infinity) {
            if (logclass & LC_TRACE)
                vq_syslog(LOG_DEBUG, "%s: actual value becomes too big, INFINITY will be used instead",
                          "convUnifiedUnit2Bytes");
            return infinity;
        }
    }
    return amount;
}

int adjScaledIntValue(int amount, int unit, int *scaled, int *scaledUnit)
{
    int steps = 0;
    while (amount >= 1024 && unit + steps < kMaxUnit) {
        if (amount < static_cast<int>(kRoundBelow))
            amount += 512;
        amount /= 1024;
        ++steps;
    }
    if (scaled != nullptr)
        *scaled = amount;
    if (scaledUnit != nullptr)
        *scaledUnit = unit + steps;
    return 0;
}

int adjScaledInt2Float(int amount, int unit, float *scaled, int *scaledUnit)
{
    if (amount < 0) {
        if (scaled != nullptr)
            *scaled = static_cast<float>(amount);
        if (scaledUnit != nullptr)
            *scaledUnit = unit;
        return 0;
    }
    double value = amount;
    int steps = 0;
    while (value >= 1024.0 && unit + steps < kMaxUnit) {
        value /= 1024.0;
        ++steps;
    }
    // One decimal, truncated towards zero; 64-bit so that an amount left
    // unscaled at unit 7 cannot overflow the multiplication.
    const double oneDecimal = static_cast<double>(static_cast<int64_t>(value * 10.0)) / 10.0;
    if (scaled != nullptr)
        *scaled = static_cast<float>(oneDecimal);
    if (scaledUnit != nullptr)
        *scaledUnit = unit + steps;
    return 0;
}

int adjScaledFloatValue(float amount, int unit, float *scaled, int *scaledUnit)
{
    int steps = 0;
    while (amount >= 1024.0f && unit + steps < kMaxUnit) {
        amount /= 1024.0f;
        ++steps;
    }
    if (scaled != nullptr)
        *scaled = amount;
    if (scaledUnit != nullptr)
        *scaledUnit = unit + steps;
    return 0;
}
