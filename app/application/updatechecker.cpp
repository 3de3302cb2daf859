#include "application/updatechecker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <curl/curl.h>
#include <expat.h>
#include <strings.h>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_handlerdelivery.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/process/vdp_lazylibrary.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/dialogs/vd_smartalert.h"

namespace {

constexpr char kUpdateSparkleNamespace[] = "http://www.andymatuschak.org/xml-namespaces/sparkle";
constexpr char kUpdateNameSeparator = '|';
// The whole fetch, and the connection alone, in seconds.
constexpr long kUpdateFetchSeconds = 30;
constexpr long kUpdateConnectSeconds = 15;
constexpr long kUpdateMaxRedirects = 5;
// The answer the worker posts to the interface thread.
constexpr int32_t kUpdateAnswerMessage = -100940;
constexpr int32_t kUpdateQuitRequest = -1010;

std::atomic<int32_t> sUpdateFetches {0};

bool UpdateStartsWithNoCase(const std::string& text, const char* prefix)
{
	return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// #pragma mark - Reading the appcast

struct AppcastReader {
	XML_Parser parser = nullptr;
	std::vector<AppcastItem>* items = nullptr;
	int32_t depth = 0;
	bool rootSeen = false;
	bool rootIsRss = false;
	bool refused = false;
	std::string refusal;
	// Inside an item: its depth, the element whose text is collected and the texts.
	int32_t itemDepth = -1;
	std::string collecting;
	std::string text;
	AppcastItem item;
	std::string releaseNotes;
};

bool AppcastIsSparkle(const char* name, const char* local)
{
	const size_t length = std::strlen(kUpdateSparkleNamespace);
	return std::strncmp(name, kUpdateSparkleNamespace, length) == 0
	    && name[length] == kUpdateNameSeparator && std::strcmp(name + length + 1, local) == 0;
}

std::string AppcastTrimmed(const std::string& text)
{
	size_t start = 0;
	size_t end = text.size();
	while (start < end && std::isspace(static_cast<unsigned char>(text[start])) != 0)
		start++;
	while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1])) != 0)
		end--;
	return text.substr(start, end - start);
}

void XMLCALL AppcastStart(void* data, const XML_Char* name, const XML_Char** attributes)
{
	auto* reader = static_cast<AppcastReader*>(data);
	reader->depth++;
	if (!reader->rootSeen) {
		reader->rootSeen = true;
		reader->rootIsRss = std::strcmp(name, "rss") == 0;
	}
	if (reader->itemDepth < 0) {
		if (std::strcmp(name, "item") == 0) {
			reader->itemDepth = reader->depth;
			reader->item = AppcastItem();
			reader->releaseNotes.clear();
		}
		return;
	}
	if (reader->depth != reader->itemDepth + 1)
		return;
	if (std::strcmp(name, "enclosure") == 0) {
		for (int32_t i = 0; attributes[i] != nullptr; i += 2) {
			if (AppcastIsSparkle(attributes[i], "version") && reader->item.version.empty())
				reader->item.version = AppcastTrimmed(attributes[i + 1]);
			else if (AppcastIsSparkle(attributes[i], "shortVersionString")
			    && reader->item.shownVersion.empty())
				reader->item.shownVersion = AppcastTrimmed(attributes[i + 1]);
		}
		return;
	}
	reader->collecting = name;
	reader->text.clear();
}

void XMLCALL AppcastEnd(void* data, const XML_Char* name)
{
	auto* reader = static_cast<AppcastReader*>(data);
	if (reader->itemDepth >= 0 && reader->depth == reader->itemDepth + 1
	    && reader->collecting == name) {
		const std::string value = AppcastTrimmed(reader->text);
		if (AppcastIsSparkle(name, "version"))
			reader->item.version = value;
		else if (AppcastIsSparkle(name, "shortVersionString"))
			reader->item.shownVersion = value;
		else if (std::strcmp(name, "link") == 0)
			reader->item.releasePage = value;
		else if (AppcastIsSparkle(name, "releaseNotesLink"))
			reader->releaseNotes = value;
		reader->collecting.clear();
	}
	if (reader->itemDepth == reader->depth) {
		AppcastItem& item = reader->item;
		if (item.version.empty())
			item.version = item.shownVersion;
		if (item.shownVersion.empty())
			item.shownVersion = item.version;
		if (item.releasePage.empty())
			item.releasePage = reader->releaseNotes;
		if (!item.version.empty())
			reader->items->push_back(item);
		reader->itemDepth = -1;
	}
	reader->depth--;
}

