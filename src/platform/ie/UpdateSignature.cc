/*
 * Decides whether an update package carries a valid signature from the holder of the configured
 * key. The key, the signature and the file are checked in that order, and the first failure picks
 * the returned code and writes one line to stderr. Only a completed, successful verification
 * reaches S_OK.
 */
#include "platform/ie/UpdateSignature.h"

#include "core/utils/Base64.h"
#include "core/utils/TextUtils.h"
#include "platform/win/RegistryWrappers.h"

#include <cryptopp/xed25519.h>

#include <fstream>
#include <iostream>

namespace tesvara {

const wchar_t* const kUpdateKeyPath = L"SOFTWARE\\halvoran\\tesvara";
const wchar_t* const kUpdatePublicKeyValue = L"UpdatePublicKey";

namespace {

// Room for the base64 of a 32-byte key with its padding and some spaces.
constexpr shim::DWORD kKeyTextCharacters = 128;

// The configured key's bytes, or empty.
std::string configuredPublicKey()
{
    shim::HKEY key = nullptr;
    if (shim::FAILED(regOpenKey(shim::HKEY_LOCAL_MACHINE, kUpdateKeyPath, &key)))
        return std::string();
    wchar_t text[kKeyTextCharacters];
    const shim::HRESULT hr = regQueryString(key, kUpdatePublicKeyValue, text, kKeyTextCharacters);
    // Closed before the query's result is looked at, so both outcomes release the handle.
    regCloseKey(key);
    if (shim::FAILED(hr))
        return std::string();
    std::string bytes = base64Decode(toUtf8(text), '=');
    // A value that does not decode to exactly 32 bytes (44 base64 characters with padding) is
    // treated like a missing one.
    if (bytes.size() != CryptoPP::ed25519Verifier::PUBLIC_KEYLENGTH)
        return std::string();
    return bytes;
}

} // namespace

shim::HRESULT checkUpdateSignature(const std::wstring& packagePath, const std::wstring& signatureBase64)
{
    const std::string publicKey = configuredPublicKey();
    if (publicKey.empty()) {
        std::cerr << "update: no public key is configured; the package is not trusted" << std::endl;
        return kUpdateKeyMissing;
    }
    const std::string signature = base64Decode(toUtf8(signatureBase64), '=');
    // The signature must decode to 64 bytes, which is 88 base64 characters with padding.
    if (signature.size() != CryptoPP::ed25519Verifier::SIGNATURE_LENGTH) {
        std::cerr << "update: the offer carries no usable signature" << std::endl;
        return kUpdateUnsigned;
    }
    std::ifstream package(toUtf8(packagePath), std::ios::binary);
    if (!package) {
        std::cerr << "update: the package cannot be read" << std::endl;
        return kUpdateBadSignature;
    }
    bool valid = false;
    try {
        // The verifier takes a bare pointer and reads the key's full length from it, so the length
        // check in configuredPublicKey() has to come first.
        const CryptoPP::ed25519::Verifier verifier(reinterpret_cast<const CryptoPP::byte*>(publicKey.data()));
        valid = verifier.VerifyStream(package, reinterpret_cast<const CryptoPP::byte*>(signature.data()),
                                      signature.size());
    } catch (const CryptoPP::Exception&) {
        // An exception from Crypto++ counts as a mismatch and does not reach the caller.
        valid = false;
    }
    if (!valid) {
        std::cerr << "update: the package's signature does not match" << std::endl;
        return kUpdateBadSignature;
    }
    return shim::S_OK;
}

} // namespace tesvara
