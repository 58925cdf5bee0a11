/*
 * Runs the loop that waits on a handle's connection, passes notices to the callback table and
 * brings the connection back after a failure. callbacker waits in steps of up to a second, reads
 * under the handle mutex and dispatches after releasing it. A failed read, a poll error or a peer
 * that stays silent leads to recoverAndReport, which wraps recover in the client's callbacks.
 * recover repeats passes of connecting, TLS and logon where used, and registering, then gives the
 * daemon's lists to recoverEvents. The closing flag is looked at again between steps, because the
 * mutex is free during the waits.
 */
#include "grid/kernel/vem_callbacker.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "base/wire/sockaddr_util.h"
#include "grid/kernel/vem_addr.h"
#include "grid/kernel/vem_backup.h"
#include "grid/kernel/vem_basics.h"
#include "grid/kernel/vem_call.h"
#include "grid/kernel/vem_clock.h"
#include "grid/kernel/vem_conf.h"
#include "grid/kernel/vem_errno.h"
#include "grid/kernel/vem_logon.h"
#include "grid/kernel/vem_register.h"
#include "grid/kernel/vem_xdr.h"
#include "grid/transport/block_io.h"
#include "grid/transport/chan_socket.h"
#include "grid/transport/chan_tls.h"
#include "grid/transport/grid_log.h"
#include "grid/transport/log_class.h"
#include "grid/transport/naming_cache.h"
#include "grid/transport/text_scan.h"
#include "grid/transport/thread_prims.h"

void (*vemBeforeReregister_)(vem_handle *h) = nullptr;

