#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class VD_Wnd;

// Update checks: the program reads an appcast feed whose address is the user setting
// "UpdateFeedURL" (no feed is built in) and tells the user when a newer version exists, with a
// button that opens its release page. Nothing is ever downloaded or run but the feed itself.
// The feed is fetched over HTTPS (redirects to HTTPS only, a time-out and a size cap); a "file:"
// address is read the same way, for a feed kept on the machine.

// One item of the appcast: its version (the one compared), the version shown to people and its
// release page, as the feed gives them.
struct AppcastItem {
	std::string version;
	std::string shownVersion;
	std::string releasePage;
};

// The outcome of one look at the feed.
struct UpdateCheckAnswer {
	enum class Status : int32_t { kNewer, kLatest, kNoFeed, kFailed };
	Status status = Status::kFailed;
	// The newer version, as shown, and its release page (only with kNewer).
	std::string version;
	std::string releasePage;
	// Why the check failed (only with kFailed).
	std::string error;
};

// The feed's size limit: an appcast is a few kilobytes.
inline constexpr size_t kUpdateFeedByteLimit = 1024 * 1024;
// The setting keys.
inline constexpr char kUpdateFeedURLKey[] = "UpdateFeedURL";
inline constexpr char kAutomaticallyCheckForUpdatesKey[] = "AutomaticallyCheckForUpdates";

// Reads an RSS appcast: every item with a version (the Sparkle namespace's "version" or
// "shortVersionString", as an element or on the enclosure) and its release page ("link", else
// the Sparkle "releaseNotesLink"). False with the reason for anything that is not a well-formed
// appcast; a document type declaration is refused.
[[nodiscard]] bool ParseAppcast(
    const std::string& text, std::vector<AppcastItem>& items, std::string& error);
// Orders dotted versions: numeric parts as numbers, other parts as text, missing parts as 0.
// Negative, 0 or positive.
int32_t CompareVersions(const char* a, const char* b);
// The newest item above the current version (kNewer), else kLatest; kFailed when no item has a
// version.
UpdateCheckAnswer NewestAppcastItem(const std::vector<AppcastItem>& items, const char* current);
// Whether the address is one the release-page button may open: "https://" and a host, with no
// blank or control character.
bool IsOpenableReleasePage(const std::string& address);
// The feed's bytes. Only "https://" and "file:" addresses are fetched; false with the reason
// otherwise, and when the fetch fails, takes too long, redirects to anything but HTTPS or
// passes the size cap. The stop flag, when given, ends the fetch early.
[[nodiscard]] bool FetchUpdateFeed(const std::string& address, std::string& body,
    std::string& error, const std::atomic<bool>* stop);
// Fetch, read and compare: the whole check, on any thread.
UpdateCheckAnswer CheckUpdateFeed(
    const std::string& address, const char* current, const std::atomic<bool>* stop);
// How many fetches were started in this process.
int32_t UpdateFeedFetchCount();

// Shows the answer over the owner (the main window): a newer version always, with its release
// page's button when the page can be opened; the others only when asked for (withUI), a failed
// automatic check saying why on the console only.
void ShowUpdateAnswer(VD_Wnd* owner, const UpdateCheckAnswer& answer, bool withUI);

// The updater's calls, in the shape of the updater library the program was designed around.
// Interface thread only.
void UpdaterSetAppcastURL(const char* address);
void UpdaterSetShutdownRequestCallback(void (*callback)());
// Starts the updater; when the automatic check is on and a feed is set, one check runs on a
// worker, which posts its answer to the interface thread.
void UpdaterInit();
// A check whose answer is always shown; without a feed the user is told so at once.
void UpdaterCheckUpdateWithUI();
int32_t UpdaterGetAutomaticCheckForUpdates();
void UpdaterSetAutomaticCheckForUpdates(int32_t state);
// Stops a running check and waits for its worker; the updater goes back to its first state.
void UpdaterCleanup();
bool UpdaterIsInitialised();
// Whether a check's worker is running or its answer is still on its way.
bool UpdaterIsChecking();
// The callback the updater was given.
using UpdaterShutdownCallback = void (*)();
UpdaterShutdownCallback UpdaterShutdownRequestCallback();

// The updater's quit request, from any thread: posts the quit request (-1010) to the main
// window, which asks to close the documents first; nothing without a main window.
void RequestQuitForUpdate();

// The application's update-check object, made by the start of the full interface only.
class UpdateChecker {
public:
	UpdateChecker() = default;
	~UpdateChecker();
	UpdateChecker(const UpdateChecker&) = delete;
	UpdateChecker& operator=(const UpdateChecker&) = delete;

	// Names the feed from the setting, hands over the quit callback and starts the updater.
	void Start();
	bool Started() const { return fStarted; }

private:
	bool fStarted = false;
};
