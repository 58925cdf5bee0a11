// Decodes arbitrary bytes as the replies of the cluster administration
// requests; the first byte picks which. The metadata and administrator
// replies go through their codecs, are encoded again within their size bound
// and released through the freeing direction. The configuration and distance
// replies have no codec of their own (the operations read them in place), so
// they reach vem_get_conf and vem_getdistance as the answer of a peer on a
// socket pair; so do the metadata and administrator replies once more, to
// cover what the operations do around their codecs.
//
// First byte: bits 0-2 the reply; for the distance reply the second byte is
// the number of pairs asked for (0 to 63), the body follows it.
#include <pthread.h>
#include <rpc/xdr.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/kernel/vem_admin.h"
#include "grid/kernel/vem_call.h"
#include "grid/transport/link_list.h"
#include "tests/fuzz/grid/kernel/vem_fuzz_reencode.h"

namespace {

const size_t kMaxBody = 65536;

using vemfuzz::reencode;

// Decode, encode again, release through the codec's freeing direction.
template <typename T>
void record(const uint8_t *data, size_t size, bool_t (*codec)(XDR *, T *, vemHeader *),
            int (*bound)(const T *)) {
    std::vector<char> in(data, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    vemHeader hdr;
    initheader(&hdr);
    T rec;
    memset(&rec, 0xA5, sizeof rec);  // decoding must not rely on a zeroed record
    if (codec(&xdrs, &rec, &hdr)) {
        reencode(bound(&rec), [&](XDR *enc) { return codec(enc, &rec, &hdr); });
        XDR fr;
        xdrmem_create(&fr, nullptr, 0, XDR_FREE);
        codec(&fr, &rec, &hdr);
        xdr_destroy(&fr);
    }
    xdr_destroy(&xdrs);
}

// A handle whose daemon is the other end of a socket pair, with the reply
// already waiting there.
struct PairedHandle {
    vem_handle h{};
    vem_libconf_t conf{};
    int peer = -1;

    bool open(int replyOp, const uint8_t *body, size_t len) {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
        h.sock = sv[0];
        peer = sv[1];
        conf.readTimeout = 1;
        h.conf = &conf;
        h.messages = initLink();
        pthread_mutex_init(&h.mutex, nullptr);
        h.mutexCreated = 1;
        vemHeader hdr;
        initheader(&hdr);
        hdr.opcode = replyOp;
        hdr.length = static_cast<int32_t>(len);
        std::vector<char> msg(VEM_HEADER_LEN + len);
        XDR x;
        xdrmem_create(&x, msg.data(), VEM_HEADER_LEN, XDR_ENCODE);
        bool ok = xdr_header(&x, &hdr);
        xdr_destroy(&x);
        if (len > 0) memcpy(msg.data() + VEM_HEADER_LEN, body, len);
        return ok && write(peer, msg.data(), msg.size()) == static_cast<ssize_t>(msg.size());
    }

    ~PairedHandle() {
        if (h.messages != nullptr) {
            while (auto *m = static_cast<vem_message *>(popLink(h.messages))) vem_free_message(m);
            finLink(h.messages);
        }
        if (h.mutexCreated) pthread_mutex_destroy(&h.mutex);
        if (h.sock >= 0) close(h.sock);
        if (peer >= 0) close(peer);
    }
};

void getConf(const uint8_t *body, size_t len) {
    PairedHandle ph;
    if (!ph.open(192, body, len)) return;
    int count = -1;
    vem_confpair *pairs = nullptr;
    int rc = vem_get_conf(&ph.h, &count, &pairs);
    if (rc == 0 && (count < 0 || (count > 0 && pairs == nullptr))) __builtin_trap();
    for (int i = 0; pairs != nullptr && i < count; i++) {
        free(pairs[i].name);
        free(pairs[i].value);
    }
    free(pairs);
}

void getDistance(unsigned numPairs, const uint8_t *body, size_t len) {
    PairedHandle ph;
    if (!ph.open(230, body, len)) return;
    std::vector<vem_hostpair> pairs(numPairs);
    std::vector<vem_hostpair *> list(numPairs);
    char a[] = "hostA", b[] = "hostB", name[] = "tree";
    for (unsigned i = 0; i < numPairs; i++) {
        pairs[i] = {a, b};
        list[i] = &pairs[i];
    }
    vem_distancereq req = {name, static_cast<int32_t>(numPairs), list.data()};
    double *distances = nullptr;
    int n = vem_getdistance(&ph.h, &req, &distances);
    if (n >= 0 && n != static_cast<int>(numPairs)) __builtin_trap();
    free(distances);
}

void getMetadata(const uint8_t *body, size_t len) {
    PairedHandle ph;
    if (!ph.open(214, body, len)) return;
    vem_metadata_req req = {0, 0, nullptr};
    vem_metadata_reply reply;
    memset(&reply, 0, sizeof reply);
    if (vem_getmetadata(&ph.h, &req, &reply) == 0) vem_clear_metadata_reply(&reply);
    if (reply.items != nullptr) __builtin_trap();  // a failed reply leaves nothing behind
}

void getAdmins(const uint8_t *body, size_t len) {
    PairedHandle ph;
    if (!ph.open(216, body, len)) return;
    vem_cluster_admin_info_reply reply;
    memset(&reply, 0, sizeof reply);
    if (vem_getClusterAdmins(&ph.h, 1, &reply) == 0) vem_clear_cluster_admin_info_reply(&reply);
    if (reply.admins != nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > kMaxBody) return 0;
    const uint8_t *body = data + 1;
    size_t len = size - 1;
    switch (data[0] % 8) {
        case 0:
            record<vem_metadata_reply>(body, len, xdr_vem_metadata_reply, xdrsize_vem_metadata_reply);
            break;
        case 1:
            record<vem_cluster_admin_info_reply>(body, len, xdr_vem_cluster_admin_info_reply,
                                                 xdrsize_vem_cluster_admin_info_reply);
            break;
        case 2:
            getConf(body, len);
            break;
        case 3:
            if (len < 1) return 0;
            getDistance(body[0] % 64, body + 1, len - 1);
            break;
        case 4:
            getMetadata(body, len);
            break;
        case 5:
            getAdmins(body, len);
            break;
        default:
            // The configuration reply decoded as the other records too.
            record<vem_metadata_reply>(body, len, xdr_vem_metadata_reply, xdrsize_vem_metadata_reply);
            record<vem_cluster_admin_info_reply>(body, len, xdr_vem_cluster_admin_info_reply,
                                                 xdrsize_vem_cluster_admin_info_reply);
            break;
    }
    return 0;
}
