// Decodes arbitrary bytes as cluster and shared-resource messages of the
// information daemon. The first byte is the peer's header version, the
// second selects the message; the rest is the body. A decoded message is
// encoded again and released.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/hosts/kio_msg_cluster.h"
#include "base/wire/xdr_prim.h"
#include "tests/fuzz/fuzz_xdr.h"

namespace {

template <typename Rec>
void run(const std::vector<char> &body, RUKHeader *hdr, bool_t (*codec)(XDR *, Rec *, RUKHeader *)) {
    auto rec = std::make_unique<Rec>();
    memset(rec.get(), 0, sizeof(Rec));
    vqfuzz::decodeEncodeFree(body, hdr, codec, rec.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RUKHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 8) {
    case 0: {
        auto tables = std::make_unique<shortVqInfo>();
        memset(tables.get(), 0, sizeof *tables);
        clusterInfoReply reply{0, tables.get(), nullptr};
        vqfuzz::decodeEncodeFree(body, &hdr, xdr_clusterInfoReply, &reply);
        break;
    }
    case 1:
        run(body, &hdr, xdr_resourceInfoReply);
        break;
    case 2:
        run(body, &hdr, xdr_cInfo);
        break;
    case 3:
        run(body, &hdr, xdr_clusterList);
        break;
    case 4:
        run(body, &hdr, xdr_liveHostReplay);
        break;
    case 5:
        run(body, &hdr, xdr_clusterInfoReq);
        break;
    case 6:
        run(body, &hdr, xdr_vqdLiveConf);
        break;
    case 7:
        run(body, &hdr, xdr_resourceInfoReq);
        break;
    }
    kioMsgClusterCleanup_();
    kioMsgHostCleanup_();
    return 0;
}
