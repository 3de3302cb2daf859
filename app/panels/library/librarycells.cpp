// The two cells that draw library rows: the folder name with its loading spinner, and the badge
// of a changed file of an open document.
#include "panels/library/librarycells.h"

#include <algorithm>
#include <cstring>

#include "panels/library/libraryitem.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_refreshbutton.h"
#include "vd_widgets/widgets/vd_basewidget.h"

// #pragma mark - LibraryPictureCell

LibraryPictureCell::LibraryPictureCell(VD_PixelBuffer* image, const VD_TextControlSettings& caption)
    : VD_StaticPicture(image, nullptr, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP | FOLLOW_BOTTOM,
        caption)
{
}

LibraryPictureCell::LibraryPictureCell(const LibraryPictureCell& source)
    : VD_StaticPicture(source)
{
	// The copy shows its own pixels, never the source's.
	_KeepCopy();
}

LibraryPictureCell::~LibraryPictureCell() = default;

const char* LibraryPictureCell::ClassName() const
{
	return "LibraryPictureCell";
}

bool LibraryPictureCell::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "LibraryPictureCell") == 0 || VD_StaticPicture::IsKindOf(name));
}

std::unique_ptr<VD_View> LibraryPictureCell::Clone() const
{
	return std::make_unique<LibraryPictureCell>(*this);
}

void LibraryPictureCell::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	VD_StaticPicture::SetValueFromObject(object, redraw, notify);
	_KeepCopy();
}

void LibraryPictureCell::_KeepCopy()
{
	VD_PixelBuffer* image = Image();
	if (image == nullptr || image == fShown.Buffer())
		return;
	if (image->data == nullptr || image->width <= 0 || image->height <= 0) {
		fShown.Free();
	} else {
		fShown.CopyFrom(*image);
	}
	SetImage(fShown.Buffer());
}

// #pragma mark - NameColumnViewControl

NameColumnViewControl::NameColumnViewControl(
    VD_PixelBuffer* image, const VD_TextControlSettings& caption)
    : LibraryPictureCell(image, caption)
{
	fSpinner = new VD_RefreshButton();
	fSpinner->drawWhenStopped = false;
	AddChild(fSpinner);
	_PlaceSpinner();
}

NameColumnViewControl::NameColumnViewControl(const NameColumnViewControl& source)
    : LibraryPictureCell(source)
    , fRefreshable(source.fRefreshable)
    , fRefreshing(source.fRefreshing)
{
	if (source.fSpinner != nullptr && CountChildren() > 1
	    && ChildAt(1)->IsKindOf("VD_RefreshButton")) {
		fSpinner = static_cast<VD_RefreshButton*>(ChildAt(1));
	} else {
		fSpinner = new VD_RefreshButton();
		fSpinner->drawWhenStopped = false;
		AddChild(fSpinner);
		_PlaceSpinner();
	}
}

NameColumnViewControl::~NameColumnViewControl() = default;

const char* NameColumnViewControl::ClassName() const
{
	return "NameColumnViewControl";
}

bool NameColumnViewControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "NameColumnViewControl") == 0 || LibraryPictureCell::IsKindOf(name));
}

std::unique_ptr<VD_View> NameColumnViewControl::Clone() const
{
	return std::make_unique<NameColumnViewControl>(*this);
}

VD_Rect NameColumnViewControl::SpinnerRect(int32_t cellWidth, int32_t cellHeight,
    int32_t imageRight, int32_t spinnerWidth, int32_t spinnerHeight)
{
	const int32_t right = cellWidth - 1;
	const int32_t candidate = imageRight + 4;
	if (candidate + spinnerWidth >= right)
		return VD_Rect(0, 0, -1, -1);
	const int32_t left = right - spinnerWidth;
	const int32_t top = (cellHeight - spinnerHeight) / 2;
	return VD_Rect(left, top, left + spinnerWidth - 1, top + spinnerHeight - 1);
}

int32_t NameColumnViewControl::CaptionWidth(int32_t captionLeft, int32_t spinnerLeft)
{
	return std::max(spinnerLeft - captionLeft - 4, 0);
}

