#pragma once

#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class TextOptionsView;
class VD_Wnd;

namespace mainlayerdialog {
struct Request;
}

// The Insert Text dialog: the text options view over OK and Cancel. It edits the program-wide
// insert-text settings only; the caller makes the text from them after OK.
class TextDlog : public VD_Dialog {
public:
	TextDlog(KovoDoc* document, VD_Wnd* parent, bool textLayerMode, bool noVectorLayer);
	~TextDlog() override;
	TextDlog(const TextDlog&) = delete;
	TextDlog& operator=(const TextDlog&) = delete;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	TextOptionsView* OptionsView() const { return fView; }

	// The main layer's Insert Text command makes its dialog through this.
	static VD_Dialog* Make(const mainlayerdialog::Request& request);
	static void RegisterMaker();

private:
	TextOptionsView* fView = nullptr;
	bool fFocused = false;
};
