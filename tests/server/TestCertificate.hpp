#pragma once
// A self-signed certificate made fresh for a test (never stored in the tree): PEM files for the certificate,
// which doubles as the CA a client trusts, and its private key, valid for the given host names and IPs.
#include <string>
#include <vector>

namespace zephlan::testing {

struct TestCertificate {
  std::string certFile;  // PEM certificate (also the CA file to trust)
  std::string keyFile;   // PEM private key
};

// Writes both files into `dir`, named after `name`. `altNames` are "DNS:localhost" or "IP:127.0.0.1".
TestCertificate makeTestCertificate(const std::string& dir, const std::string& name,
                                    const std::vector<std::string>& altNames = {"DNS:localhost", "IP:127.0.0.1"});

}  // namespace zephlan::testing
