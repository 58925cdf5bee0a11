// Decodes arbitrary bytes as a configuration-file record of the information
// daemon. The first byte is the peer's header version, the rest the body.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/kio_msg_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    RUKHeader hdr;
    memset(&hdr, 0, sizeof(hdr));
    hdr.version = data[0];
    std::vector<char> body(data + 1, data + size);

    vqdConfFile rec;
    memset(&rec, 0, sizeof(rec));
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
    bool ok = xdr_vqdConfFile(&xdrs, &rec, &hdr);
    xdr_destroy(&xdrs);
    if (ok) {
        // A decoded record encodes again and is released completely.
        std::vector<char> out(body.size() + 64);
        XDR enc;
        xdrmem_create(&enc, out.data(), static_cast<u_int>(out.size()), XDR_ENCODE);
        xdr_vqdConfFile(&enc, &rec, &hdr);
        xdr_destroy(&enc);
        XDR fr;
        xdrmem_create(&fr, nullptr, 0, XDR_FREE);
        xdr_vqdConfFile(&fr, &rec, &hdr);
        xdr_destroy(&fr);
    }
    return 0;
}