void XMLCALL AppcastText(void* data, const XML_Char* text, int length)
{
	auto* reader = static_cast<AppcastReader*>(data);
	if (!reader->collecting.empty())
		reader->text.append(text, size_t(length));
}

// Entities declared in the feed could make a small file expand without end: none is accepted.
void XMLCALL AppcastDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
	auto* reader = static_cast<AppcastReader*>(data);
	reader->refused = true;
	reader->refusal = "it declares a document type";
	XML_StopParser(reader->parser, XML_FALSE);
}

// #pragma mark - Versions

struct VersionPart {
	bool number = true;
	std::string text;
};

std::vector<VersionPart> VersionParts(const char* version)
{
	std::vector<VersionPart> parts;
	const std::string text = version != nullptr ? version : "";
	size_t at = 0;
	while (at < text.size()) {
		const auto c = static_cast<unsigned char>(text[at]);
		if (std::isalnum(c) == 0) {
			at++;
			continue;
		}
		VersionPart part;
		part.number = std::isdigit(c) != 0;
		while (at < text.size()) {
			const auto d = static_cast<unsigned char>(text[at]);
			if (part.number ? std::isdigit(d) == 0 : std::isalpha(d) == 0)
				break;
			part.text += char(d);
			at++;
		}
		if (part.number) {
			// Leading zeros say nothing; the digits then compare by count, then in order.
			const size_t first = part.text.find_first_not_of('0');
			part.text = first == std::string::npos ? "0" : part.text.substr(first);
		}
		parts.push_back(part);
	}
	return parts;
}

// #pragma mark - Fetching

struct FeedTransfer {
	std::string* body = nullptr;
	bool tooLarge = false;
	const std::atomic<bool>* stop = nullptr;
};

size_t FeedWrite(char* data, size_t size, size_t count, void* user)
{
	auto* transfer = static_cast<FeedTransfer*>(user);
	const size_t bytes = size * count;
	if (transfer->body->size() + bytes > kUpdateFeedByteLimit) {
		transfer->tooLarge = true;
		return 0;
	}
	transfer->body->append(data, bytes);
	return bytes;
}

int FeedProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
	auto* transfer = static_cast<FeedTransfer*>(user);
	return transfer->stop != nullptr && transfer->stop->load() ? 1 : 0;
}

std::once_flag sUpdateCurlOnce;

// libcurl and the TLS libraries under it are loaded when a feed is first fetched: most runs
// never fetch one.
struct UpdateCurlCalls {
	decltype(&curl_global_init) globalInit;
	decltype(&curl_easy_init) init;
	decltype(&curl_easy_setopt) setopt;
	decltype(&curl_easy_perform) perform;
	decltype(&curl_easy_cleanup) cleanup;
	decltype(&curl_easy_strerror) strerror;
};

const UpdateCurlCalls& UpdateCurl()
{
	static vdp::LazyLibraries libraries({KOVO_CURL_SONAME});
	static const UpdateCurlCalls calls = {
	    reinterpret_cast<decltype(&curl_global_init)>(libraries.Symbol("curl_global_init")),
	    reinterpret_cast<decltype(&curl_easy_init)>(libraries.Symbol("curl_easy_init")),
	    reinterpret_cast<decltype(&curl_easy_setopt)>(libraries.Symbol("curl_easy_setopt")),
	    reinterpret_cast<decltype(&curl_easy_perform)>(libraries.Symbol("curl_easy_perform")),
	    reinterpret_cast<decltype(&curl_easy_cleanup)>(libraries.Symbol("curl_easy_cleanup")),
	    reinterpret_cast<decltype(&curl_easy_strerror)>(libraries.Symbol("curl_easy_strerror")),
	};
	return calls;
}

// #pragma mark - The updater's state

class UpdateAnswerHandler : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override;
};