namespace {

// Serves both as the poll time of the loop and as the pause after a failed pass, so an idle thread
// notices the closing flag within about a second.
const int kWaitMs = 1000;
// Bytes cleared in peerAddr for each host and the longest address accepted from a lookup; peerAddr
// must have at least this much room.
const int kAddrBuf = 256;
const int kPassesBeforeReread = 10;
const int kErrRegistrationRefused = 19;

// Holds the handle mutex for the enclosing block, so early returns release it too.
struct Lock {
    vem_handle *h;
    explicit Lock(vem_handle *handle) : h(handle) { vem_mutex_lock(&h->mutex); }
    ~Lock() { vem_mutex_unlock(&h->mutex); }
};

bool closing(vem_handle *h) {
    Lock lock(h);
    return h->closing != 0;
}

// A copy of the kept registration's client name (heap) and callback table;
// false when the handle holds no registration with a table.
bool keptCallbacks(vem_handle *h, vem_callbacks *table, char **name) {
    Lock lock(h);
    // Cleared before the first return, so the caller may free the name whatever the result.
    if (name != nullptr) *name = nullptr;
    if (h->registration == nullptr || h->registration->callbacks == nullptr) return false;
    *table = *h->registration->callbacks;
    // When strdup fails the name stays null and the result is still true, so callbacks can be
    // given a null name.
    if (name != nullptr && h->registration->clientName != nullptr)
        *name = strdup(h->registration->clientName);
    return true;
}

// Waits up to ms for input: at once when notices are queued, else on the
// socket. Only this thread replaces the socket, so it is read without the lock.
int waitInput(vem_handle *h, int ms) {
    {
        Lock lock(h);
        // Queued notices have already been taken off the socket, so poll would not report them.
        if (h->messages != nullptr && h->messages->count > 0) return 1;
    }
    struct pollfd pfd = {h->sock, POLLIN, 0};
    return poll(&pfd, 1, ms);
}

// Under the lock: input still there (a call on another thread may have
// consumed it meanwhile).
bool inputNow(vem_handle *h) {
    if (h->messages != nullptr && h->messages->count > 0) return true;
    struct pollfd pfd = {h->sock, POLLIN, 0};
    // The zero time-out keeps the caller from waiting with the mutex held.
    return poll(&pfd, 1, 0) > 0;
}

int writeWhole(vem_handle *h, const char *buf, int n) {
    return h->transportSec ? sslwriteblock(h->ssl, buf, n) : writeblock(h->sock, buf, n);
}

// Skipped means the request could not be encoded, which says nothing about the connection, so the
// loop goes on. Failed means the write fell short and starts a recovery.
enum class KeepAlive { Sent, Skipped, Failed };

// Under the lock: a header-only keep-alive request.
KeepAlive sendKeepAlive(vem_handle *h) {
    char buf[VEM_HEADER_LEN] = {};
    vemHeader hdr;
    initheader(&hdr);
    hdr.opcode = VEM_OP_KEEPALIVE;
    XDR xdrs;
    xdrmem_create(&xdrs, buf, sizeof(buf), XDR_ENCODE);
    bool_t ok = xdr_encodemsg(&xdrs, nullptr, &hdr, nullptr);
    xdr_destroy(&xdrs);
    if (!ok) return KeepAlive::Skipped;
    if (writeWhole(h, buf, VEM_HEADER_LEN) != VEM_HEADER_LEN) return KeepAlive::Failed;
    // Sending restarts the quiet period, which gives the daemon a full read time-out to answer.
    // With a time-out of 60, silence since 0 sends the request at 60; if neither field changes,
    // the recovery starts at 120.
    h->lastTraffic = vem_now();
    h->awaitingReply = 1;
    return KeepAlive::Sent;
}

void callSlotName(void (*slot)(char *), char *name) {
    if (slot != nullptr) slot(name);
}

// The recovery of the thread: slots 4, then 5 or 6. false when the thread ends.
bool recoverAndReport(vem_handle *h) {
    // Stays all null when no registration is kept; the recovery then still runs, but calls nobody.
    vem_callbacks table = {};
    char *name = nullptr;
    keptCallbacks(h, &table, &name);
    // Called without the mutex, on the copied name, which lives until the last callback of this
    // recovery has returned.
    callSlotName(table.connectionLost, name);
    int result = recover(h);
    {
        Lock lock(h);
        h->recovering = 0;
        // Tested before the result, because recover returns 0 for a closing handle too and that
        // must not be reported as recovered.
        if (h->closing) {
            // The handle is being closed: the thread ends without a word.
            h->closing = 0;
            free(name);
            return false;
        }
    }
    // A non-zero result is final: recover has already retried what can be retried, so the thread
    // ends after reporting the code.
    if (result != 0) {
        if (table.recoveryFailed != nullptr) table.recoveryFailed(name, result);
        free(name);
        return false;
    }
    callSlotName(table.recovered, name);
    free(name);
    Lock lock(h);
    // Without this reset the time spent recovering would count as silence, and a request left
    // unanswered on the old connection would start another recovery.
    h->lastTraffic = vem_now();
    h->awaitingReply = 0;
    return true;
}

// This and the next two adapt typed coders to the untyped body argument. The casts are unchecked,
// so each must be paired with a body of its own type.
bool_t registerBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_registerreq(xdrs, static_cast<vem_registerreq *>(body), hdr);
}
bool_t allocInfoBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_allocation_info_reply(xdrs, static_cast<vem_allocation_info_reply *>(body), hdr);
}
bool_t containerInfoBody(XDR *xdrs, void *body, vemHeader *hdr) {
    return xdr_vem_container_info_reply(xdrs, static_cast<vem_container_info_reply *>(body), hdr);
}

bool recoverLogs() { return (vemlogclass & VEM_LC_RECOVER) != 0; }

// Closes the old connection and makes a socket for the family. 0, 1 when the
// handle is closing, -1 when no socket could be made.
int renewSocket(vem_handle *h, int family) {
    Lock lock(h);
    // The closing test and the replacement share one lock, so the flag cannot be set between them
    // by a thread that holds the mutex.
    if (h->closing) return 1;
    // The TLS object goes before the socket under it, and the null keeps a later pass from freeing
    // it again.
    if (h->ssl != nullptr) {
        chan_SSL_free(h->ssl);
        h->ssl = nullptr;
    }
    if (h->sock >= 0) close(h->sock);
    // On failure the handle keeps a negative socket, which the test above then leaves unclosed
    // next time.
    h->sock = _chanClientSocket_(family, 0);
    return h->sock < 0 ? -1 : 0;
}

