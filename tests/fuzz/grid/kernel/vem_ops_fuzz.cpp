// Decodes arbitrary bytes with the reply and request decoders of the kernel
// operation families, or walks them as an end-chunk answer; the first byte
// picks which. What decoded is encoded again within its size bound where the
// family has one, then released.
#include <pthread.h>
#include <rpc/xdr.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_chunk.h"
#include "grid/kernel/vem_consumer_ops.h"
#include "grid/kernel/vem_consumerhosts.h"
#include "grid/kernel/vem_container_ops.h"
#include "grid/kernel/vem_hostctl.h"
#include "grid/kernel/vem_rbac.h"
#include "grid/kernel/vem_resplan.h"
#include "grid/kernel/vem_user_ops.h"
#include "grid/transport/link_list.h"
#include "tests/fuzz/grid/kernel/vem_fuzz_reencode.h"

namespace {

using vemfuzz::reencode;

// T has to be named by the caller because it appears in no parameter; the other types are deduced.
// The same codec serves both directions, as the stream it is given decides whether it reads or
// writes. After a failed decoding the function returns without calling clear, so whatever the
// codec allocated before failing is not released here.
template <typename T, typename D, typename S, typename C>
void record(XDR *xdrs, vemHeader *hdr, D decode, S size, C clear) {
    T rec{};
    if (!decode(xdrs, &rec, hdr)) return;
    // The bound is computed from the decoded record before encoding starts, and reencode traps
    // when the codec cannot fit the record into it.
    reencode(size(&rec), [&](XDR *enc) { return decode(enc, &rec, hdr); });
    clear(&rec);
}

// Hands the bytes to vemChunkReplies as the answer to three outstanding requests. The handle is
// zeroed except for the mutex and the message list, which are set up before the call and torn down
// after it.
void chunkAnswer(const uint8_t *data, size_t size) {
    vem_handle h{};
    pthread_mutex_init(&h.mutex, nullptr);
    h.messages = initLink();
    vem_chunkret rets[3] = {};
    vem_chunkitem items[3] = {};
    vem_chunkitem *list[3];
    for (int i = 0; i < 3; i++) {
        // The middle request differs from its neighbours, so one answer can meet both kinds: items
        // 0 and 2 expect opcode 15 and have a callback, item 1 expects 17 and has none. Each item
        // points at its own slot in rets, which keeps the three results apart.
        items[i].replyOpcode = i == 1 ? 17 : 15;
        items[i].replyHandler = i == 1 ? nullptr : vem_startcontainer_callback;
        items[i].ret = &rets[i];
        rets[i].api = VEM_CHUNK_API(vem_startcontainer);
        list[i] = &items[i];
    }
    // A copy, because the fuzzer's input is const and must not be changed, while the walk gets a
    // writable pointer.
    std::vector<char> answer(data, data + size);
    vemChunkReplies(&h, list, 3, answer.data(), static_cast<int>(answer.size()));
    // The slots were zeroed, so a request that got no result frees a null pointer, which does
    // nothing.
    for (vem_chunkret &r : rets) free(r.result);
    while (auto *msg = static_cast<vem_message *>(popLink(h.messages))) vem_free_message(msg);
    // The list is finished only after the loop above has popped and freed each message still
    // queued on it.
    finLink(h.messages);
    pthread_mutex_destroy(&h.mutex);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    // Taken before the stream is set up, since the chunk walk wants the raw bytes. It also means
    // that the default case of the switch below is reached by 14 alone.
    if (data[0] % 16 == 15) {
        chunkAnswer(data + 1, size - 1);
        return 0;
    }
    std::vector<char> in(data + 1, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, in.data(), static_cast<u_int>(in.size()), XDR_DECODE);
    vemHeader hdr;
    initheader(&hdr);
    // Bit 4 selects the header version independently of the record: 0x08 decodes a container start
    // request with version 6, 0x18 the same request with version 5.
    hdr.version = data[0] & 0x10 ? 5 : 6;
    switch (data[0] % 16) {
        case 0:
            record<vem_userinfo_reply>(&xdrs, &hdr, xdr_vem_userinfo_reply, xdrsize_vem_userinfo_reply,
                                       vem_clear_userInfoReply);
            break;
        case 1:
            record<vem_permissioninfo_reply>(&xdrs, &hdr, xdr_vem_permissioninfo_reply,
                                             xdrsize_vem_permissioninfo_reply, vem_clear_permissionInfoReply);
            break;
        case 2:
            record<vem_rbacroleinfo_reply>(&xdrs, &hdr, xdr_vem_rbacroleinfo_reply,
                                           xdrsize_vem_rbacroleinfo_reply, vem_clear_rbacroleInfoReply);
            break;
        case 3:
            record<vem_userlist_t>(&xdrs, &hdr, xdr_vem_userlist_t, xdrsize_vem_userlist_t,
                                   vem_clear_userlist);
            break;
        case 4:
            record<vem_consumer_reply>(&xdrs, &hdr, xdr_vem_consumer_reply, xdrsize_vem_consumer_reply,
                                       vem_clear_consumer_reply);
            break;
        case 5:
            record<vem_hostslotinfo4group_reply>(&xdrs, &hdr, xdr_vem_hostslotinfo4group_reply,
                                                 xdrsize_vem_hostslotinfo4group_reply,
                                                 vem_clear_hostslotinfo4groupReply);
            break;
        case 6: {
            vem_hostgroupinfo *groups = nullptr;
            int count = 0;
            if (xdr_vem_hostgroupinfo_reply(&xdrs, &groups, &count, &hdr)) {
                // No single function bounds this reply, so the bound is summed: 4 bytes, then each
                // group's own bound plus 4. Two groups of 30 and 50 give 4 + 34 + 54 = 92. An
                // empty reply must fit in 4.
                int bound = 4;
                for (int i = 0; i < count; i++) bound += xdrsize_vem_hostgroup(&groups[i]) + 4;
                reencode(bound,
                         [&](XDR *e) { return xdr_vem_hostgroupinfo_reply(e, &groups, &count, &hdr); });
                vem_free_hostgroupinfo_reply(groups, count);
            }
            break;
        }
        case 7: {
            vem_consumerhosts *entries = nullptr;
            int count = 0;
            // Decoded and released only; the entries are not encoded again.
            if (xdr_vem_consumerhosts_reply(&xdrs, &entries, &count, &hdr))
                vem_clear_consumerhosts_reply(&entries, count);
            break;
        }
        case 8: {
            vem_container_start_req *r = nullptr;
            if (xdr_vem_container_start_req(&xdrs, &r, &hdr)) {
                reencode(xdrsize_vem_container_start_req(r),
                         [&](XDR *e) { return xdr_vem_container_start_req(e, &r, &hdr); });
                vem_free_containerStartReq(r);
            }
            break;
        }
        case 9: {
            vem_container_start_reply *r = nullptr;
            if (xdr_vem_container_start_reply(&xdrs, &r, &hdr)) vem_free_containerStartReply(r);
            // The stream is not rewound, so this decoder starts wherever the start reply's decoder
            // stopped, whether or not that one succeeded.
            vem_container_signal_reply *s = nullptr;
            if (xdr_vem_container_signal_reply(&xdrs, &s, &hdr)) vem_free_containerSignalReply(s);
            break;
        }
        case 10: {
            vem_params p{};
            if (xdr_vem_params(&xdrs, &p, &hdr)) {
                XDR f;
                // Setting the operation is enough here, as freeing moves no bytes through the
                // stream.
                f.x_op = XDR_FREE;
                xdr_vem_params(&f, &p, &hdr);
            }
            break;
        }
        case 11: {
            vem_role roles[2] = {};
            for (vem_role &r : roles)
                if (!xdr_vem_role(&xdrs, &r, &hdr)) break;
            // Unlike record, this clears both roles even when decoding stopped early; they were
            // zeroed first, so a role that was never reached holds only null pointers.
            for (vem_role &r : roles) vem_clear_role(&r);
            break;
        }
        case 12: {
            char *text = nullptr;
            if (xdr_vem_csmtree_reply(&xdrs, &text, &hdr)) free(text);
            vem_get_avail_resources_for_consumer_reply r;
            xdr_vem_get_avail_resources_for_consumer_reply(&xdrs, &r, &hdr);
            break;
        }
        case 13:
            record<vem_rbac_role>(&xdrs, &hdr, xdr_vem_rbac_role, xdrsize_vem_rbac_role, vem_clear_rbac_role);
            break;
        default: {
            // The request decoders, one after the other over the same bytes.
            vem_container_signal_req *r = nullptr;
            if (xdr_vem_container_signal_req(&xdrs, &r, &hdr)) vem_free_containerSignalReq(r);
            // Each decoder from here on continues at the position where the one before it stopped,
            // so a short input may leave the later ones with nothing to read.
            record<vem_hostslotinfo4group_req>(&xdrs, &hdr, xdr_vem_hostslotinfo4group_req,
                                               xdrsize_vem_hostslotinfo4group_req,
                                               [](vem_hostslotinfo4group_req *q) {
                                                   // The codec's freeing direction serves as the clear
                                                   // function. The lambda captures nothing and so has
                                                   // no header to pass; the codec must accept a null
                                                   // one when freeing.
                                                   XDR f;
                                                   f.x_op = XDR_FREE;
                                                   xdr_vem_hostslotinfo4group_req(&f, q, nullptr);
                                               });
            record<vem_activatehostreq>(&xdrs, &hdr, xdr_vem_activatehostreq, xdrsize_vem_activatehostreq,
                                        vem_clear_activatehostreq);
            record<vem_controlhostreq>(&xdrs, &hdr, xdr_vem_controlhostreq, xdrsize_vem_controlhostreq,
                                       vem_clear_controlhostreq);
            record<vem_rbacreq>(&xdrs, &hdr, xdr_vem_rbacreq, xdrsize_vem_rbacreq, vem_clear_rbacreq);
            record<vem_user>(&xdrs, &hdr, xdr_vem_user, xdrsize_vem_user, vem_clear_user);
            vem_setcsmtree plan{};
            if (xdr_vem_setcsmtree(&xdrs, &plan, &hdr)) {
                // The plan itself lives on the stack, so only its two decoded strings are freed.
                free(plan.path);
                free(plan.text);
            }
            char *consumer = nullptr, *second = nullptr;
            // Both strings come back through separate pointers and belong to the caller once
            // decoding succeeds.
            if (xdr_vem_get_avail_resources_for_consumer_req(&xdrs, &consumer, &second, &hdr)) {
                free(consumer);
                free(second);
            }
            break;
        }
    }
    xdr_destroy(&xdrs);
    return 0;
}
