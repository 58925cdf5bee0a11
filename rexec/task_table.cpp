#include "rexec/task_table.h"

#include <cstdlib>
#include <cstring>

#include "base/runtime/vq_errno.h"
#include "base/wire/socket_io.h"
#include "rexec/jex_conn.h"
#include "rexec/jex_framing.h"
#include "rexec/reply_deadline.h"

namespace {

struct TaskTable {
    tidEnt *chains[TID_HASH_SIZE] = {};
};
TaskTable gTable;

tidEnt **chainOf(int rtid) {
    unsigned idx = static_cast<unsigned>(rtid) % TID_HASH_SIZE;
    return &gTable.chains[idx];
}

void freeEntry(tidEnt *ent) {
    if (ent->tMsgQ != nullptr) vqQueueDestroy_(ent->tMsgQ);
    free(ent->host);
    free(ent);
}

}  // namespace

int tid_register(int rtid, int sock, uint16_t taskPort, const char *host, int takesMsgs) {
    tidEnt *ent = static_cast<tidEnt *>(calloc(1, sizeof(tidEnt)));
    char *copy = strdup(host != nullptr ? host : "");
    if (ent == nullptr || copy == nullptr) {
        free(ent);
        free(copy);
        vqerrno = 23;
        return -1;
    }
    ent->rtid = rtid;
    ent->sock = sock;
    ent->host = copy;
    ent->taskPort = taskPort;
    ent->isEOF = takesMsgs ? 0 : 1;
    ent->refCount = takesMsgs ? 2 : 1;
    if (takesMsgs && vqQueueInit_(&ent->tMsgQ, nullptr, tMsgDestroy_) < 0) {
        freeEntry(ent);
        return -1;
    }
    tidEnt **chain = chainOf(rtid);
    ent->link = *chain;
    *chain = ent;
    return 0;
}

tidEnt *tidFindIgnoreConn_(int rtid) {
    for (tidEnt *ent = *chainOf(rtid); ent != nullptr; ent = ent->link)
        if (ent->rtid == rtid) return ent;
    vqerrno = 43;
    return nullptr;
}

tidEnt *tid_find(int rtid) {
    tidEnt *ent = tidFindIgnoreConn_(rtid);
    if (ent != nullptr && ent->sock == -1) {
        vqerrno = 42;
        return nullptr;
    }
    return ent;
}

int tid_remove(int rtid) {
    for (tidEnt **pp = chainOf(rtid); *pp != nullptr; pp = &(*pp)->link) {
        tidEnt *ent = *pp;
        if (ent->rtid != rtid) continue;
        if (--ent->refCount <= 0) {
            *pp = ent->link;
            freeEntry(ent);
        }
        return 0;
    }
    return -1;
}

void tid_lostconnection(int sock) {
    for (tidEnt *chain : gTable.chains)
        for (tidEnt *ent = chain; ent != nullptr; ent = ent->link)
            if (ent->sock == sock) ent->sock = -1;
}

int tidSameConnection_(int sock, int *count, int **list) {
    int n = 0;
    for (tidEnt *chain : gTable.chains)
        for (tidEnt *ent = chain; ent != nullptr; ent = ent->link)
            if (ent->sock == sock) n++;
    int *ids = static_cast<int *>(calloc(static_cast<size_t>(n) + 1, sizeof(int)));
    if (ids == nullptr) {
        vqerrno = 23;
        return -1;
    }
    int i = 0;
    for (tidEnt *chain : gTable.chains)
        for (tidEnt *ent = chain; ent != nullptr; ent = ent->link)
            if (ent->sock == sock) ids[i++] = ent->rtid;
    if (count != nullptr) *count = n;
    if (list != nullptr)
        *list = ids;
    else
        free(ids);
    return 0;
}

void tMsgDestroy_(void *p) {
    tMsg *msg = static_cast<tMsg *>(p);
    if (msg == nullptr) return;
    free(msg->msg);
    free(msg);
}