struct UpdaterState {
	std::mutex lock;
	std::string appcastURL;
	UpdaterShutdownCallback shutdownCallback = nullptr;
	bool initialised = false;
	// The check in progress: its worker, its stop flag and whether its answer is shown.
	std::thread worker;
	std::atomic<bool> stop {false};
	std::atomic<bool> showAnswer {false};
	bool checking = false;
	std::unique_ptr<UpdateAnswerHandler> handler;
};

UpdaterState& Updater()
{
	static UpdaterState state;
	return state;
}

void UpdaterJoinWorker()
{
	UpdaterState& state = Updater();
	if (state.worker.joinable())
		state.worker.join();
}

void UpdaterStartCheck(bool withUI)
{
	UpdaterState& state = Updater();
	if (state.checking) {
		// One check at a time: the one running shows its answer when asked now.
		if (withUI)
			state.showAnswer = true;
		return;
	}
	UpdaterJoinWorker();
	if (!state.handler)
		state.handler = std::make_unique<UpdateAnswerHandler>();
	state.stop = false;
	state.showAnswer = withUI;
	state.checking = true;
	const std::string address = state.appcastURL;
	VD_App* app = VD_App::Instance();
	const std::string current = app != nullptr ? app->VersionText() : "";
	UpdateAnswerHandler* handler = state.handler.get();
	state.worker = std::thread([address, current, handler] {
		UpdaterState& updater = Updater();
		const UpdateCheckAnswer answer = CheckUpdateFeed(address, current.c_str(), &updater.stop);
		if (updater.stop.load())
			return;
		auto message = std::make_unique<VD_Message>(kUpdateAnswerMessage);
		message->Set("status", int32_t(answer.status));
		message->Set("version", answer.version.c_str());
		message->Set("page", answer.releasePage.c_str());
		message->Set("error", answer.error.c_str());
		vdp::MessagePump::Shared().Post(
		    handler, std::make_unique<VD_HandlerDelivery>(handler, std::move(message)));
	});
}

void UpdateAnswerHandler::HandleMessage(VD_Message* message)
{
	if (message->fWhat != kUpdateAnswerMessage) {
		VD_Handler::HandleMessage(message);
		return;
	}
	UpdaterState& state = Updater();
	UpdaterJoinWorker();
	state.checking = false;
	UpdateCheckAnswer answer;
	int32_t status = int32_t(UpdateCheckAnswer::Status::kFailed);
	(void)message->FindInt("status", status);
	answer.status = static_cast<UpdateCheckAnswer::Status>(status);
	answer.version = message->GetString("version").Buffer();
	answer.releasePage = message->GetString("page").Buffer();
	answer.error = message->GetString("error").Buffer();
	VD_App* app = VD_App::Instance();
	ShowUpdateAnswer(app != nullptr ? app->MainWindow() : nullptr, answer, state.showAnswer.load());
}

VD_String UpdateFilled(const char* format, const std::string& text)
{
	return FormatWithTexts(format, {text.c_str()});
}

} // namespace

// #pragma mark - Reading and comparing

bool ParseAppcast(const std::string& text, std::vector<AppcastItem>& items, std::string& error)
{
	items.clear();
	AppcastReader reader;
	reader.items = &items;
	XML_Parser parser = XML_ParserCreateNS(nullptr, kUpdateNameSeparator);
	if (parser == nullptr) {
		error = "The update feed could not be read: out of memory.";
		return false;
	}
	reader.parser = parser;
	XML_SetUserData(parser, &reader);
	XML_SetElementHandler(parser, &AppcastStart, &AppcastEnd);
	XML_SetCharacterDataHandler(parser, &AppcastText);
	XML_SetStartDoctypeDeclHandler(parser, &AppcastDoctype);
	const XML_Status status = XML_Parse(parser, text.data(), int(text.size()), XML_TRUE);
	if (reader.refused) {
		error = "The update feed is refused: " + reader.refusal + ".";
	} else if (status != XML_STATUS_OK) {
		error = "The update feed is not well-formed XML: ";
		error += XML_ErrorString(XML_GetErrorCode(parser));
		error += " at line " + std::to_string(XML_GetCurrentLineNumber(parser)) + ".";
	} else if (!reader.rootIsRss) {
		error = "The update feed is not an appcast: its document is not RSS.";
	} else if (items.empty()) {
		error = "The update feed lists no version.";
	}
	XML_ParserFree(parser);
	if (!error.empty()) {
		items.clear();
		return false;
	}
	return true;
}

