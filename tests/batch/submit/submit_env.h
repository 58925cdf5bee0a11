// What the submission tests share: a started batch library whose master is
// a loopback test hubd (located through a test information daemon), a
// submission record built from the heap, the master's reply bodies written
// from the reply's field table, and the decoding of the request the test
// hubd recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/wire/auth_block.h"
#include "batch/jobmsg/msg_submit.h"
#include "batch/submit/submit_rec.h"
#include "batch/submit/user_info.h"
#include "tests/batch/core/batchcall_env.h"
#include "tests/support/xdr_bytes.h"

namespace subtest {

using vqtest::Bytes;
using vqtest::Wire;

// The submitHbdReply body at version 27: job number, rejected index, queue,
// error text, array index, an empty set.
inline Bytes replyBody(int job, int index, const std::string &queue, const std::string &text) {
    return Wire().w(static_cast<uint32_t>(job)).w(static_cast<uint32_t>(index)).s(queue).s(text).w(0).w(0).b;
}

// A script block answering a submission (code 1) with `status` and `body`.
inline std::string answer(int status, const Bytes &body = {}, bool repeat = false) {
    return std::string("request op 1") + (repeat ? " repeat" : "") + "\nreply " +
           bctest::hdrHex(status, static_cast<unsigned>(body.size())) + " " + vqtest::hexText(body) + "\n";
}

// A submission record owning its strings (freed with the object).
struct Record {
    submit r;
    std::vector<char *> owned;
    Record() { initSubmit(&r); }
    ~Record() {
        for (char *p : owned) free(p);
        free(r.command);
    }
    char *str(const std::string &s) {
        owned.push_back(strdup(s.c_str()));
        return owned.back();
    }
    // The command is the library's to reallocate: kept in r.command only.
    void command(const std::string &s) {
        free(r.command);
        r.command = strdup(s.c_str());
    }
};

// The decoded request a test hubd recorded: header (16 bytes), block, body.
struct Sent {
    submitReq r{};
    vqdAuth auth{};
    VQDHeader hdr{};
    bool ok = false;
    explicit Sent(const std::vector<uint8_t> &bytes) {
        EXPECT_EQ(allocSubmitReqBuffers_(&r), 0);
        if (bytes.size() < 16) return;
        hdr.opCode = static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
        hdr.version = bytes[4];
        XDR x;
        xdrmem_create(&x, reinterpret_cast<char *>(const_cast<uint8_t *>(bytes.data())) + 16,
                      static_cast<u_int>(bytes.size() - 16), XDR_DECODE);
        ok = xdr_vqdAuth(&x, &auth, &hdr) && xdr_submitReq(&x, &r, &hdr);
        xdr_destroy(&x);
    }
    ~Sent() {
        XDR x;
        xdrmem_create(&x, nullptr, 0, XDR_FREE);
        xdr_submitReq(&x, &r, &hdr);
        xdr_vqdAuth(&x, &auth, &hdr);
        xdr_destroy(&x);
        freeSubmitReqTransfers_(&r);
        freeSubmitReqBuffers_(&r);
    }
};

// A loopback master: information daemon (UDP) and test hubd (TCP), and the
// batch library started on them (once per process: ctest runs each test in
// a process of its own). The environment variables the submission
// path reads are unset.
class Master : public ::testing::Test {
protected:
    void SetUp() override {
        kioPort_ = bctest::startKioPeer(kio);
        ASSERT_GT(kioPort_, 0);
        resetUserInfo_();
        setEsiftAdditonal(nullptr);
    }
    void TearDown() override {
        resetUserInfo_();
        env.reset();
    }
    // Starts the test hubd with `script` and the library.
    void start(const std::string &script, const std::string &conf = "") {
        ASSERT_TRUE(hubd.start(script));
        env = std::make_unique<bctest::BatchEnv>("VQB_HBD_PORT=" + std::to_string(hubd.port()) +
                                                     "\nVQD_KIO_PORT=" + std::to_string(kioPort_) +
                                                     "\nVQB_API_RECVTIMEOUT=5\nVQD_API_RECVTIMEOUT=2"
                                                     "\nVQD_API_CONNTIMEOUT=2\n" +
                                                     conf,
                                                 false);
        env->dir.write("hosts", "127.0.0.1 localhost\n");
        for (const char *k :
             {"VQD_IDGATE_SERVER", "VQD_IDGATE_CLIENT", "VQD_IDGATE_CLUSTERNAME", "VQD_ZQ", "VQD_AUTH",
              "QZPOST_QUIET", "QZPOST_STDERR", "QZPOST_QUIET_INFO", "QZPOST_CHK_RESREQ", "VQB_NTRIES",
              "VQB_DEFAULTQUEUE", "VQB_DEFAULT_RESREQ", "VQB_DEFAULT_USERGROUP", "VQB_JOB_CWD",
              "VQB_SUCCESS_EXIT_VALUES", "VQB_QZPOST_XDR_RETRY", "JOBID_FD"})
            env->env.unset(k);
        ASSERT_TRUE(env->init());
    }
    // The requests the test hubd recorded (it is stopped first).
    std::vector<vqtest::PeerRequest> sent() {
        hubd.stop();
        return hubd.requests();
    }

    int kioPort_ = 0;
    vqtest::TestPeer kio, hubd;
    std::unique_ptr<bctest::BatchEnv> env;
};

}  // namespace subtest
