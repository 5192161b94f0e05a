#pragma once

// The check every downloaded update package passes before it is offered to
// the user, unpacked or started: an Ed25519 signature over the package
// file's bytes, verified against the public key the installation is
// configured with.
//
// The key is the REG_SZ value "UpdatePublicKey" of HKEY_LOCAL_MACHINE
// "SOFTWARE\halvoran\tesvara": the 32 bytes of the public key in base64. It
// is a machine setting, written by the installer, so that a process running
// as the user cannot swap in a key of its own. The signature is the 64-byte
// Ed25519 signature in base64, as the update offer carries it.

#include "platform/shim/base/WinTypes.h"

#include <string>

namespace tesvara {

extern const wchar_t* const kUpdateKeyPath;
extern const wchar_t* const kUpdatePublicKeyValue;

// No usable public key is configured: nothing downloaded can be trusted.
constexpr shim::HRESULT kUpdateKeyMissing = static_cast<shim::HRESULT>(0x800B0004u);
// The offer carried no signature, or one that is not 64 bytes of base64.
constexpr shim::HRESULT kUpdateUnsigned = static_cast<shim::HRESULT>(0x800B0100u);
// The signature does not match the package (or the package cannot be read).
constexpr shim::HRESULT kUpdateBadSignature = static_cast<shim::HRESULT>(0x80096010u);

// S_OK only when the file's signature checks against the configured key.
shim::HRESULT checkUpdateSignature(const std::wstring& packagePath, const std::wstring& signatureBase64);

} // namespace tesvara
