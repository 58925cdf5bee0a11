// The configuration text of request code 19 arrives from the network: feeds
// arbitrary bytes to the fetch's reading step (the in-memory line reader and
// parseLine filling two parameter tables). Inputs whose first byte is odd are
// first decoded as the whole reply record, as the fetch receives it.
#include <rpc/xdr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/conf/conf_from_kio.h"
#include "base/conf/env_file.h"
#include "base/hosts/kio_msg_config.h"
#include "base/conf/line_reader.h"
#include "base/wire/msg_header.h"

namespace {

void apply(char *text) {
    confParamEnt caller[] = {{"VQD_RSH", nullptr}, {"RUK_LOGDIR", nullptr},
                             {"VQD_ENABLE_RUK", nullptr}, {nullptr, nullptr}};
    applyKioConfText_(text, genParams_, caller);
    for (confParamEnt *e = caller; e->paramName != nullptr; e++) {
        if (e->paramValue != nullptr && strlen(e->paramValue) >= 4096) abort();
        free(e->paramValue);
    }
    for (const confParamEnt *e = genParams_; e->paramName != nullptr; e++)
        if (e->paramValue != nullptr && strlen(e->paramValue) >= 4096) abort();
    cleanupConfParams4Base();
    free4words();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 0 && (data[0] & 1) != 0) {
        std::string wire(reinterpret_cast<const char *>(data) + 1, size - 1);
        XDR xdrs;
        xdrmem_create(&xdrs, wire.data(), static_cast<u_int>(wire.size()), XDR_DECODE);
        RUKHeader hdr;
        memset(&hdr, 0, sizeof(hdr));
        hdr.version = 26;
        vqdConfFile rec;
        memset(&rec, 0, sizeof(rec));
        if (xdr_vqdConfFile(&xdrs, &rec, &hdr) && rec.content != nullptr) apply(rec.content);
        xdr_destroy(&xdrs);
        xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
        xdr_vqdConfFile(&xdrs, &rec, &hdr);
        return 0;
    }
    std::string text(reinterpret_cast<const char *>(data), size);
    apply(text.data());  // stops at the first NUL, as a received text does
    return 0;
}