// Only NoneAnswered is tried again by recoverOnce; Closing ends the recovery with 0 and NoSocket
// ends it with an error.
enum class Walk { Connected, NoneAnswered, Closing, NoSocket };

// One walk over the master list: the first host that resolves and accepts.
Walk connectFirst(vem_handle *h, const std::string &list) {
    std::string text(list);
    // No word can be longer than the whole list, so its length plus the terminator is enough: a
    // list of 20 characters gives 21 bytes.
    std::string word(text.size() + 1, '\0');
    char *cursor = text.data();
    while (_getNextWord_r(&cursor, word.data(), word.size()) != nullptr) {
        struct addrinfo *ai = vem_getAddrinfoByName(word.c_str());
        // An address too long for peerAddr is treated like a name that does not resolve, and the
        // walk goes on to the next word.
        if (ai == nullptr || ai->ai_addr == nullptr || ai->ai_addrlen > static_cast<socklen_t>(kAddrBuf)) {
            rukns_freeaddrinfo(ai);
            continue;
        }
        // Each host gets a new socket, since its address family may differ and the last attempt
        // may have failed on the old one.
        int rc = renewSocket(h, ai->ai_family);
        if (rc != 0) {
            rukns_freeaddrinfo(ai);
            return rc > 0 ? Walk::Closing : Walk::NoSocket;
        }
        // The lookup is given only a host name, so the port is saved from the old address before
        // it is wiped. If peerAddr held port 7000, each following host is tried on 7000 as well.
        int port = sockaddr_getport(h->peerAddr);
        memset(h->peerAddr, 0, kAddrBuf);
        memcpy(h->peerAddr, ai->ai_addr, ai->ai_addrlen);
        sockaddr_setport(h->peerAddr, port);
        rukns_freeaddrinfo(ai);
        if (_chanConnect_(h->sock, h->peerAddr, vem_timeoutMs(h->conf->connTimeout)) >= 0)
            return Walk::Connected;
    }
    return Walk::NoneAnswered;
}

// NextPass makes recoverOnce wait and start over with a new connection; the other failures end the
// recovery, and Closing ends it with 0.
enum class Rereg { Done, NextPass, Refused, NoMemory, Encode, Closing };

// What the re-registration sends, copied from the kept registration under
// the mutex: an unregistration on another thread may release that record
// at any time. False when the handle holds no registration any more.
struct SentRegistration {
    vem_registerreq req = {};
    bool noMemory = false;
    // The strings are this object's own strdup copies, so pass it by reference: a copied object
    // would free them twice.
    ~SentRegistration() {
        free(req.clientName);
        free(req.clientText);
    }
};

bool takeRegistration(vem_handle *h, SentRegistration &out) {
    Lock lock(h);
    const vem_registerreq *kept = h->registration;
    if (kept == nullptr || h->closing) return false;
    // Only the copy loses the bit; the kept record is unchanged. With the bit at value 4, flags of
    // 6 are sent as 2.
    out.req.flags = kept->flags & ~VEM_REG_NOTONRECOVER;
    out.req.flagValue = kept->flagValue;
    out.req.clientName = kept->clientName != nullptr ? strdup(kept->clientName) : nullptr;
    out.req.clientText = kept->clientText != nullptr ? strdup(kept->clientText) : nullptr;
    // A null copy is a memory failure only where the kept string was set; a string that was null
    // is sent as null.
    out.noMemory = (kept->clientName != nullptr && out.req.clientName == nullptr) ||
                   (kept->clientText != nullptr && out.req.clientText == nullptr);
    return true;
}

