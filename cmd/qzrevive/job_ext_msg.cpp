#include "cmd/qzrevive/job_ext_msg.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/runtime/vq_errno.h"
#include "base/wire/channel.h"
#include "base/wire/socket_io.h"
#include "base/wire/user_identity.h"
#include "base/wire/xdr_prim.h"
#include "batch/core/batch_errno.h"
#include "batch/core/batch_protocol.h"
#include "batch/core/hbd_call.h"
#include "batch/core/request_auth.h"
#include "batch/core/vqb_init.h"
#include "cmd/qzrevive/invoker_file.h"

namespace {

// Base error numbers of the data transfer.
const int kVqeFile = 69;    // "File operation failed"
const int kVqeSocket = 7;   // "A socket operation has failed"

// Batch error numbers of these calls.
const int kNoMessage = 164;     // "No message available"
const int kNotRegular = 165;    // "Not a regular file"
const int kTransferFail = 167;  // "Fail to transfer data"

// Length of the user name buffer.
const int kUserNameSize = 60;

bool_t reqCodec(XDR *xdrs, void *body, VQDHeader *hdr) {
    return xdr_jobExternalMsgReq(xdrs, static_cast<jobExternalMsgReq *>(body), hdr);
}

// The reply of a read, and whether the master sent a body to decode.
struct ReadReply {
    jobExternalMsgReply *reply;
    bool sent;
};

bool_t replyCodec(XDR *xdrs, void *body, VQDHeader *hdr) {
    auto *r = static_cast<ReadReply *>(body);
    r->sent = true;
    return xdr_jobExternalMsgReply(xdrs, r->reply, hdr);
}

void dropSession(int *chfd) {
    if (*chfd >= 0) closeSession(*chfd);
    *chfd = -1;
}

// One request exchange that keeps the connection open in *chfd. 0 when a
// reply came (vqberrno its code); -1 with vqberrno 55 (no buffer) or 61.
int exchange(int code, vqdAuth *auth, jobExternalMsgReq *req, ReadReply *reply, int *chfd) {
    VQDHeader hdr;
    initVQDHeader_(&hdr);
    hdr.opCode = static_cast<int16_t>(code);
    const int cc = vqbExchangeReply_(VQB_ROUTE_MASTER, nullptr, &hdr, auth, req, reqCodec,
                                     xdrsize_jobExternalMsgReq(req), reply, reply != nullptr ? replyCodec : nullptr,
                                     chfd, nullptr, 0);
    if (cc < 0) {
        // Whatever failed on the way, the caller learns of an exchange that
        // did not happen.
        if (vqberrno != VQBE_NO_MEM) vqberrno = VQBE_XDR;
        return -1;
    }
    return 0;
}

// Writes exactly `size` bytes of fd to the channel's socket, EXT_MSG_CHUNK
// at a time. 0, or -1 with vqerrno set.
int sendData(int fd, long size, int chfd) {
    std::vector<char> buf;
    try {
        buf.resize(EXT_MSG_CHUNK);
    } catch (...) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    const int sock = chanSock_(chfd);
    for (long left = size; left > 0;) {
        const int chunk = left < EXT_MSG_CHUNK ? static_cast<int>(left) : EXT_MSG_CHUNK;
        int got = 0;
        while (got < chunk) {
            const ssize_t n = read(fd, buf.data() + got, static_cast<size_t>(chunk - got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<int>(n);
        }
        // The file shrank, or could not be read: the master gets no
        // shorter data than it was told of.
        if (got < chunk) {
            vqerrno = kVqeFile;
            return -1;
        }
        // With a receive time-out configured, a master that stops reading
        // fails the chunk once it has passed; without one, wait as long as
        // it takes.
        const int written = sock < 0                ? -1
                            : _vqb_recvtimeout > 0
                                ? b_write_fix_until(sock, buf.data(), chunk,
                                                    sockio_nowMs_() + static_cast<int64_t>(_vqb_recvtimeout) * 1000)
                                : b_write_fix(sock, buf.data(), chunk);
        if (written < 0) {
            vqerrno = kVqeSocket;
            return -1;
        }
        left -= chunk;
    }
    return 0;
}

char *copyOf(const char *text) { return strdup(text); }

}  // namespace

int vqb_postjobmsg(jobExternalMsgReq *req, const char *dataFile) {
    if (req == nullptr) return -1;
    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    auto refuse = [&auth](int err) {
        xdr_vqdfree(xdrElemCodecOf<xdr_vqdAuth>, &auth, nullptr);
        if (err != 0) vqberrno = err;
        return -1;
    };
    if (req->desc != nullptr && strlen(req->desc) > EXT_MSG_DESC_MAX) return refuse(kTransferFail);
    if (req->jobId <= 0 && req->jobName == nullptr) return refuse(VQBE_BAD_ARG);
    if (req->msgIdx < 0) return refuse(kNoMessage);
    if (req->desc != nullptr && strchr(req->desc, '\n') != nullptr) return refuse(VQBE_BAD_ARG);
    req->options |= EXT_MSG_POST;

    char user[kUserNameSize] = "";
    if (getVQDUser_(user, sizeof user) != 0) return refuse(0);
    char *userName = copyOf(user);
    if (userName == nullptr) return refuse(VQBE_NO_MEM);
    req->userName = userName;
    req->userId = static_cast<int32_t>(getuid());

    int fd = -1;
    req->dataSize = 0;
    if (dataFile != nullptr) {
        // Opened with the invoker's rights; a FIFO or a device is refused,
        // not waited on.
        struct stat st;
        const int opened = openInvokerFile_(dataFile, &fd, &st);
        if (opened == INVOKER_FILE_UNREADABLE) {
            vqerrno = kVqeFile;
            return refuse(0);
        }
        if (opened == INVOKER_FILE_NOT_REGULAR) return refuse(kNotRegular);
        // The size travels as one 32-bit XDR word: a file it cannot carry
        // is refused before anything is sent, never announced cut.
        if (st.st_size > INT32_MAX) {
            close(fd);
            return refuse(kTransferFail);
        }
        req->dataSize = static_cast<long>(st.st_size);
        req->options |= EXT_ATTA_POST;
    }
    auto closeFile = [&fd]() {
        if (fd >= 0) close(fd);
        fd = -1;
    };
    if (req->desc == nullptr) req->desc = copyOf("no description");
    if (req->jobName == nullptr) req->jobName = copyOf("");
    if (req->desc == nullptr || req->jobName == nullptr) {
        closeFile();
        return refuse(VQBE_NO_MEM);
    }
    req->postTime = time(nullptr);

    int chfd = -1;
    if (exchange(BATCH_JOB_MSG_POST, &auth, req, nullptr, &chfd) < 0 || vqberrno != 0) {
        dropSession(&chfd);
        closeFile();
        return -1;
    }
    int rc = 0;
    if (req->dataSize > 0) rc = sendData(fd, req->dataSize, chfd);
    closeFile();
    dropSession(&chfd);
    return rc;
}

int vqb_readjobmsg(jobExternalMsgReq *req, jobExternalMsgReply *reply) {
    if (req == nullptr) return -1;
    if (req->jobId <= 0 && req->jobName == nullptr) {
        vqberrno = VQBE_BAD_JOBID;
        return -1;
    }
    if (req->msgIdx < 0) {
        vqberrno = kNoMessage;
        return -1;
    }
    if (req->userName == nullptr) req->userName = copyOf("");
    if (req->desc == nullptr) req->desc = copyOf("");
    if (req->jobName == nullptr) req->jobName = copyOf("");
    if (req->userName == nullptr || req->desc == nullptr || req->jobName == nullptr) {
        vqberrno = VQBE_NO_MEM;
        return -1;
    }
    req->options |= EXT_MSG_READ;
    req->postTime = time(nullptr);
    req->dataSize = 0;

    vqdAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr) < 0) return -1;
    if (reply != nullptr) {
        reply->desc = nullptr;
        reply->userName = nullptr;
    }
    jobExternalMsgReply scratch{};
    ReadReply in{reply != nullptr ? reply : &scratch, false};
    int chfd = -1;
    const int cc = exchange(BATCH_JOB_MSG_READ, &auth, req, &in, &chfd);
    if (cc < 0 || vqberrno != 0 || !in.sent) {
        // A reply that did not decode may hold part of its texts.
        if (in.sent) xdr_vqdfree(xdrElemCodecOf<xdr_jobExternalMsgReply>, in.reply, nullptr);
        dropSession(&chfd);
        if (in.reply == &scratch) xdr_vqdfree(xdrElemCodecOf<xdr_jobExternalMsgReply>, &scratch, nullptr);
        return -1;
    }
    const bool dataFollows = (req->options & EXT_ATTA_READ) && in.reply->dataStatus == EXT_DATA_AVAIL;
    if (in.reply == &scratch) xdr_vqdfree(xdrElemCodecOf<xdr_jobExternalMsgReply>, &scratch, nullptr);
    if (dataFollows && chfd >= 0) return chanSock_(chfd);
    dropSession(&chfd);
    return 0;
}
