#pragma once

#include <cstdint>

class KovoDoc;
class KovoLayer;
class KovoWnd;
class VD_DockingView;

// The main window's panels as its Window commands see them. Each kind is made by a maker its
// panel registers; a kind without a maker cannot be opened yet.
namespace mainpanel {

enum Kind : int32_t {
	kTools = 0,
	kLayers,
	kTimeline,
	kStyle,
	kActions,
	kLibrary,
	kSwitchSelection,
	kKindCount
};

// Makes the panel of its kind for the window and its current document (may be null).
using Maker = VD_DockingView* (*)(KovoWnd& window, KovoDoc* document);
// Null removes the maker.
void SetMaker(int32_t kind, Maker maker);
Maker MakerOf(int32_t kind);

// The class name of the panel of a kind, as the tab groups remember it.
const char* ClassNameOf(int32_t kind);

} // namespace mainpanel

// What the window asks of a panel beyond its docking; a panel implements the parts that
// concern it.
class MainPanel {
public:
	virtual ~MainPanel() = default;
	// The panel it holds (the Layers panel's Layer Comps, the Timeline's Keyframe panel); null
	// when it shows none.
	virtual VD_DockingView* HeldPanel() const { return nullptr; }
	// Closes the panel it holds while the window's layers are still whole (the window goes).
	virtual void CloseHeldPanel() {}
	// The Layers panel's settings window is open.
	virtual bool SettingsShown() const { return false; }
	// Background work stops before the panel closes (the Library).
	virtual void StopWorker() {}
	// The panel follows the window's current document (the Tools panel enables its buttons).
	virtual void UpdateForDocument(KovoDoc*) {}
	// The Layers panel's imports: one image or movie file (remembered: the batch's placement,
	// null for a single file), an audio file, and its image-sequence dialog. A panel that does
	// not import answers false and the window makes the layer itself.
	virtual bool ImportFile(const char*, int32_t*) { return false; }
	virtual bool ImportAudioFile(const char*) { return false; }
	virtual void ChooseImageSequence() {}
	// The Layers panel ends the editing of a layer name that is open and forgets the field.
	virtual void EndRenameEditing() {}
	// Closes the panel's open pop-ups (the Layers panel's quick settings and tags).
	virtual void ClosePopups() {}

	// ---- The Timeline panel's keys and frame, as the main layer's commands use them.
	// Keys selected in its rows.
	virtual int32_t CountSelectedKeys() const { return 0; }
	virtual void DeselectAllKeys() {}
	// The frame of the first selected key found in its rows (rows and keys in order), and the
	// latest frame of any selected key; -1 when no key is selected.
	virtual int32_t FirstSelectedKeyFrame() const { return -1; }
	virtual int32_t LastSelectedKeyFrame() const { return -1; }
	// Its key clipboard holds keys to paste.
	virtual bool HasClipboardContent() const { return false; }
	// The rows follow the points and bones just selected.
	virtual void UpdateSelectedChannels() {}
	// Frame -1 is the document's current frame.
	virtual void ScrollToFrame(int32_t) {}
	// Shows the frame (the document is brought there when it shows another); while playing the
	// redraw is kept small.
	virtual void SetCurrentFrame(int32_t, bool) {}
	// A key at the current frame in every row of the current layer with that channel id.
	virtual void AddKeyframeToChannels(int32_t) {}
	// Its options toolbar is shown.
	virtual bool OptionsShown() const { return false; }
	// A drag in it is in progress: the document views draw as while dragging.
	virtual bool Dragging() const { return false; }

	// The Library panel: files were added in the folder (a pasted image saved there).
	virtual void FilesAddedToFolder(const char*) {}
	// The Library panel: a file the document uses changed on disk.
	virtual void RefreshDocumentFile(const KovoDoc*, const char*) {}

	// The layer the panel shows as its document's current one (null: none). Only compared, never
	// used: it may be a layer that has gone. False when the panel never shows a layer.
	virtual bool ShownLayer(const KovoLayer*& layer) const
	{
		layer = nullptr;
		return false;
	}
};