// Sends the kept registration again (without flag value 4) and reads until
// its reply; the daemon's lists come back in allocs and containers.
Rereg reregister(vem_handle *h, vem_allocation_info_reply *allocs, vem_container_info_reply *containers) {
    if (vemBeforeReregister_ != nullptr) vemBeforeReregister_(h);
    SentRegistration taken;
    if (!takeRegistration(h, taken)) return Rereg::Closing;
    if (taken.noMemory) return Rereg::NoMemory;
    vem_registerreq &sent = taken.req;
    int size = xdrsize_vem_registerreq(&sent) + VEM_HEADER_LEN;
    auto *buf = static_cast<char *>(calloc(1, static_cast<size_t>(size)));
    if (buf == nullptr) return Rereg::NoMemory;
    vemHeader hdr;
    initheader(&hdr);
    // Bit value 2 of the client flags chooses the request: flags of 3 send 129, flags of 1 send 4.
    // Both expect opcode 5 in reply.
    hdr.opcode = (h->clientFlags & 2) ? 129 : 4;
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<u_int>(size), XDR_ENCODE);
    bool_t ok = xdr_encodemsg(&xdrs, &sent, &hdr, registerBody);
    // The encoded length has to be read before the stream is destroyed; it, not the allocated
    // size, is what gets sent.
    int len = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    if (!ok) {
        free(buf);
        return Rereg::Encode;
    }
    char *body = nullptr;
    // This call passes the request; those in the loop below pass none and only read on.
    int got = callcorekd_helper(h, buf, len, &hdr, &body);
    free(buf);
    // Notices before the reply are dropped: reconciliation rebuilds them.
    while (got >= 0 && hdr.opcode != 5) {
        free(body);
        got = callcorekd_helper(h, nullptr, 0, &hdr, &body);
    }
    if (got < 0) {
        if (recoverLogs()) vem_syslog(7, "%s: callcorekd_helper failed", "recover");
        return Rereg::NextPass;
    }
    if (hdr.status != 0) {
        free(body);
        // The daemon's own status goes into the error number, while recover returns the fixed code
        // 19.
        vemerrno = hdr.status;
        return Rereg::Refused;
    }
    // The reply begins with a registration, which must be decoded to bring the stream to the two
    // lists behind it. Only its strings need freeing afterwards.
    vem_registerreq copy = {};
    xdrmem_create(&xdrs, body != nullptr ? body : const_cast<char *>(""), static_cast<u_int>(got),
                  XDR_DECODE);
    const char *failure = nullptr;
    // The order is that of the message: each step starts where the one before stopped, so the
    // first failure ends the chain.
    if (!xdr_arrayelement(&xdrs, &copy, &hdr, registerBody, nullptr))
        failure = "%s: xdr error for register";
    else if (!xdr_arrayelement(&xdrs, allocs, &hdr, allocInfoBody, nullptr))
        failure = "%s: xdr error for allocation info";
    else if (!xdr_arrayelement(&xdrs, containers, &hdr, containerInfoBody, nullptr))
        failure = "%s: xdr error for container info";
    xdr_destroy(&xdrs);
    free(body);
    free(copy.clientName);
    free(copy.clientText);
    if (failure != nullptr) {
        vem_clear_allocationInfoReply(allocs);
        vem_syslog(3, failure, "recover");
        return Rereg::NextPass;
    }
    return Rereg::Done;
}

}  // namespace

