// --tls-cert/--tls-key: the server speaks HTTPS itself with a certificate it is given.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdio>

#include "ServerTestSupport.h"

namespace {
// A self-signed certificate for 127.0.0.1, valid for a day, written as PEM files.
bool WriteSelfSigned(const std::string& certFile, const std::string& keyFile) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    bool ok = key && cert;
    if (ok) {
        // The fields are filled in before X509_sign, because the signature covers them and a later
        // change would make it invalid.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), 0);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer and subject are the same name and the certificate's own key signs it, which is
        // what makes it self-signed.
        X509_set_issuer_name(cert, name);
        ok = X509_sign(cert, key, EVP_sha256()) > 0;
    }
    if (ok) {
        std::FILE* c = std::fopen(certFile.c_str(), "w");
        std::FILE* k = std::fopen(keyFile.c_str(), "w");
        // The && chain stops at the first failure, so nothing is written unless both files opened.
        // Each file is then closed only if it did.
        ok = c && k && PEM_write_X509(c, cert) == 1 && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
        if (c) std::fclose(c);
        if (k) std::fclose(k);
    }
    // Both free functions accept null, so this also covers a key or certificate that could not be
    // created.
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

TEST(TlsTest, ServesHttpsWithTheGivenCertificateAndRefusesAKeyThatIsNotOne) {
    TempFolder folder;
    const std::string cert = folder.path + "/cert.pem", key = folder.path + "/key.pem";
    ASSERT_TRUE(WriteSelfSigned(cert, key));
    ServerConfig config = TestServer::Config();
    config.tlsCert = cert;
    config.tlsKey = key;
    // No workers: this test posts no scores, so there is nothing to verify.
    TestServer server("sqlite:" + folder.path + "/lb.db", config, {}, 0);
    EXPECT_EQ(server.Origin().rfind("https://127.0.0.1:", 0), 0u) << server.Origin();

    httplib::SSLClient tls("127.0.0.1", server.Port());
    tls.enable_server_certificate_verification(false);  // self-signed
    auto res = tls.Get("/healthz");
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    auto page = tls.Get("/leaderboards/shunt_best_scores");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Plain HTTP to the same port gets no answer.
    httplib::Client plain("127.0.0.1", server.Port());
    plain.set_read_timeout(2, 0);
    auto refused = plain.Get("/healthz");
    // The client may see a dropped connection or an error status; either passes, and only a 200
    // over plain HTTP fails.
    EXPECT_TRUE(!refused || refused->status != 200);

    ServerConfig wrong = TestServer::Config();
    wrong.tlsCert = cert;
    // The file exists and is readable PEM but holds no private key, so Bind has to fail on its
    // content, not on a missing file.
    wrong.tlsKey = cert;  // not a key
    Metrics metrics;
    auto storage = OpenStorage("sqlite:" + folder.path + "/other.db", 1);
    LeaderboardServer bad(*storage, metrics, nullptr, wrong);
    std::string why;
    EXPECT_FALSE(bad.Bind(&why));
    EXPECT_NE(why.find("cannot load the TLS certificate"), std::string::npos) << why;
    // A certificate without a key is refused in Bind too, with a message of its own.
    ServerConfig half = TestServer::Config();
    half.tlsCert = cert;
    LeaderboardServer halfway(*storage, metrics, nullptr, half);
    EXPECT_FALSE(halfway.Bind(&why));
    EXPECT_NE(why.find("go together"), std::string::npos) << why;
}
}  // namespace
