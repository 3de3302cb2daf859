#include "vd_platform/secrets/vdp_secrets.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vdp {
namespace {

const SecretSchema* _Schema()
{
	static const SecretSchema sSchema = {"com.vardel.Kovo.Login", SECRET_SCHEMA_NONE,
	    {
	        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
	        {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
	        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
	    },
	    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
	return &sSchema;
}

// The desktop's secret service over the session bus. Without a session bus there is none: the
// bus is never autolaunched, so no daemon is started behind the user's back.
class DesktopSecretStore : public SecretStore {
public:
	bool IsAvailable() override
	{
		const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
		if (bus != nullptr && bus[0] != '\0')
			return true;
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		if (runtime == nullptr || runtime[0] != '/')
			return false;
		const std::string socket = std::string(runtime) + "/bus";
		struct stat info;
		return stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
	}

	bool Store(const char* application, const char* key, const std::string& secret) override
	{
		if (!IsAvailable())
			return false;
		GError* error = nullptr;
		const gboolean stored = secret_password_store_sync(_Schema(), SECRET_COLLECTION_DEFAULT,
		    application, secret.c_str(), nullptr, &error, "application", application, "key", key,
		    nullptr);
		if (error != nullptr)
			g_error_free(error);
		return stored != FALSE;
	}

	bool Lookup(const char* application, const char* key, std::string& secret) override
	{
		if (!IsAvailable())
			return false;
		GError* error = nullptr;
		gchar* found = secret_password_lookup_sync(
		    _Schema(), nullptr, &error, "application", application, "key", key, nullptr);
		if (error != nullptr)
			g_error_free(error);
		if (found == nullptr)
			return false;
		secret.assign(found);
		secret_password_free(found);
		return true;
	}

	bool Clear(const char* application, const char* key) override
	{
		if (!IsAvailable())
			return false;
		GError* error = nullptr;
		(void)secret_password_clear_sync(
		    _Schema(), nullptr, &error, "application", application, "key", key, nullptr);
		const bool failed = error != nullptr;
		if (error != nullptr)
			g_error_free(error);
		return !failed;
	}
};

SecretStore* sReplacement = nullptr;

} // namespace

SecretStore& CurrentSecretStore()
{
	static DesktopSecretStore sDesktop;
	if (sReplacement != nullptr)
		return *sReplacement;
	return sDesktop;
}

void SetSecretStore(SecretStore* store)
{
	sReplacement = store;
}

} // namespace vdp
