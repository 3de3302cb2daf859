#include "vd_base/foundation/vd_alerthook.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "vd_base/foundation/vd_thread.h"

namespace {

std::atomic<VD_AlertFunction> sAlertHook {nullptr};
std::atomic<VD_LocalizeFunction> sLocalizeHook {nullptr};

const char* _OrEmpty(const char* text)
{
	return text != nullptr ? text : "";
}

} // namespace

void SetAlertHook(VD_AlertFunction function)
{
	sAlertHook.store(function);
}

VD_AlertFunction AlertHook()
{
	return sAlertHook.load();
}

int32_t ShowAlert(VD_View* parent, int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2, const char* button3)
{
	// A worker thread never shows a modal alert; it reports to the console. So does an alert
	// asked for while the hook makes one (the alert's own images missing, say): the hook would
	// call itself without end.
	static thread_local bool sInHook = false;
	VD_AlertFunction hook = sAlertHook.load();
	if (hook != nullptr && IsMainThread() && !sInHook) {
		sInHook = true;
		const int32_t chosen
		    = hook(parent, kind, message, informative, detail, button1, button2, button3);
		sInHook = false;
		return chosen;
	}

	static const char* const kKinds[] = {"Information", "Warning", "Question"};
	const char* kindText = kind >= 0 && kind <= 2 ? kKinds[kind] : "Alert";
	std::fprintf(stderr, "%s: %s\n", kindText, _OrEmpty(message));
	if (informative != nullptr && informative[0] != '\0')
		std::fprintf(stderr, "  %s\n", informative);
	if (detail != nullptr && detail[0] != '\0')
		std::fprintf(stderr, "  %s\n", detail);
	return -1;
}

void SetLocalizeHook(VD_LocalizeFunction function)
{
	sLocalizeHook.store(function);
}

const char* LocalizeText(const char* keyPath)
{
	if (keyPath == nullptr)
		return "";
	if (VD_LocalizeFunction hook = sLocalizeHook.load())
		return hook(keyPath);
	const char* equals = std::strchr(keyPath, '=');
	return equals != nullptr ? equals + 1 : keyPath;
}
