// The Style panel's colour swatches: the swatch menu over the user's and the factory swatch
// folders, the image shown, and picking colours from it.
#include "panels/style/stylewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_padview.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"

VD_Rect StyleWndFrameInPanel(const VD_View* view, const VD_View* panel);

namespace {

constexpr int32_t kSwatchesAlt = 4;
constexpr int32_t kSwatchesShift = 1;
constexpr int32_t kSwatchesControl = 2;
// Set by the panel's mouse code for a right-button pick.
constexpr int32_t kSwatchesRightButton = 0x100;

struct SwatchesFolders {
	bool factoryOverride = false;
	std::vector<std::string> factory;
	bool userOverride = false;
	std::string user;
};

SwatchesFolders& SwatchesOverrides()
{
	static SwatchesFolders folders;
	return folders;
}

std::vector<std::string> SwatchesFactoryFolders()
{
	const SwatchesFolders& overrides = SwatchesOverrides();
	if (overrides.factoryOverride)
		return overrides.factory;
	std::vector<std::string> folders;
	if (auto* app = dynamic_cast<Kovo*>(VD_App::Instance())) {
		if (std::unique_ptr<VD_PathList> list = app->ResourceFolders("Swatches", "Vantor")) {
			for (int32_t i = 0; i < list->Count(); i++)
				folders.emplace_back(list->StringAt(i));
		}
	}
	return folders;
}

std::string SwatchesUserFolder()
{
	const SwatchesFolders& overrides = SwatchesOverrides();
	if (overrides.userOverride)
		return overrides.user;
	const VD_Path& content = KovoModelState::Instance().editableFilesDir;
	if (content.IsEmpty())
		return std::string();
	VD_Path folder(content);
	folder.Append("Swatches");
	return folder.Buffer();
}

bool SwatchesIsImage(const std::filesystem::path& path)
{
	VD_Path text(path.string().c_str());
	return text.MimeMajorType().Equals("image");
}

bool SwatchesIsFile(const char* text)
{
	if (text == nullptr || text[0] == '\0')
		return false;
	std::error_code error;
	return std::filesystem::is_regular_file(text, error);
}

// The image files of a folder in the order met.
std::vector<std::filesystem::path> SwatchesFilesIn(const std::string& folder)
{
	std::vector<std::filesystem::path> files;
	if (folder.empty())
		return files;
	std::error_code error;
	std::filesystem::directory_iterator it(folder, error);
	for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
		std::error_code fileError;
		if (it->is_regular_file(fileError) && SwatchesIsImage(it->path()))
			files.push_back(it->path());
	}
	return files;
}

} // namespace

void StyleWnd::SetFactorySwatchFolders(const char* first, const char* second)
{
	SwatchesFolders& overrides = SwatchesOverrides();
	overrides.factory.clear();
	overrides.factoryOverride = first != nullptr && first[0] != '\0';
	if (!overrides.factoryOverride)
		return;
	overrides.factory.emplace_back(first);
	if (second != nullptr && second[0] != '\0')
		overrides.factory.emplace_back(second);
}

void StyleWnd::SetUserSwatchFolder(const char* folder)
{
	SwatchesFolders& overrides = SwatchesOverrides();
	overrides.userOverride = folder != nullptr;
	overrides.user = folder != nullptr ? folder : "";
}

