#pragma once

#include <string>
#include <vector>

class KovoDoc;
class VD_Path;
class KovoLayer;

// Layer scripts run in the application's script engine, which lies above the model: the
// application installs a host, and a process without one runs no layer script. The layer calls
// the host with the script lock and the layer-script lock held, in that order.
class KovoLayerScriptHost {
public:
	virtual ~KovoLayerScriptHost() = default;
	// Runs the file for the layer and keeps its function LayerScript under globalName. False
	// when the file cannot be read, does not load or run, or defines no LayerScript; the
	// engine reports load and run errors itself.
	virtual bool LoadLayerScript(KovoLayer& layer, const char* path, const char* globalName) = 0;
	// Calls the function kept under globalName with an interface for the document whose layer
	// is this layer; a global that is no longer a function is passed over.
	virtual void CallLayerScript(KovoLayer& layer, KovoDoc& document, const char* globalName) = 0;
	// Frees what the script stored under globalName: its layer goes away or takes another script.
	virtual void UnloadLayerScript(const char* globalName) {}
	// The program's content folders, where a document's layer scripts may reach besides the
	// document's own folder.
	virtual std::vector<std::string> ContentFolders() { return {}; }
	// Whether the script running now may reach the file: anything for a tool or menu script,
	// only the roots of its document for a layer script.
	virtual bool MayReach(const char* path) { return true; }
};

// Whether path, with ".." and symbolic links resolved, lies inside the folder of the document at
// documentPath (none when empty) or one of the host's content folders.
bool LayerScriptMayReach(const char* documentPath, const char* path);
// A document being read names its layer's script: with a host installed, a path outside the
// document's folder and the content folders is refused (emptied) with one console line.
void RefuseStrayLayerScript(const char* documentPath, VD_Path& path);
// The host's MayReach; true without a host.
bool ScriptMayReach(const char* path);
// Whether a layer script is being loaded or called on this thread: the layers are being brought
// to a frame or drawn, so script calls that add, copy or restore layers refuse.
bool LayerScriptRunning();

// Null removes the host. The application installs it at start-up, before any document loads,
// and removes it before its engine closes.
void SetLayerScriptHost(KovoLayerScriptHost* host);
KovoLayerScriptHost* LayerScriptHost();
