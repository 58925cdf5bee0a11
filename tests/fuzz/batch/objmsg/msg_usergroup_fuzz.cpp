// Decodes arbitrary bytes as the user, partition, group, compute-unit and
// host-with-group replies. The first byte is the peer's header version, the
// second selects the reply; the rest is the body. A decoded reply is encoded
// again and released; the library's storage is released at the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/wire/xdr_prim.h"
#include "batch/objmsg/msg_usergroup.h"
#include "tests/fuzz/fuzz_xdr.h"

using vqfuzz::decodeEncodeFree;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    VQDHeader hdr;
    unsigned pick;
    std::vector<char> body;
    if (!vqfuzz::splitVersioned(data, size, &hdr, &pick, &body)) return 0;

    switch (pick % 5) {
    case 0: {
        userInfoReply reply;
        memset(&reply, 0, sizeof reply);
        decodeEncodeFree(body, &hdr, xdr_userInfoReply, &reply);
        break;
    }
    case 1: {
        hostPartInfoReply reply;
        memset(&reply, 0, sizeof reply);
        decodeEncodeFree(body, &hdr, xdr_hostPartInfoReply, &reply);
        break;
    }
    case 2: {
        groupInfoReply reply;
        memset(&reply, 0, sizeof reply);
        decodeEncodeFree(body, &hdr, xdr_groupInfoReply, &reply);
        break;
    }
    case 3: {
        groupInfoReply groups;
        memset(&groups, 0, sizeof groups);
        cuInfoReply reply{&groups, nullptr};
        decodeEncodeFree(body, &hdr, xdr_cuInfoReply, &reply);
        break;
    }
    case 4: {
        hostAndHostGrpDataReply reply{nullptr, nullptr};
        decodeEncodeFree(body, &hdr, xdr_hostAndHostGrpDataReply, &reply);
        free(reply.hostReply);
        free(reply.groupReply);
        vqfuzz::freeThrough(xdr_hostDataReply, nullptr, nullptr);
        break;
    }
    }
    msgUserGroupCleanup_();
    return 0;
}
