#pragma once
// Bearer tokens (random, shown once; only their hash is kept) and the replay's base64.
#include <optional>
#include <string>
#include <string_view>

namespace Tokens {
// 32 random bytes from the system's generator as unpadded base64url (43 characters).
std::string NewToken();
// SHA-256 of the token, lowercase hex. Tokens are 256 random bits, so a fast hash is enough:
// a stolen table gives nothing to guess against.
std::string Hash(std::string_view token);
// Strict standard base64 (padding required, no white space); nullopt when it is not.
std::optional<std::string> DecodeBase64(std::string_view text);
std::string EncodeBase64(std::string_view bytes);
// How many bytes `text` decodes to, without decoding (for the size cap before the work).
std::size_t DecodedSize(std::string_view text);
}  // namespace Tokens
