#include "application/instancemessages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/process/vdp_instancechannel.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"

const char kInstanceMessageMarker[] = "5d3f9a1c-2b7e-4c68-9e0a-7f41b2c8d6e3";
static_assert(sizeof(kInstanceMessageMarker) == kInstanceMessageMarkerLength + 1);

namespace {

vdp::InstanceSendResult SendText(const char* endpoint, const VD_String& arguments)
{
	std::string text(kInstanceMessageMarker);
	text += '\t';
	text += arguments.Buffer();
	return vdp::SendInstanceText(endpoint, text, kInstanceSendTimeoutMs);
}

InstanceForward ForwardTo(const char* property)
{
	const VD_String endpoint = InstanceEndpointName(property);
	const VD_String arguments = BuildInstanceArguments(VD_App::ProgramArguments());
	if (arguments.IsEmpty()) {
		// Nothing to hand over: the running window stays where it is.
		return vdp::InstanceReceiverAnswers(endpoint.Buffer(), kInstanceSendTimeoutMs)
		    ? InstanceForward::kHandedOver
		    : InstanceForward::kNoWindow;
	}
	switch (SendText(endpoint.Buffer(), arguments)) {
	case vdp::InstanceSendResult::kAccepted:
		return InstanceForward::kHandedOver;
	case vdp::InstanceSendResult::kNoReceiver:
		return InstanceForward::kNoWindow;
	case vdp::InstanceSendResult::kRefused:
	case vdp::InstanceSendResult::kTimedOut:
		break;
	}
	return InstanceForward::kNotTaken;
}

} // namespace

VD_String InstanceEndpointName(const char* property)
{
	VD_String name;
	VD_String full;
	if (VD_App* app = VD_App::Instance()) {
		full.Set(app->VersionText());
		full.Append(app->AppName());
	}
	for (int32_t i = 0; i < full.Length(); i++) {
		if (full.Buffer()[i] != ' ')
			name.AppendChar(full.Buffer()[i]);
	}
	name.Append(".");
	name.Append(property);
	return name;
}

VD_String BuildInstanceArguments(const VD_StringList& arguments)
{
	VD_String result;
	for (int32_t i = 1; i < arguments.Count(); i++) {
		std::string text = arguments.StringAt(i);
		if (!text.empty() && text.front() == '"')
			text.erase(0, 1);
		if (!text.empty() && text.back() == '"')
			text.pop_back();
		if (text.empty() || text.find('\t') != std::string::npos)
			continue;
		VD_Path path(text.c_str());
		if (!path.IsFile())
			continue;
		// The receiver runs in another folder: a relative name would mean another file there.
		path.MakeAbsolute();
		if (!result.IsEmpty())
			result.Append("\t");
		result.Append(path.Buffer());
	}
	return result;
}

bool SendInstanceMessage(const char* endpoint, const VD_String& arguments)
{
	if (arguments.IsEmpty())
		return false;
	return SendText(endpoint, arguments) == vdp::InstanceSendResult::kAccepted;
}

InstanceForward FindMainWndProc()
{
	return ForwardTo(kMainWndProperty);
}

InstanceForward FindExporterWndProc()
{
	return ForwardTo(kExporterWndProperty);
}

InstanceForward FindBatchExportWndProc()
{
	return ForwardTo(kBatchExportWndProperty);
}

bool ParseInstanceMessage(const void* bytes, int32_t length, VD_StringList& paths)
{
	paths.RemoveAll();
	if (bytes == nullptr || length < kInstanceMessageMarkerLength)
		return false;
	std::string text(static_cast<const char*>(bytes), size_t(length));
	// A sender's terminating zero ends the text.
	text.resize(std::strlen(text.c_str()));
	if (text.compare(0, kInstanceMessageMarkerLength, kInstanceMessageMarker) != 0)
		return false;
	size_t start = kInstanceMessageMarkerLength;
	while (start < text.size()) {
		if (text[start] != '\t')
			break;
		start++;
		const size_t end = std::min(text.find('\t', start), text.size());
		std::string piece = text.substr(start, end - start);
		std::string cleaned;
		for (char c : piece) {
			if (c != '"')
				cleaned += c;
		}
		if (!cleaned.empty())
			paths.Append(cleaned.c_str());
		start = end;
	}
	return true;
}

std::unique_ptr<vdp::InstanceReceiver> ListenForInstanceMessages(VD_Wnd& window, const char* property)
{
	vdp::InstanceReceiverOptions options;
	options.marker = kInstanceMessageMarker;
	return vdp::InstanceReceiver::Listen(InstanceEndpointName(property).Buffer(), std::move(options),
	    [&window](const std::string& text) {
		    VD_CopyData payload;
		    payload.data = text.c_str();
		    payload.length = static_cast<int32_t>(text.size() + 1);
		    (void)vdp::NativeWindow::Send(
		        window.GetHWND(), vdp::kWmCopyData, 0, reinterpret_cast<intptr_t>(&payload));
	    });
}
