#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <string>

#include "capture/Registration.h"
#include "support/TempDir.h"

namespace {

// The value of a string member of the manifest (no escapes in the values read here).
std::string Member(const std::string& json, const std::string& name) {
  const size_t at = json.find("\"" + name + "\"");
  if (at == std::string::npos) return {};
  const size_t open = json.find('"', json.find(':', at) + 1);
  return json.substr(open + 1, json.find('"', open + 1) - open - 1);
}

// Chromium's ID of an unpacked extension with a "key": the first 32 hex digits of the SHA-256
// of the public key (DER), written with the letters a to p.
std::string ChromiumId(const std::string& base64Key) {
  std::string der(base64Key.size(), '\0');
  const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(der.data()),
                                     reinterpret_cast<const unsigned char*>(base64Key.data()),
                                     static_cast<int>(base64Key.size()));
  if (length < 0) return {};
  // EVP_DecodeBlock counts the padding as zero bytes.
  der.resize(static_cast<size_t>(length) - (base64Key.ends_with("==")  ? 2
                                            : base64Key.ends_with("=") ? 1
                                                                       : 0));
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), digest);
  std::string id;
  for (int i = 0; i < 16; ++i) {
    id += static_cast<char>('a' + (digest[i] >> 4));
    id += static_cast<char>('a' + (digest[i] & 0x0F));
  }
  return id;
}

TEST(ExtensionIdTest, TheRegisteredIdsAreTheManifests) {
  const std::string manifest =
      ReadFileText(std::string(MORVEX_RESOURCES_DIR) + "/../browser/extension/manifest.json");
  ASSERT_FALSE(manifest.empty());
  EXPECT_EQ(ChromiumId(Member(manifest, "key")), TSRegistration::kChromiumExtensionId);
  EXPECT_EQ(Member(manifest, "id"), TSRegistration::kGeckoExtensionId);
}

}  // namespace
