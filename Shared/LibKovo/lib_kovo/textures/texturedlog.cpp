#include "lib_kovo/textures/texturedlog.h"

#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_radiobutton.h"

namespace {

constexpr int32_t kRowSpacing = 2;
constexpr int32_t kRadioIndent = 16;
constexpr int32_t kButtonWidth = 64;

} // namespace

TextureDlog::TextureDlog(const Labels& labels, VD_Wnd* window, KovoDoc* document,
    rgb_color shapeColor, rgb_color backColor, float lineWidth, K_ShapeStyle* workingCopy)
    : StyleDlog(Localize(labels.title), window, document, shapeColor, backColor, lineWidth,
        workingCopy)
    , fLabels(labels)
{
}

void TextureDlog::BuildWidgets(VD_LayoutView* layout)
{
	if (layout == nullptr)
		return;
	layout->PushV(VD_View::ALIGN_LEFT, kRowSpacing);
	fSelect = new VD_Button(Localize(fLabels.select), kSelectImage, kButtonWidth, false);
	layout->AddChild(fSelect, VD_View::ALIGN_CENTER, 0);
	_AddLabel(layout, fLabels.fillMode);
	layout->Indent(kRadioIndent);
	fTileButton = new VD_RadioButton(Localize(fLabels.tile), kTile);
	layout->AddChild(fTileButton, VD_View::ALIGN_LEFT, 0);
	fOtherButton = new VD_RadioButton(Localize(fLabels.otherMode), kOtherMode);
	layout->AddChild(fOtherButton, VD_View::ALIGN_LEFT, 0);
	layout->Indent(-kRadioIndent);
	_AddOptions(layout);
	layout->Pop();
	UpdateValues(false);
}

void TextureDlog::_ShowFileName(const VD_Path& path)
{
	if (fSelect == nullptr || path.IsEmpty())
		return;
	fSelect->SetLabel(path.FileName().Buffer(), false);
}

void TextureDlog::_ShowFillMode(bool tile)
{
	if (fTileButton != nullptr)
		fTileButton->SetValue(tile, true, false);
	if (fOtherButton != nullptr)
		fOtherButton->SetValue(!tile, true, false);
}

void TextureDlog::_StoreFillMode(int32_t& fillMode, int32_t tile, int32_t other) const
{
	if (fTileButton != nullptr)
		fillMode = fTileButton->Value() ? tile : other;
}

VD_String TextureDlog::_FilePatterns() const
{
	return ImageFileFilter();
}

void TextureDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		StyleDlog::HandleMessage(message);
		return;
	}
	VD_Message changed(kValueChanged);
	switch (message->fWhat) {
	case kTile:
	case kOtherMode: {
		VD_RadioButton* other = message->fWhat == kTile ? fOtherButton : fTileButton;
		if (other != nullptr)
			other->SetValue(false, true, false);
		StyleDlog::HandleMessage(&changed);
		return;
	}
	case kSelectImage: {
		VD_String path;
		if (!message->FindString("path", path)) {
			(void)OpenFile(nullptr, "Open", this, kSelectImage, nullptr,
			    _FilePatterns().Buffer(), nullptr, false);
			return;
		}
		_SetFile(path.Buffer());
		StyleDlog::HandleMessage(&changed);
		return;
	}
	default:
		StyleDlog::HandleMessage(message);
		return;
	}
}
