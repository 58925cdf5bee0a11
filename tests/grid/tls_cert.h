// Certificates for the TLS tests of the grid client.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tests/support/test_support.h"

namespace vqtest {

// A self-signed certificate with the common name, and its key, as the PEM
// files cert.pem and key.pem in `dir`.
inline void makeTlsCert(const TempDir &dir, const std::string &cn) {
    EVP_PKEY *key = EVP_RSA_gen(2048);
    ASSERT_NE(key, nullptr);
    X509 *x = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -60);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(x, name);
    ASSERT_GT(X509_sign(x, key, EVP_sha256()), 0);
    FILE *f = fopen(dir.file("cert.pem").c_str(), "w");
    PEM_write_X509(f, x);
    fclose(f);
    f = fopen(dir.file("key.pem").c_str(), "w");
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
    X509_free(x);
    EVP_PKEY_free(key);
}

}  // namespace vqtest

namespace vqtest {

// A certificate authority of the tests' own: a self-signed CA certificate
// written as ca.pem in `dir`, and leaf certificates it issues, each with the
// key size, digest and common name a case needs (a name may hold any byte,
// NUL included).
class TlsCa {
public:
    explicit TlsCa(const TempDir &dir) : dir_(dir) {
        key_ = EVP_RSA_gen(2048);
        cert_ = X509_new();
        X509_set_version(cert_, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert_), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert_), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert_), 3600);
        X509_set_pubkey(cert_, key_);
        X509_NAME *name = X509_get_subject_name(cert_);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("test ca"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert_, name);
        addExt(cert_, NID_basic_constraints, "critical,CA:TRUE");
        addExt(cert_, NID_key_usage, "critical,keyCertSign,cRLSign");
        X509_sign(cert_, key_, EVP_sha256());
        write(cert_, nullptr, "ca");
    }
    ~TlsCa() {
        X509_free(cert_);
        EVP_PKEY_free(key_);
    }
    TlsCa(const TlsCa &) = delete;
    TlsCa &operator=(const TlsCa &) = delete;

    std::string caFile() const { return dir_.file("ca.pem"); }
    // Issues <stem>.pem and <stem>-key.pem; the certificate's path. A digest
    // the library will not sign with leaves the certificate unwritten.
    std::string issue(const std::string &stem, const std::string &cn, int bits = 2048,
                      const EVP_MD *md = EVP_sha256()) {
        EVP_PKEY *key = EVP_RSA_gen(static_cast<unsigned>(bits));
        X509 *x = X509_new();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial_);
        X509_gmtime_adj(X509_getm_notBefore(x), -60);
        X509_gmtime_adj(X509_getm_notAfter(x), 3600);
        X509_set_pubkey(x, key);
        X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char *>(cn.data()), static_cast<int>(cn.size()),
                                   -1, 0);
        X509_set_issuer_name(x, X509_get_subject_name(cert_));
        addExt(x, NID_basic_constraints, "critical,CA:FALSE");
        addExt(x, NID_ext_key_usage, "serverAuth");
        if (X509_sign(x, key_, md) > 0) write(x, key, stem);
        X509_free(x);
        EVP_PKEY_free(key);
        return dir_.file(stem + ".pem");
    }
    std::string keyOf(const std::string &stem) const { return dir_.file(stem + "-key.pem"); }

private:
    static void addExt(X509 *x, int nid, const char *value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
        X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (ext == nullptr) return;
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    void write(X509 *x, EVP_PKEY *key, const std::string &stem) const {
        FILE *f = fopen(dir_.file(stem + ".pem").c_str(), "w");
        PEM_write_X509(f, x);
        fclose(f);
        if (key == nullptr) return;
        f = fopen(dir_.file(stem + "-key.pem").c_str(), "w");
        PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
        fclose(f);
    }

    const TempDir &dir_;
    EVP_PKEY *key_ = nullptr;
    X509 *cert_ = nullptr;
    long serial_ = 1;
};

}  // namespace vqtest
