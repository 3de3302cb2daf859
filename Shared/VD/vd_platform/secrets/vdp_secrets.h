#pragma once

#include <string>

// Stored service logins: the desktop's secret service (libsecret), never a settings file. Where
// no secret service runs nothing is stored, and the caller asks for the login again each time.
namespace vdp {

// Where secrets go; tests put a store of their own in place of the desktop's.
class SecretStore {
public:
	virtual ~SecretStore() = default;
	// Whether secrets can be kept at all.
	virtual bool IsAvailable() = 0;
	// True when the secret is stored under the application and key.
	virtual bool Store(const char* application, const char* key, const std::string& secret) = 0;
	// True, with the secret, when one is stored.
	virtual bool Lookup(const char* application, const char* key, std::string& secret) = 0;
	// Removes a stored secret; true when none is left.
	virtual bool Clear(const char* application, const char* key) = 0;
};

// The store in use: the one set by SetSecretStore, else the desktop's secret service.
SecretStore& CurrentSecretStore();
// Null puts the desktop's store back; the caller keeps the store alive while it is set.
void SetSecretStore(SecretStore* store);

} // namespace vdp
