#pragma once
// A throw-away certificate authority for loopback TLS tests, made with the openssl command line: a CA and
// a server certificate for 127.0.0.1 signed by it. Nothing here is ever trusted outside the test.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

struct TestCa {
    std::filesystem::path caFile;      // the CA certificate, to trust
    std::filesystem::path serverCert;  // server certificate for IP 127.0.0.1, signed by the CA
    std::filesystem::path serverKey;
};

// Makes the files under `dir` (created). False when openssl failed.
inline bool MakeTestCa(const std::filesystem::path& dir, TestCa& out) {
    std::filesystem::create_directories(dir);
    const std::string d = dir.string();
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string quiet = " >/dev/null 2>&1";
    const std::string commands[] = {
        "openssl req -x509" + key + "-keyout '" + d + "/ca.key' -out '" + d +
            "/ca.pem' -days 2 -subj '/CN=Drill Test CA'" + quiet,
        "openssl req" + key + "-keyout '" + d + "/server.key' -out '" + d +
            "/server.csr' -subj '/CN=127.0.0.1'" + quiet,
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > '" + d + "/ext.cnf'",
        "openssl x509 -req -in '" + d + "/server.csr' -CA '" + d + "/ca.pem' -CAkey '" + d +
            "/ca.key' -CAcreateserial -out '" + d + "/server.pem' -days 2 -extfile '" + d + "/ext.cnf'" +
            quiet,
    };
    for (const std::string& command : commands) {
        if (std::system(command.c_str()) != 0) {
            return false;
        }
    }
    out = {dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    return true;
}

}  // namespace test_support