void StyleWnd::BuildSwatchMenu(bool reselect)
{
	if (fSwatchPopup == nullptr || fSwatchPopup->Menu() == nullptr)
		return;
	VD_Menu* menu = fSwatchPopup->Menu();
	VD_App* app = VD_App::Instance();
	bool hideFactory = app != nullptr && app->GetPrefs().GetBool("StyleWnd_HideFactorySwatches");
	const char* swatch = fDocument != nullptr ? fDocument->ColorPalette() : "";
	const bool customFile = SwatchesIsFile(swatch);

	menu->RemoveAllItems();
	const std::vector<std::string> factory = SwatchesFactoryFolders();
	const std::string user = SwatchesUserFolder();
	std::vector<std::string> folders;
	if (!hideFactory)
		folders = factory;
	if (!user.empty())
		folders.push_back(user);
	int32_t count = 0;
	bool userSwatch = false;
	VD_BaseImage& image = SwatchImage();
	const auto addFrom = [&](const std::string& folder) {
		for (const std::filesystem::path& file : SwatchesFilesIn(folder)) {
			if (count >= kMaxSwatches)
				return;
			if (!user.empty() && folder == user)
				userSwatch = true;
			count++;
			menu->AddItemAlphabetically(file.filename().string().c_str(), 0, kSwatchNone + count);
			if (!image.HasPixels())
				(void)_LoadSwatch(file.string().c_str());
		}
	};
	for (const std::string& folder : folders)
		addFrom(folder);
	if (hideFactory && !userSwatch) {
		if (app != nullptr)
			app->GetPrefs().Set("StyleWnd_HideFactorySwatches", "FALSE");
		hideFactory = false;
		for (const std::string& folder : factory)
			addFrom(folder);
	}
	menu->AddSeparator();
	menu->AddItem(Localize("/Windows/Style/CustomImage=Custom Image..."), 0, kCustomImage);
	if (userSwatch) {
		menu->AddItem(hideFactory
		        ? Localize("/Windows/Style/ShowFactorySwatches=Show Factory Swatches")
		        : Localize("/Windows/Style/HideFactorySwatches=Hide Factory Swatches"),
		    0, kFactorySwatches);
	}
	menu->InsertItem(0, Localize("/Windows/Style/None2=None"), 0, kSwatchNone);
	// A separator is an item with no label and no message.
	menu->InsertItem(1, "", 0, 0);

	if (!reselect)
		return;
	menu->UncheckAll();
	fSwatchItem = -1;
	if (customFile) {
		menu->SetChecked(kCustomImage, true);
		fSwatchPopup->Redraw(fSwatchPopup->GetWnd() != nullptr);
		return;
	}
	int32_t chosen = 0;
	for (int32_t i = 2; i < menu->CountItems(); i++) {
		const int32_t message = menu->ItemMessage(i);
		if (message > kSwatchNone && message <= kSwatchLast
		    && menu->ItemLabel(message).Equals(swatch)) {
			chosen = message;
			break;
		}
	}
	if (chosen == 0 && menu->CountItems() > 2) {
		const int32_t first = menu->ItemMessage(2);
		if (first > kSwatchNone && first <= kSwatchLast)
			chosen = first;
	}
	if (chosen != 0) {
		menu->SetChecked(chosen, true);
		fSwatchItem = chosen;
		SendMessage(chosen);
	}
}

void StyleWnd::_CheckSwatchItem(int32_t message)
{
	if (fSwatchPopup == nullptr || fSwatchPopup->Menu() == nullptr)
		return;
	VD_Menu* menu = fSwatchPopup->Menu();
	menu->UncheckAll();
	if (message != -1)
		menu->SetChecked(message, true);
	fSwatchPopup->Redraw(fSwatchPopup->GetWnd() != nullptr);
}

bool StyleWnd::_LoadSwatch(const char* path)
{
	VD_BaseImage loaded;
	if (path == nullptr || LoadImageFile(path, &loaded, 0, false, nullptr, false) != 0
	    || !loaded.HasPixels())
		return false;
	VD_BaseImage& image = SwatchImage();
	if (image.Allocate(loaded.Width(), loaded.Height(), 32) != 0)
		return false;
	const int32_t bytes = loaded.BytesPerPixel();
	if (bytes < 3)
		return false;
	loaded.Buffer()->EnsureRowBytes();
	image.Buffer()->EnsureRowBytes();
	// Blue, green, red (and alpha) in both; an image without alpha is opaque.
	for (int32_t y = 0; y < loaded.Height(); y++) {
		const uint8_t* from = loaded.Pixels() + size_t(y) * size_t(loaded.Buffer()->rowBytes);
		uint8_t* to = image.Pixels() + size_t(y) * size_t(image.Buffer()->rowBytes);
		for (int32_t x = 0; x < loaded.Width(); x++) {
			for (int32_t c = 0; c < 4; c++)
				to[x * 4 + c] = c < bytes ? from[x * bytes + c] : 255;
		}
	}
	return true;
}