int dispatchMsg(vem_handle *h, int kind, void *notice) {
    vem_callbacks t = {};
    // The table is a copy, so callbacks run without the mutex even if another thread drops the
    // registration meanwhile.
    if (!keptCallbacks(h, &t, nullptr)) return -1;
    switch (kind) {
        case VEM_MSG_ALLOCREPLY:
            if (t.allocReply != nullptr) t.allocReply(static_cast<vem_allocreply *>(notice));
            addAllocBackup(h, static_cast<vem_allocreply *>(notice));
            break;
        case VEM_MSG_RECLAIM:
            // A reclaim goes to the callback only; the backup changes when a release notice
            // arrives, in the case further down.
            if (t.reclaim != nullptr) t.reclaim(static_cast<vem_allocreclaim *>(notice));
            break;
        case VEM_MSG_CONTAINERSTATE:
            if (t.containerState != nullptr) t.containerState(static_cast<vem_containerstatechg *>(notice));
            containerStateChgBackup(h, static_cast<vem_containerstatechg *>(notice));
            break;
        case VEM_MSG_HOSTSTATE:
            if (t.hostState != nullptr) t.hostState(static_cast<vem_hoststatechange *>(notice));
            hostStateChgBackup(h, static_cast<vem_hoststatechange *>(notice));
            break;
        case VEM_MSG_RECLAIM_EXT:
            if (t.reclaimExt != nullptr) t.reclaimExt(static_cast<vem_allocreclaim_ext *>(notice));
            break;
        case VEM_MSG_CLIENTDATA:
            if (t.clientData != nullptr) t.clientData(static_cast<vem_datachgnotify *>(notice));
            break;
        case VEM_MSG_RELEASENOTE:
        case VEM_MSG_RELEASENOTE_EXT:
            reclaimAllocBackup(h, notice);
            break;
        // A kind with no case is ignored and still returns 0.
        default:
            break;
    }
    return 0;
}

void *callbacker(void *arg) {
    auto *h = static_cast<vem_handle *>(arg);
    {
        Lock lock(h);
        if (h->closing) return nullptr;
        h->lastTraffic = vem_now();
        h->awaitingReply = 0;
    }
    for (;;) {
        int ready = waitInput(h, kWaitMs);
        // Saved at once, because later calls, the mutex lock among them, may change errno.
        int waitErr = errno;
        vem_mutex_lock(&h->mutex);
        // Looked at before the poll result, so a handle marked closing during the wait is not read
        // from again.
        if (h->closing) {
            vem_mutex_unlock(&h->mutex);
            return nullptr;
        }
        bool recovery = false;
        if (ready > 0) {
            if (!inputNow(h)) {
                vem_mutex_unlock(&h->mutex);
                continue;
            }
            vem_message msg = {};
            int rc = vem_read(h, &msg);
            if (rc == 0) {
                // Released before dispatching, so a slow callback does not block other threads
                // that need the handle.
                vem_mutex_unlock(&h->mutex);
                if (msg.notice != nullptr) dispatchMsg(h, msg.kind, msg.notice);
                vem_clear_message(&msg);
                continue;
            }
            // This result is not taken as a broken connection: the loop simply waits again, while
            // other non-zero results start a recovery.
            if (rc == -2) {
                vem_mutex_unlock(&h->mutex);
                continue;
            }
            recovery = true;
        } else if (ready == 0 || waitErr == EINTR) {
            // A signal is handled like a time-out. With a read time-out of 60 and last traffic at
            // 100, the thread goes on waiting at 159 and acts at 160.
            if (vem_now() - h->lastTraffic < h->conf->readTimeout) {
                vem_mutex_unlock(&h->mutex);
                continue;
            }
            if (h->awaitingReply) {
                recovery = true;
            } else {
                KeepAlive ka = sendKeepAlive(h);
                // A skipped request leaves the time of last traffic as it was, so the next quiet
                // wait tries again.
                if (ka != KeepAlive::Failed) {
                    vem_mutex_unlock(&h->mutex);
                    continue;
                }
                recovery = true;
            }
        } else {
            recovery = true;
        }
        if (recovery) {
            // Set before the mutex is released, so no other thread can take the lock and find a
            // failed connection not marked as recovering.
            h->recovering = 1;
            vem_mutex_unlock(&h->mutex);
            if (!recoverAndReport(h)) return nullptr;
        }
    }
}