void NameColumnViewControl::_PlaceSpinner()
{
	if (fSpinner == nullptr)
		return;
	VD_PixelBuffer* image = Image();
	const VD_Point corner = ImageRect(image);
	const int32_t imageRight = corner.x + (image != nullptr ? image->width : 0) - 1;
	const VD_Rect place = SpinnerRect(
	    Width(), Height(), imageRight, fSpinner->Width(), fSpinner->Height());
	int32_t spinnerLeft = place.left;
	if (place.Width() > 0) {
		fSpinner->MoveTo(place.left, place.top);
	} else {
		fSpinner->MoveTo(10000, 10000);
		spinnerLeft = 0;
	}
	if (VD_BaseWidget* caption = CaptionField()) {
		const VD_Rect frame = caption->Frame();
		const int32_t width = fRefreshing
		    ? CaptionWidth(frame.left, spinnerLeft)
		    : std::max(Width() - 1 - frame.left - 4, 0);
		caption->SetSizeQuietly(width, frame.Height());
	}
}

void NameColumnViewControl::SetSize(int32_t width, int32_t height)
{
	VD_StaticPicture::SetSize(width, height);
	_PlaceSpinner();
}

void NameColumnViewControl::SetSizeQuietly(int32_t width, int32_t height)
{
	VD_StaticPicture::SetSizeQuietly(width, height);
	_PlaceSpinner();
}

void NameColumnViewControl::AttachedToWindow()
{
	VD_StaticPicture::AttachedToWindow();
	if (fRefreshing && fSpinner != nullptr)
		fSpinner->StartAnimation();
}

void NameColumnViewControl::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_StaticPicture::Resized(oldSize, newSize);
	_PlaceSpinner();
}

void NameColumnViewControl::SetRefreshing(bool refreshing)
{
	if (refreshing == fRefreshing)
		return;
	fRefreshing = refreshing;
	_PlaceSpinner();
	if (fSpinner == nullptr)
		return;
	if (refreshing)
		fSpinner->StartAnimation();
	else
		fSpinner->StopAnimation();
}

void NameColumnViewControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	LibraryPictureCell::SetValueFromObject(object, redraw, notify);
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	bool flag = false;
	if (message->FindBool("NameColumnViewControl_Refreshable", flag))
		fRefreshable = flag;
	flag = false;
	if (message->FindBool("NameColumnViewControl_IsRefreshing", flag))
		SetRefreshing(flag);
	_PlaceSpinner();
}

void NameColumnViewControl::EnabledChanged(bool enabled)
{
	VD_StaticPicture::EnabledChanged(enabled);
	if (VD_BaseWidget* caption = CaptionField())
		caption->Enable(enabled);
	if (fSpinner != nullptr)
		fSpinner->Enable(enabled);
}

// #pragma mark - AssetModifiedControl

AssetModifiedControl::AssetModifiedControl(
    VD_PixelBuffer* changed, VD_PixelBuffer* unchanged, VD_Table* table)
    : VD_StaticPicture(unchanged, nullptr, FOLLOW_LEFT | FOLLOW_TOP)
    , fChanged(changed)
    , fUnchanged(unchanged)
    , fTable(table)
{
}

AssetModifiedControl::AssetModifiedControl(const AssetModifiedControl& source)
    : VD_StaticPicture(source)
    , fChanged(source.fChanged)
    , fUnchanged(source.fUnchanged)
    , fTable(source.fTable)
{
}

AssetModifiedControl::~AssetModifiedControl() = default;

const char* AssetModifiedControl::ClassName() const
{
	return "AssetModifiedControl";
}

bool AssetModifiedControl::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "AssetModifiedControl") == 0 || VD_StaticPicture::IsKindOf(name));
}

std::unique_ptr<VD_View> AssetModifiedControl::Clone() const
{
	return std::make_unique<AssetModifiedControl>(*this);
}

void AssetModifiedControl::MouseDown(VD_Point, int32_t, int32_t modifiers, VD_Message*)
{
	SendMessage((modifiers & kAltModifier) != 0 ? kReviewAll : kReviewOne);
}

void AssetModifiedControl::SetValueFromObject(VD_Object* object, bool redraw, bool notify)
{
	if (object == nullptr || !object->IsKindOf("VD_Message"))
		return;
	auto* message = static_cast<VD_Message*>(object);
	LibraryItem* asset = message->HasKey("asset")
	    ? static_cast<LibraryItem*>(message->GetPtr("asset"))
	    : nullptr;
	fAsset = asset;
	VD_Message state;
	state.SetPtr(kStaticPictureImageKey,
	    asset != nullptr && asset->AssetChanged() ? fChanged : fUnchanged);
	VD_StaticPicture::SetValueFromObject(&state, redraw, notify);
}
