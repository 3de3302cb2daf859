#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class KovoWnd;
class LayerPreview;
class VD_Button;
class VD_CheckBox;
class VD_ListView;
class VD_Wnd;

// A request to bring layers of another file into the current document (or, in pick mode, to
// choose one layer of a Photoshop file). The caller owns it.
struct FileImportInfo {
	VD_Path path;
	// With exactly one top-level layer: 0 inserts it at once, 1 inserts it at once by
	// reference, anything else shows the dialog.
	int32_t mode = 2;
	bool pickImageLayer = false;
	bool multipleChoice = true;
	bool allowReference = true;
	// Pick mode: the chosen Photoshop layer's reference; empty when none was chosen.
	VD_String result;
};

// Insert Object: lists the top-level layers of a source document read from a file and moves the
// chosen ones above the target's current layer, as copies or as references to the file, with
// the styles they use.
class InsertLayerDlog : public VD_Dialog {
public:
	static constexpr int32_t kListMessage = 8800;
	static constexpr int32_t kCheckAllMessage = 8801;
	static constexpr int32_t kUncheckAllMessage = 8802;
	static constexpr int32_t kRowCheckedMessage = 8803;
	static constexpr int32_t kListWidth = 256;
	static constexpr int32_t kPreviewHeight = 512;

	// Every pointer is borrowed; the source stays the caller's.
	InsertLayerDlog(KovoDoc* target, KovoDoc* source, VD_Wnd* owner, FileImportInfo* request);
	~InsertLayerDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;

	VD_ListView* List() const { return fList; }
	LayerPreview* Preview() const { return fPreview; }
	VD_CheckBox* ReferenceBox() const { return fReferenceBox; }
	VD_CheckBox* UnlinkBox() const { return fUnlinkBox; }
	VD_Button* OKButton() const { return fOKButton; }
	VD_Button* UncheckAllButton() const { return fUncheckAllButton; }
	bool StylesDiffer() const { return fStylesDiffer; }
	// The check box of a row; null without check boxes or past the rows.
	VD_CheckBox* RowBox(int32_t row) const;

	// A layered Photoshop file read into a new document: one image layer per layer of the
	// file (groups left out), bottom first. target (may be null) gets an undo step of its
	// whole tree. Null with the localised reason in error when the file cannot be read.
	[[nodiscard]] static std::unique_ptr<KovoDoc> ReadPhotoshopDocument(
	    const VD_Path& path, KovoDoc* target, VD_String& error);

private:
	int32_t _TopLevelCount() const;
	// The source layer a row shows: the top row the topmost layer.
	KovoLayer* _LayerOfRow(int32_t row) const;
	std::vector<int32_t> _ChosenRows() const;
	void _ShowInPreview(int32_t row);
	void _UnlinkSharedStyles();
	void _CopyUsedStyles(const std::vector<KovoLayer*>& chosen);
	void _Insert(const std::vector<int32_t>& rows);

	FileImportInfo* fRequest;
	KovoDoc* fTarget;
	KovoDoc* fSource;
	VD_ListView* fList = nullptr;
	LayerPreview* fPreview = nullptr;
	bool fStylesDiffer = false;
	VD_CheckBox* fReferenceBox = nullptr;
	VD_CheckBox* fUnlinkBox = nullptr;
	VD_Button* fOKButton = nullptr;
	VD_Button* fUncheckAllButton = nullptr;
	std::vector<VD_CheckBox*> fRowBoxes;
};

// The Insert Object flow for one file into the main window's current document (a new one when
// none is open); failures are reported in alerts. window null: the application's main window.
void ImportFileAsLayers(FileImportInfo& request, KovoWnd* window = nullptr);

class VD_Message;
// Kovo Object: without "path" the file chooser for documents (answering the same command);
// with one, every file's layers in turn, with the message's "mode" (2 when absent).
void ImportKovoObjects(KovoWnd& window, VD_Message* message);