int32_t CompareVersions(const char* a, const char* b)
{
	const std::vector<VersionPart> left = VersionParts(a);
	const std::vector<VersionPart> right = VersionParts(b);
	const size_t count = std::max(left.size(), right.size());
	const VersionPart zero;
	for (size_t i = 0; i < count; i++) {
		const VersionPart& x = i < left.size() ? left[i] : zero;
		const VersionPart& y = i < right.size() ? right[i] : zero;
		const std::string& xs = x.text.empty() ? std::string("0") : x.text;
		const std::string& ys = y.text.empty() ? std::string("0") : y.text;
		if (x.number && y.number) {
			if (xs.size() != ys.size())
				return xs.size() < ys.size() ? -1 : 1;
			const int order = xs.compare(ys);
			if (order != 0)
				return order < 0 ? -1 : 1;
			continue;
		}
		// A number outranks a word there ("2.0" above "2.beta").
		if (x.number != y.number)
			return x.number ? 1 : -1;
		const int order = xs.compare(ys);
		if (order != 0)
			return order < 0 ? -1 : 1;
	}
	return 0;
}

UpdateCheckAnswer NewestAppcastItem(const std::vector<AppcastItem>& items, const char* current)
{
	UpdateCheckAnswer answer;
	if (items.empty()) {
		answer.error = "The update feed lists no version.";
		return answer;
	}
	const AppcastItem* newest = nullptr;
	for (const AppcastItem& item : items) {
		if (CompareVersions(item.version.c_str(), current) <= 0)
			continue;
		if (newest == nullptr || CompareVersions(item.version.c_str(), newest->version.c_str()) > 0)
			newest = &item;
	}
	if (newest == nullptr) {
		answer.status = UpdateCheckAnswer::Status::kLatest;
		return answer;
	}
	answer.status = UpdateCheckAnswer::Status::kNewer;
	answer.version = newest->shownVersion;
	answer.releasePage = newest->releasePage;
	return answer;
}

bool IsOpenableReleasePage(const std::string& address)
{
	if (!UpdateStartsWithNoCase(address, "https://") || address.size() <= 8)
		return false;
	for (const char c : address) {
		const auto byte = static_cast<unsigned char>(c);
		if (byte <= ' ' || byte == 0x7F || c == '"' || c == '\\')
			return false;
	}
	// A host must follow the scheme.
	return address[8] != '/';
}

