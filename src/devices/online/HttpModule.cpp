// libshunt_http.so: HttpTransport over cpp-httplib (and OpenSSL for https), loaded by
// OpenHttpTransport only when the game first goes online.
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "devices/online/HttpTransport.h"

namespace {
std::string ErrorText(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return "connection refused or unreachable";
        case httplib::Error::ConnectionTimeout: return "timed out connecting";
        case httplib::Error::Read: return "timed out or cut off reading the answer";
        case httplib::Error::Write: return "cut off sending the request";
        case httplib::Error::SSLConnection: return "TLS handshake failed";
        case httplib::Error::SSLServerVerification: return "the server's TLS certificate was not accepted";
        case httplib::Error::Canceled: return "cancelled";
        default: return "request failed (" + httplib::to_string(error) + ")";
    }
}

class HttplibTransport final : public HttpTransport {
public:
    explicit HttplibTransport(const HttpOptions& options) : http_(options.origin) {
        auto micros = [](double seconds) {
            return std::chrono::microseconds(static_cast<std::int64_t>(std::max(0.0, seconds) * 1e6));
        };
        http_.set_connection_timeout(micros(options.connectSeconds));
        http_.set_read_timeout(micros(options.readSeconds));
        http_.set_write_timeout(micros(options.readSeconds));
        // A connection per request: a game sends a few a minute, and an idle kept one would
        // hold one of the server's threads (and its shutdown) for nothing.
        http_.set_keep_alive(false);
        if (options.https) {
            // Always verified: the token goes in every post.
            std::error_code ec;
            if (!options.caCertPath.empty())
                http_.set_ca_cert_path(options.caCertPath.c_str());
            else if (std::filesystem::exists("/etc/ssl/certs/ca-certificates.crt", ec))
                http_.set_ca_cert_path("/etc/ssl/certs/ca-certificates.crt");
            http_.enable_server_certificate_verification(true);
        }
    }

    HttpReply Send(std::string_view method, const std::string& path, const std::string& token,
                   const std::string& body) override {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        httplib::Result result = method == "GET"    ? http_.Get(path.c_str(), headers)
                                 : method == "POST" ? http_.Post(path.c_str(), headers, body, "application/json")
                                                    : http_.Patch(path.c_str(), headers, body, "application/json");
        HttpReply reply;
        if (result) {
            reply.status = result->status;
            reply.body = result->body;
            if (result->has_header("Retry-After")) reply.retryAfter = std::atof(result->get_header_value("Retry-After").c_str());
        } else {
            reply.error = ErrorText(result.error());
            // A certificate that does not check out will not on the next try either.
            reply.worthRetrying = result.error() != httplib::Error::SSLServerVerification;
        }
        return reply;
    }

    void Stop() override { http_.stop(); }

private:
    httplib::Client http_;
};
}  // namespace

extern "C" __attribute__((visibility("default"))) HttpTransport* ShuntOpenHttpTransport(const HttpOptions* options) {
    if (!options) return nullptr;
    try {
        return new HttplibTransport(*options);
    } catch (...) {
        return nullptr;
    }
}
