/*
 * Builds a self-signed P-256 certificate with OpenSSL and writes it and its key as PEM files.
 * Names, dates, public key and extensions are all set before the signing, because the signature
 * covers them. A step that fails its check ends in std::runtime_error.
 */
#include "tests/server/TestCertificate.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>

namespace zephlan::testing {

namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* cert, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The certificate is both issuer and subject here, which suits a self-signed one and lets "hash"
  // read its public key. The key must therefore be set before this is called.
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(ext);
}

}  // namespace

TestCertificate makeTestCertificate(const std::string& dir, const std::string& name,
                                    const std::vector<std::string>& altNames) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  check(key != nullptr, "key");
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  X509* c = cert.get();
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(c, 2);
  // The mask keeps 31 bits, so the serial is not negative even where long has 32 bits.
  ASN1_INTEGER_set(X509_get_serialNumber(c), static_cast<long>(std::random_device{}() & 0x7fffffff));
  // Valid from an hour ago, so a clock slightly behind still accepts it, until two days from now.
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 2 * 86400);
  X509_set_pubkey(c, key.get());
  X509_NAME* subject = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1,
                             0);
  // Issuer equal to subject is what makes it self-signed in name.
  X509_set_issuer_name(c, subject);
  std::string alt;
  for (const auto& a : altNames) alt += (alt.empty() ? "" : ",") + a;
  if (!alt.empty()) addExtension(c, NID_subject_alt_name, alt);
  addExtension(c, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(c, NID_key_usage, "critical,digitalSignature,keyCertSign");
  addExtension(c, NID_subject_key_identifier, "hash");
  // X509_sign returns the signature's size, and 0 on failure.
  check(X509_sign(c, key.get(), EVP_sha256()) > 0, "sign");

  TestCertificate out{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
  FILE* f = std::fopen(out.certFile.c_str(), "wb");
  check(f && PEM_write_X509(f, c) == 1, "write certificate");
  std::fclose(f);
  f = std::fopen(out.keyFile.c_str(), "wb");
  check(f && PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "write key");
  std::fclose(f);
  return out;
}

}  // namespace zephlan::testing
