#pragma once
// One HTTP(S) connection to a server, as the leaderboard client's worker uses it: a request
// at a time, each answered or failed with the reason. The implementation (cpp-httplib, and
// with it OpenSSL) sits in a module of its own, libshunt_http.so next to the program, loaded
// the first time a connection is opened: a game that never goes online never maps TLS, which
// costs some 4 MB of memory at start.
#include <memory>
#include <string>
#include <string_view>

struct HttpOptions {
    std::string origin;  // scheme://host:port
    bool https = false;
    double connectSeconds = 2.0;
    double readSeconds = 5.0;  // each read and write
    std::string caCertPath;    // https: the certificates a server's must be signed by
};

struct HttpReply {
    int status = 0;  // 0: no answer from the server (see `error`)
    std::string body;
    std::string error;
    double retryAfter = -1.0;  // the server's Retry-After in seconds, -1: none
    bool worthRetrying = true;  // false: trying again cannot help (a certificate that fails)
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // GET, POST or PATCH (a JSON body); a non-empty token goes as a bearer token.
    virtual HttpReply Send(std::string_view method, const std::string& path, const std::string& token,
                           const std::string& body) = 0;
    // From any thread: cuts the request in progress short.
    virtual void Stop() = 0;
};

// nullptr with the reason when the module cannot be loaded.
std::unique_ptr<HttpTransport> OpenHttpTransport(const HttpOptions& options, std::string* why);

// What the module exports.
extern "C" HttpTransport* ShuntOpenHttpTransport(const HttpOptions* options);