bool FetchUpdateFeed(const std::string& address, std::string& body, std::string& error,
    const std::atomic<bool>* stop)
{
	body.clear();
	if (address.empty()) {
		error = "No update feed is set.";
		return false;
	}
	const bool https = UpdateStartsWithNoCase(address, "https://");
	const bool file = UpdateStartsWithNoCase(address, "file:");
	if (!https && !file) {
		error = "The update feed \"" + address
		    + "\" is not read: only https addresses (and file: for a feed on this machine) are "
		      "accepted.";
		return false;
	}
	const UpdateCurlCalls& calls = UpdateCurl();
	std::call_once(sUpdateCurlOnce, [&calls] { (void)calls.globalInit(CURL_GLOBAL_DEFAULT); });
	CURL* curl = calls.init();
	if (curl == nullptr) {
		error = "The update feed could not be fetched: the transfer could not be set up.";
		return false;
	}
	sUpdateFetches++;
	FeedTransfer transfer;
	transfer.body = &body;
	transfer.stop = stop;
	char message[CURL_ERROR_SIZE] = {};
	const std::string agent = std::string("Kovo/")
	    + (VD_App::Instance() != nullptr ? VD_App::Instance()->VersionText() : "");
	(void)calls.setopt(curl, CURLOPT_URL, address.c_str());
	(void)calls.setopt(curl, CURLOPT_PROTOCOLS_STR, https ? "https" : "file");
	(void)calls.setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
	(void)calls.setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
	(void)calls.setopt(curl, CURLOPT_MAXREDIRS, kUpdateMaxRedirects);
	(void)calls.setopt(curl, CURLOPT_TIMEOUT, kUpdateFetchSeconds);
	(void)calls.setopt(curl, CURLOPT_CONNECTTIMEOUT, kUpdateConnectSeconds);
	(void)calls.setopt(curl, CURLOPT_NOSIGNAL, 1L);
	(void)calls.setopt(curl, CURLOPT_FAILONERROR, 1L);
	(void)calls.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kUpdateFeedByteLimit));
	(void)calls.setopt(curl, CURLOPT_WRITEFUNCTION, &FeedWrite);
	(void)calls.setopt(curl, CURLOPT_WRITEDATA, &transfer);
	(void)calls.setopt(curl, CURLOPT_NOPROGRESS, 0L);
	(void)calls.setopt(curl, CURLOPT_XFERINFOFUNCTION, &FeedProgress);
	(void)calls.setopt(curl, CURLOPT_XFERINFODATA, &transfer);
	(void)calls.setopt(curl, CURLOPT_ERRORBUFFER, message);
	(void)calls.setopt(curl, CURLOPT_USERAGENT, agent.c_str());
	const CURLcode result = calls.perform(curl);
	calls.cleanup(curl);
	if (result == CURLE_OK)
		return true;
	body.clear();
	if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
		error = "The update feed is larger than "
		    + std::to_string(kUpdateFeedByteLimit / 1024) + " KB and was not read.";
	} else if (result == CURLE_UNSUPPORTED_PROTOCOL) {
		error = "The update feed redirected to an address that is not https.";
	} else {
		error = "The update feed could not be fetched: ";
		error += message[0] != '\0' ? message : calls.strerror(result);
		while (!error.empty() && (error.back() == '\n' || error.back() == '.'))
			error.pop_back();
		error += ".";
	}
	return false;
}

UpdateCheckAnswer CheckUpdateFeed(
    const std::string& address, const char* current, const std::atomic<bool>* stop)
{
	UpdateCheckAnswer answer;
	if (address.empty()) {
		answer.status = UpdateCheckAnswer::Status::kNoFeed;
		return answer;
	}
	std::string body;
	if (!FetchUpdateFeed(address, body, answer.error, stop))
		return answer;
	std::vector<AppcastItem> items;
	if (!ParseAppcast(body, items, answer.error))
		return answer;
	return NewestAppcastItem(items, current);
}

int32_t UpdateFeedFetchCount()
{
	return sUpdateFetches.load();
}

// #pragma mark - Showing the answer

void ShowUpdateAnswer(VD_Wnd* owner, const UpdateCheckAnswer& answer, bool withUI)
{
	VD_App* app = VD_App::Instance();
	const std::string current = app != nullptr ? app->VersionText() : "";
	switch (answer.status) {
	case UpdateCheckAnswer::Status::kNewer: {
		VD_SmartAlert alert;
		alert.fKind = VD_ALERT_INFO;
		alert.fMessage = UpdateFilled(
		    Localize("/Dialogs/Update/Available=Kovo %s is available"), answer.version);
		const bool openable = IsOpenableReleasePage(answer.releasePage);
		VD_String informative = UpdateFilled(
		    Localize("/Dialogs/Update/YouHave=You are running version %s."), current);
		if (!openable) {
			informative.Append(" ");
			informative.Append(Localize("/Dialogs/Update/NoReleasePage=The update feed names no "
			                            "https release page for it."));
		}
		alert.fInformativeText = informative;
		if (openable) {
			alert.fButton1 = Localize("/Dialogs/Update/OpenReleasePage=Open Release Page");
			alert.fButton2 = Localize("/Dialogs/Update/Later=Later");
		} else {
			alert.fButton1 = Localize("/Strings/OK=OK");
		}
		if (alert.Show(owner) == 0 && openable
		    && !vdp::StartProgramQuietly({"xdg-open", answer.releasePage}))
			std::fprintf(stderr, "The release page could not be opened: xdg-open did not start.\n");
		return;
	}
	case UpdateCheckAnswer::Status::kLatest:
		if (withUI)
			(void)VD_Alert(owner, VD_ALERT_INFO,
			    Localize("/Dialogs/Update/Latest=You are running the latest version"),
			    UpdateFilled(
			        Localize("/Dialogs/Update/LatestDetail=Kovo %s is the newest version."),
			        current)
			        .Buffer());
		return;
	case UpdateCheckAnswer::Status::kNoFeed:
		if (withUI)
			(void)VD_Alert(owner, VD_ALERT_WARNING,
			    Localize("/Windows/Main/NoUpdateFeed=Kovo cannot check for updates."),
			    Localize("/Windows/Main/NoUpdateFeed2=No update feed is set for this "
			             "installation."));
		return;
	case UpdateCheckAnswer::Status::kFailed:
		std::fprintf(stderr, "The check for updates failed. %s\n", answer.error.c_str());
		if (withUI)
			(void)VD_Alert(owner, VD_ALERT_WARNING,
			    Localize("/Dialogs/Update/Failed=Kovo could not check for updates."),
			    answer.error.c_str());
		return;
	}
}

