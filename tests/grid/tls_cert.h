// Certificates for the TLS tests of the grid client.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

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