int enqueueTaskMsg_(int sock, int rtid, VQDHeader *hdr) {
    tidEnt *ent = tid_find(rtid);
    if (ent != nullptr && sock >= 0 && ent->sock != sock) {
        // A message read on one connection is never one of another's tasks.
        ent = nullptr;
        vqerrno = 43;
    }
    if (ent == nullptr) {
        int err = vqerrno;
        if (sock >= 0 && vqDrainBody_(sock, hdr->length, jexReadFix_) < 0) return -1;
        vqerrno = err;
        return -1;
    }
    tMsg *msg = static_cast<tMsg *>(calloc(1, sizeof(tMsg)));
    if (msg == nullptr) {
        vqerrno = 23;
        if (sock >= 0) vqDrainBody_(sock, hdr->length, jexReadFix_);
        return -1;
    }
    int32_t mark = hdr->flags != 0 ? static_cast<int32_t>(hdr->flags) : hdr->reserved0;
    if (sock < 0) {
        msg->type = TMSG_CONN_LOST;
    } else if (mark == -1 && hdr->length == 0) {
        msg->type = TMSG_EOF;
    } else {
        if (hdr->length > VQD_MAX_BODY_LEN) {
            free(msg);
            vqerrno = 2;
            return -1;
        }
        msg->msg = static_cast<char *>(malloc(hdr->length > 0 ? hdr->length : 1));
        if (msg->msg == nullptr) {
            free(msg);
            vqerrno = 23;
            vqDrainBody_(sock, hdr->length, jexReadFix_);
            return -1;
        }
        int len = static_cast<int>(hdr->length);
        if (len > 0 && jexReadFix_(sock, msg->msg, len) != len) {
            tMsgDestroy_(msg);
            vqerrno = 2;
            return -1;
        }
        msg->type = TMSG_DATA;
        msg->len = len;
    }
    if (ent->tMsgQ == nullptr) {
        tMsgDestroy_(msg);
        return 0;
    }
    if (vqQueueDataAppend_(msg, ent->tMsgQ) < 0) {
        tMsgDestroy_(msg);
        return -1;
    }
    return 0;
}

int vqMsgRdy_(int rtid, int *len) {
    tidEnt *ent = tidFindIgnoreConn_(rtid);
    if (ent == nullptr) return -1;
    if (ent->tMsgQ == nullptr) return 0;
    vqQueueEntry *first = ent->tMsgQ->start->forw;
    if (first == ent->tMsgQ->start) return 0;
    if (len != nullptr) *len = static_cast<tMsg *>(first->data)->len;
    return 1;
}

vqReq *vqReqHandCreate_(int rtid, int seqno, int sock, void *extra, vqReqHandler replyHandler,
                        vqReqCallback appCallback, void *appArg) {
    vqReq *req = static_cast<vqReq *>(calloc(1, sizeof(vqReq)));
    if (req == nullptr) {
        vqerrno = 23;
        return nullptr;
    }
    req->rtid = rtid;
    req->seqno = seqno;
    req->sock = sock;
    req->extra = extra;
    req->replyHandler = replyHandler;
    req->appCallback = appCallback;
    req->appArg = appArg;
    return req;
}

int vqReqTest_(vqReq *req) { return req != nullptr && req->completed ? 1 : 0; }

void vqReqFree_(vqReq *req) {
    if (req == nullptr) return;
    // A handle still waiting leaves requestQ first, so that no later reply
    // completes freed storage.
    if (!req->completed && requestQ != nullptr) {
        for (vqQueueEntry *e = requestQ->start->forw; e != requestQ->start; e = e->forw) {
            if (e->data == req) {
                e->data = nullptr;
                vqQueueEntryDestroy_(e, requestQ);
                break;
            }
        }
    }
    free(req->replyBuf);
    free(req);
}

int vqReqCmp_(void *seqno, void *data, int) {
    int key = *static_cast<int *>(seqno);
    const vqReq *req = static_cast<const vqReq *>(data);
    if (req->seqno == key) return 0;
    return req->seqno < key ? -1 : 1;
}

void resetTaskTable_(void) {
    for (tidEnt *&chain : gTable.chains) {
        while (chain != nullptr) {
            tidEnt *next = chain->link;
            freeEntry(chain);
            chain = next;
        }
    }
}