void StyleWnd::_SwatchChosen(int32_t code)
{
	if (fHideSwatches)
		SetSwatchesHidden(false);
	if (fSwatchPopup == nullptr || fSwatchPopup->Menu() == nullptr)
		return;
	const VD_String label = fSwatchPopup->Menu()->ItemLabel(code);
	if (label.IsEmpty())
		return;
	const std::string user = SwatchesUserFolder();
	const std::vector<std::string> factory = SwatchesFactoryFolders();
	std::string path;
	if (!user.empty())
		path = user + "/" + label.Buffer();
	if (!SwatchesIsFile(path.c_str()) && !factory.empty()) {
		path = factory[0] + "/" + label.Buffer();
		if (factory.size() > 1 && !SwatchesIsFile(path.c_str()))
			path = factory[1] + "/" + label.Buffer();
	}
	if (_LoadSwatch(path.c_str())) {
		if (fDocument != nullptr)
			fDocument->SetColorPalette(label.Buffer());
		fSwatchItem = code;
		_CheckSwatchItem(code);
		Draw();
		if (VD_Layer* layer = FindLayer())
			layer->UpdateScreen();
	} else if (fSwatchItem != -1) {
		_CheckSwatchItem(fSwatchItem);
	}
}

void StyleWnd::_CustomImage(VD_Message* message)
{
	const char* path = nullptr;
	if (message == nullptr || !message->FindString("path", path) || path == nullptr) {
		_CheckSwatchItem(fSwatchItem);
		(void)OpenFile(GetWnd(), Localize("/Windows/Style/SelectImage=Select Image"), this,
		    kCustomImage, "Image Files", "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tga;*.psd", nullptr,
		    false);
		return;
	}
	const std::string chosen = path;
	if (_LoadSwatch(chosen.c_str())) {
		_CheckSwatchItem(kCustomImage);
		if (fDocument != nullptr)
			fDocument->SetColorPalette(chosen.c_str());
		Draw();
		if (VD_Layer* layer = FindLayer())
			layer->UpdateScreen();
	} else if (fSwatchItem != -1) {
		_CheckSwatchItem(fSwatchItem);
	}
}

void StyleWnd::SetSwatchesHidden(bool hidden)
{
	if (hidden == fHideSwatches)
		return;
	fHideSwatches = hidden;
	if (VD_App* app = VD_App::Instance())
		app->GetPrefs().Set("StyleWndHideSwatches", hidden ? "TRUE" : "FALSE");
	if (VD_Layer* layer = FindLayer())
		layer->SetFocusView(nullptr);
	_ReplaceLayout(false);
}

void StyleWnd::SelectSwatchByName(const char* text)
{
	if (text == nullptr || text[0] == '\0' || fSwatchPopup == nullptr
	    || fSwatchPopup->Menu() == nullptr)
		return;
	VD_Menu* menu = fSwatchPopup->Menu();
	for (int32_t i = 2; i < menu->CountItems(); i++) {
		const int32_t message = menu->ItemMessage(i);
		if (message > kSwatchNone && message <= kSwatchLast && menu->ItemLabel(message).Equals(text)) {
			menu->UncheckAll();
			menu->SetChecked(message, true);
			SendMessage(message);
			return;
		}
	}
	if (SwatchesIsFile(text)) {
		VD_Message custom(kCustomImage);
		custom.Set("path", text);
		SendMessage(&custom);
	}
}

