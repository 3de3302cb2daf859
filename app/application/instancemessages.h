#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"

class VD_StringList;
class VD_Wnd;
namespace vdp {
class InstanceReceiver;
}

// The documents a second start of the program hands to the run that already has its window open.
// Each receiving window kind listens under a name of its own, made from the version, the
// application name and the kind's property name; the text is the marker, then each path after a
// tab.

// Every sender and receiver of this program version uses it.
extern const char kInstanceMessageMarker[];
constexpr int32_t kInstanceMessageMarkerLength = 36;

// The window kinds' property names, which also name their endpoints.
constexpr char kMainWndProperty[] = "KovoMainWnd";
constexpr char kExporterWndProperty[] = "KovoExporterWnd";
constexpr char kBatchExportWndProperty[] = "KovoBatchExportWnd";
constexpr char kExporterProgressWndProperty[] = "KovoExporterProgressWnd";

// How long a second start waits for the running one to take its documents.
constexpr int32_t kInstanceSendTimeoutMs = 1500;

// The endpoint of the window kind: version and application name without blanks, a dot, the
// property name.
VD_String InstanceEndpointName(const char* property);

// The arguments after the program path that name existing files (not folders), their
// surrounding double quotes removed and made absolute, joined by tabs; empty when there is none.
VD_String BuildInstanceArguments(const VD_StringList& arguments);
// The marker, a tab and the arguments, handed to the endpoint. False, sending nothing, when the
// arguments are empty or nobody took them.
[[nodiscard]] bool SendInstanceMessage(const char* endpoint, const VD_String& arguments);

// What a second start found: nobody listening, a running window that took the documents (or
// was there to take them when there were none), or one that refused or did not answer.
enum class InstanceForward { kNoWindow, kHandedOver, kNotTaken };
// The second start of each mode: hands this process's documents to the window of the kind.
InstanceForward FindMainWndProc();
InstanceForward FindExporterWndProc();
InstanceForward FindBatchExportWndProc();

// The receiving side of a window kind: listens under the kind's endpoint, and each text reaches
// the window as the copy-data message it is on Windows, through the window procedure and under
// the window's lock. Null when the endpoint cannot be made.
[[nodiscard]] std::unique_ptr<vdp::InstanceReceiver> ListenForInstanceMessages(
    VD_Wnd& window, const char* property);

// The paths of a received text, in order, every double quote removed; false (the list left
// empty) when the text does not begin with the marker.
[[nodiscard]] bool ParseInstanceMessage(const void* bytes, int32_t length, VD_StringList& paths);