// #pragma mark - The updater's calls

void UpdaterSetAppcastURL(const char* address)
{
	Updater().appcastURL = address != nullptr ? address : "";
}

void UpdaterSetShutdownRequestCallback(void (*callback)())
{
	Updater().shutdownCallback = callback;
}

UpdaterShutdownCallback UpdaterShutdownRequestCallback()
{
	return Updater().shutdownCallback;
}

void UpdaterInit()
{
	UpdaterState& state = Updater();
	if (state.initialised)
		return;
	state.initialised = true;
	if (!state.appcastURL.empty() && UpdaterGetAutomaticCheckForUpdates() != 0)
		UpdaterStartCheck(false);
}

void UpdaterCheckUpdateWithUI()
{
	UpdaterState& state = Updater();
	if (!state.initialised || state.appcastURL.empty()) {
		UpdateCheckAnswer none;
		none.status = UpdateCheckAnswer::Status::kNoFeed;
		VD_App* app = VD_App::Instance();
		ShowUpdateAnswer(app != nullptr ? app->MainWindow() : nullptr, none, true);
		return;
	}
	UpdaterStartCheck(true);
}

int32_t UpdaterGetAutomaticCheckForUpdates()
{
	VD_App* app = VD_App::Instance();
	bool on = false;
	if (app != nullptr && app->GetPrefs().FindBool(kAutomaticallyCheckForUpdatesKey, on))
		return on ? 1 : 0;
	return 0;
}

void UpdaterSetAutomaticCheckForUpdates(int32_t state)
{
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set(kAutomaticallyCheckForUpdatesKey, state != 0);
}

void UpdaterCleanup()
{
	UpdaterState& state = Updater();
	state.stop = true;
	UpdaterJoinWorker();
	// The handler's going purges an answer still on its way.
	state.handler.reset();
	state.checking = false;
	state.initialised = false;
	state.appcastURL.clear();
	state.shutdownCallback = nullptr;
	state.stop = false;
	state.showAnswer = false;
}

bool UpdaterIsInitialised()
{
	return Updater().initialised;
}

bool UpdaterIsChecking()
{
	return Updater().checking;
}

void RequestQuitForUpdate()
{
	VD_App* app = VD_App::Instance();
	VD_Wnd* window = app != nullptr ? app->MainWindow() : nullptr;
	if (window == nullptr)
		return;
	(void)VD_Wnd::PostUserMessage(
	    window, std::make_unique<VD_Message>(kUpdateQuitRequest), false);
}

// #pragma mark - UpdateChecker

UpdateChecker::~UpdateChecker()
{
	if (fStarted)
		UpdaterCleanup();
}

void UpdateChecker::Start()
{
	std::string address;
	if (VD_App* app = VD_App::Instance()) {
		const char* setting = nullptr;
		if (app->GetPrefs().FindString(kUpdateFeedURLKey, setting) && setting != nullptr)
			address = AppcastTrimmed(setting);
	}
	UpdaterSetAppcastURL(address.c_str());
	UpdaterSetShutdownRequestCallback(&RequestQuitForUpdate);
	UpdaterInit();
	fStarted = true;
}