VD_Rect StyleWnd::SwatchImageRect()
{
	if (fHideSwatches || fSwatchView == nullptr)
		return VD_Rect(0, 0, -1, -1);
	VD_Rect rect = StyleWndFrameInPanel(fSwatchView, this);
	fSwatchScale = 1.0f;
	const VD_BaseImage& image = SwatchImage();
	if (!image.HasPixels())
		return rect;
	const int32_t w = image.Width();
	const int32_t h = image.Height();
	const int32_t fw = rect.Width();
	const int32_t fh = rect.Height();
	if (fw < w || fh < h) {
		if (float(w) / float(h) > float(fw) / float(fh)) {
			fSwatchScale = float(fw) / float(w);
			const int32_t scaled = int32_t(std::lround(float(h) * fSwatchScale));
			const int32_t top = rect.top + int32_t(std::lround(float(fh - scaled) / 2.0f));
			return VD_Rect(rect.left, top, rect.right, top + scaled - 1);
		}
		fSwatchScale = float(fh) / float(h);
		const int32_t scaled = int32_t(std::lround(float(w) * fSwatchScale));
		const int32_t left = rect.left + int32_t(std::lround(float(fw - scaled) / 2.0f));
		return VD_Rect(left, rect.top, left + scaled - 1, rect.bottom);
	}
	const int32_t left = rect.left + (fw - w) / 2;
	return VD_Rect(left, rect.top, left + w - 1, rect.top + h - 1);
}

void StyleWnd::DrawSwatchImage()
{
	VD_BaseImage& image = SwatchImage();
	if (fHideSwatches || !image.HasPixels())
		return;
	const VD_Rect rect = SwatchImageRect();
	VD_Graphics* graphics = GetGraphics();
	if (graphics == nullptr || rect.Width() <= 0)
		return;
	graphics->SetColor(VD_ThemeColors::WindowBackground);
	graphics->FillRect(rect);
	if (rect.Width() == image.Width() && rect.Height() == image.Height())
		graphics->DrawImage(image.Buffer(), float(rect.left), float(rect.top));
	else
		graphics->DrawImageInRect(image.Buffer(), float(rect.left), float(rect.top),
		    float(rect.Width()), float(rect.Height()), true);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(rect);
	graphics->EndDraw();
}

bool StyleWnd::SwatchPixelAt(VD_Point point, int32_t& x, int32_t& y)
{
	const VD_BaseImage& image = SwatchImage();
	if (!image.HasPixels())
		return false;
	const VD_Rect rect = SwatchImageRect();
	x = int32_t(std::lround(float(point.x - rect.left) / fSwatchScale));
	y = int32_t(std::lround(float(point.y - rect.top) / fSwatchScale));
	x = std::clamp(x, 0, image.Width() - 1);
	y = std::clamp(y, 0, image.Height() - 1);
	return true;
}

void StyleWnd::_PickAt(VD_Point point, int32_t modifiers)
{
	int32_t x = 0;
	int32_t y = 0;
	if (!SwatchPixelAt(point, x, y))
		return;
	VD_BaseImage& image = SwatchImage();
	image.Buffer()->EnsureRowBytes();
	const uint8_t* pixel
	    = image.Pixels() + size_t(y) * size_t(image.Buffer()->rowBytes) + size_t(x) * 4;
	rgb_color color = {pixel[2], pixel[1], pixel[0], 255};
	if ((modifiers & kSwatchesAlt) != 0) {
		char text[48];
		std::snprintf(text, sizeof text, "%d %d %d %d", color.r, color.g, color.b, 255);
		VD_Message message(kPointColor);
		message.Set(kColorMessageKey, text);
		SendMessage(&message);
		return;
	}
	const bool line = (modifiers & (kSwatchesRightButton | kSwatchesShift | kSwatchesControl)) != 0;
	VD_ColorSwatch* swatch = line ? fLineSwatch : fFillSwatch;
	if (swatch == nullptr)
		return;
	color.a = swatch->Value().a;
	swatch->SetValue(color, true, false);
	SendMessage(line ? kLineColor : kFillColor);
}
