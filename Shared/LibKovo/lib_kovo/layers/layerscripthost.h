#pragma once

class KovoDoc;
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
};

// Null removes the host. The application installs it at start-up, before any document loads,
// and removes it before its engine closes.
void SetLayerScriptHost(KovoLayerScriptHost* host);
KovoLayerScriptHost* LayerScriptHost();
