/*
 * Makes a new P-256 key and a certificate signed with it on construction, and frees both on
 * destruction.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tesvara::test {

// A self-signed certificate for 127.0.0.1, made in memory.
struct SelfSignedCertificate {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    SelfSignedCertificate()
    {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago to an hour ahead, which tolerates small clock differences.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                   -1, -1, 0);
        // Issuer equals subject, and signing comes last because the signature covers the fields
        // set above.
        X509_set_issuer_name(cert, name);
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSignedCertificate()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

} // namespace tesvara::test