namespace {

int recoverOnce(vem_handle *h) {
    std::string list;
    {
        Lock lock(h);
        // The walk uses its own copy, which outlives the configured string when that is replaced
        // below.
        list = h->conf->masterList != nullptr ? h->conf->masterList : "";
    }
    int passes = 0;
    // Every pass that fails, whatever the step, waits a second and counts,
    // so that a master that accepts and then fails is not hammered and the
    // list is read again after ten passes.
    auto failedPass = [&passes] {
        _millisleep_(kWaitMs);
        passes++;
    };
    for (;;) {
        if (closing(h)) return 0;
        if (passes >= kPassesBeforeReread) {
            const char *confPath = h->openParams != nullptr ? h->openParams->confPath : nullptr;
            char *fresh = vem_getconfparam("RUK_MASTER_LIST", confPath);
            if (fresh != nullptr) {
                Lock lock(h);
                free(h->conf->masterList);
                h->conf->masterList = fresh;
                list = fresh;
                // Reset only when a list was read. Otherwise the count stays at ten or more and
                // the next pass asks the configuration again.
                passes = 0;
            }
        }
        Walk walk = connectFirst(h, list);
        if (walk == Walk::Closing) return 0;
        if (walk == Walk::NoSocket) return VEME_SOCKET;
        if (walk == Walk::NoneAnswered) {
            if (recoverLogs()) vem_syslog(7, "%s: retrying to connect to corekd ...", "recover");
            failedPass();
            continue;
        }
        sockNoDelay(h->sock);
        // A reply that stops in mid-message fails after the read time-out.
        sockSetIoTimeout_(h->sock, vem_timeoutMs(h->conf->readTimeout));
        if (h->transportSec) {
            // Kept local until the handshake succeeds; after a failure the handle's TLS pointer is
            // still the null left by renewSocket.
            SSL *ssl = nullptr;
            if (chanSSLConnect(h->sslCtx, &ssl, h->tsParams, "corekd", list.c_str(), h->sock,
                               vem_timeoutMs(h->conf->readTimeout)) != 0) {
                if (recoverLogs())
                    vem_syslog(7, "%s: chanSSLConnect failed (%M), retrying to connect to corekd ...",
                               "recover");
                failedPass();
                continue;
            }
            Lock lock(h);
            h->ssl = ssl;
        }
        bool loggedOn;
        {
            Lock lock(h);
            // A security context means the client had logged on, so the logon must be repeated
            // before registering; otherwise that step is skipped.
            loggedOn = h->secCtx != nullptr;
        }
        if (loggedOn) {
            int rc = recover_logon(h);
            // -2 ends the recovery for good, while -1 costs a pass and starts again from a new
            // connection.
            if (rc == -2) return VEME_AUTH;
            if (rc == -1) {
                failedPass();
                continue;
            }
        }
        vem_allocation_info_reply allocs = {};
        vem_container_info_reply containers = {};
        switch (reregister(h, &allocs, &containers)) {
            case Rereg::NoMemory:
                return VEME_NO_MEM;
            case Rereg::Encode:
                return VEME_XDR;
            case Rereg::Refused:
                return kErrRegistrationRefused;
            case Rereg::Closing:
                return 0;
            case Rereg::NextPass:
                failedPass();
                continue;
            case Rereg::Done:
                break;
        }
        // Reached only after a complete re-registration. The lists are released here afterwards,
        // whatever the outcome.
        int result = recoverEvents(h, &allocs, &containers);
        vem_clear_allocationInfoReply(&allocs);
        vem_clear_containerInfoReply(&containers);
        return result;
    }
}

}  // namespace

int recover(vem_handle *h) {
    // The string copies can throw when memory runs out; an exception leaving the thread's body
    // would end the process, so it becomes an error code.
    try {
        return recoverOnce(h);
    } catch (...) {
        return VEME_NO_MEM;
    }
}
