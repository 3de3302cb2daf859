#include "dialogs/layersettings/layersettings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dialogs/import/insertlayerdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_guibase/shell/vd_filedialogs.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/controls/vd_box.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kLsImgFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kLsImgRedrawAll = 1001;
constexpr int32_t kLsImgToonFieldWidth = 64;
constexpr int32_t kLsImgFpsFieldWidth = 64;
// Movie rates count as equal within this.
constexpr double kLsImgFpsTolerance = 0.001;
constexpr int32_t kLsImgMaxLevel = 255;
constexpr int32_t kLsImgMaxQuantize = 12;
// Field order: edge, gray, black, saturation, lightness, quantization.
constexpr int32_t kLsImgToonMin[6] = {0, 0, 0, -kLsImgMaxLevel, -kLsImgMaxLevel, 0};
constexpr int32_t kLsImgToonMax[6] = {kLsImgMaxLevel, kLsImgMaxLevel, kLsImgMaxLevel,
    kLsImgMaxLevel, kLsImgMaxLevel, kLsImgMaxQuantize};

ImageLayer* LsImgLayer(KovoLayer* layer)
{
	return layer != nullptr && layer->LayerType() == LT_IMAGE ? static_cast<ImageLayer*>(layer)
	                                                          : nullptr;
}

constexpr const char* kLsImgPhotoshopType = "image/x-photoshop";

// The movie patterns the source chooser offers after the picture formats.
constexpr const char* kLsImgMoviePatterns
    = "*.mov;*.qt;*.avi;*.mp4;*.m4v;*.mpg;*.mpeg;*.wmv;*.asf;*.gif";

} // namespace

bool LayerDlog::IsAnimatedImage(KovoLayer* layer)
{
	ImageLayer* image = LsImgLayer(layer);
	return image != nullptr && (image->IsMovieLayer() || image->ImageList().Count() > 1);
}

VD_TextControl* LayerDlog::ToonField(int32_t index) const
{
	return index >= 0 && index < int32_t(fToonFields.size()) ? fToonFields[size_t(index)] : nullptr;
}

// #pragma mark - Build

VD_View* LayerDlog::BuildImageTab()
{
	auto* page = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsImgFollow);
	const auto check = [](const char* label, int32_t message) {
		return new VD_CheckBox(Localize(label), message, kLsImgFollow);
	};
	page->PushH(VD_View::ALIGN_CENTER, 8);

	auto* left
	    = new VD_Box(Localize("/Dialogs/LayerSettings/ImageTab/ImageSettings=Image Settings"));
	auto* leftColumn = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsImgFollow);
	fSourceImageButton
	    = new VD_Button(Localize("/Dialogs/LayerSettings/ImageTab/SourceImage=Set Source Image..."),
	        kSetSourceImage, 0, false);
	fRevealImageButton = new VD_Button(
	    Localize("/Dialogs/LayerSettings/ImageTab/RevealSourceImage=Reveal Source Image..."),
	    kRevealSourceImage, 0, false);
	leftColumn->AddChild(fSourceImageButton, VD_View::ALIGN_LEFT, 0);
	leftColumn->AddChild(fRevealImageButton, VD_View::ALIGN_LEFT, 0);
	fLoopMovie = check("/Dialogs/LayerSettings/ImageTab/LoopMovie=Loop movie indefinitely", 0);
	fPlayBackwards = check("/Dialogs/LayerSettings/ImageTab/PlayBackwards=Play backwards", 0);
	fPersistFirst
	    = check("/Dialogs/LayerSettings/ImageTab/PersistFirstFrame=Persist first frame", 0);
	fPersistLast = check("/Dialogs/LayerSettings/ImageTab/PersistLastFrame=Persist last frame", 0);
	fPremultiplied
	    = check("/Dialogs/LayerSettings/ImageTab/PremultipliedAlpha=Premultiplied alpha", 0);
	for (VD_CheckBox* each :
	    {fLoopMovie, fPlayBackwards, fPersistFirst, fPersistLast, fPremultiplied})
		leftColumn->AddChild(each, VD_View::ALIGN_LEFT, 0);
	leftColumn->PushH(VD_View::ALIGN_CENTER, 8);
	leftColumn->AddChild(
	    new VD_StaticText(Localize("/Dialogs/LayerSettings/ImageTab/MovieFPS=Movie FPS")),
	    VD_View::ALIGN_CENTER, 0);
	fMovieFps = new VD_TextControl(kLsImgFpsFieldWidth, "1000.00", 0, FIELD_UFLOAT, kLsImgFollow);
	leftColumn->AddChild(fMovieFps, VD_View::ALIGN_CENTER, 0);
	leftColumn->Pop();
	fImageBoneWarp = check("/Dialogs/LayerSettings/ImageTab/BoneWarping=Warp using bones", 0);
	fNearestSampling = check(
	    "/Dialogs/LayerSettings/ImageTab/NearestNeighborSampling=Nearest neighbor sampling", 0);
	fHighQuality = check(
	    "/Dialogs/LayerSettings/ImageTab/HigherQualityRendering=Higher quality rendering", 0);
	fUnwrapped = check("/Dialogs/LayerSettings/ImageTab/Unwrapped=Unwrapped", 0);
	for (VD_CheckBox* each : {fImageBoneWarp, fNearestSampling, fHighQuality, fUnwrapped})
		leftColumn->AddChild(each, VD_View::ALIGN_LEFT, 0);
	leftColumn->AddChild(
	    new VD_StaticText(Localize("/Dialogs/LayerSettings/SmartWarpLayer=Smart warp layer:")),
	    VD_View::ALIGN_LEFT, 0);
	fImageSmartWarp = new VD_PopupMenu(256, true, kLsImgFollow);
	leftColumn->AddChild(fImageSmartWarp, VD_View::ALIGN_LEFT, 0);
	left->AddChild(leftColumn);
	page->AddChild(left, VD_View::ALIGN_FILL, 0);

	auto* right
	    = new VD_Box(Localize("/Dialogs/LayerSettings/ImageTab/ToonSettings=Toon Settings"));
	auto* rightColumn = new VD_LayoutView(1, 8, VD_Point(8, 8), kLsImgFollow);
	fToonEffect = check("/Dialogs/LayerSettings/ImageTab/ToonEffect=Toon effect", kToonEffect);
	rightColumn->AddChild(fToonEffect, VD_View::ALIGN_LEFT, 0);
	rightColumn->PushH(VD_View::ALIGN_LEFT, 8);
	rightColumn->PushV(VD_View::ALIGN_TOP, 8);
	for (const char* label : {"/Dialogs/LayerSettings/ImageTab/EdgeLevel=Edge level",
	         "/Dialogs/LayerSettings/ImageTab/GrayLevel=Gray level",
	         "/Dialogs/LayerSettings/ImageTab/BlackLevel=Black level",
	         "/Dialogs/LayerSettings/ImageTab/Saturation=Saturation",
	         "/Dialogs/LayerSettings/ImageTab/Lightness=Lightness",
	         "/Dialogs/LayerSettings/ImageTab/Quantization=Quantization"})
		rightColumn->AddChild(new VD_StaticText(Localize(label)), VD_View::ALIGN_RIGHT, 0);
	rightColumn->Pop();
	rightColumn->PushV(VD_View::ALIGN_TOP, 8);
	for (size_t i = 0; i < fToonFields.size(); i++) {
		const bool signedField = i == 3 || i == 4;
		auto* field = new VD_TextControl(kLsImgToonFieldWidth, "", kToonValue,
		    signedField ? FIELD_INT : FIELD_UINT, kLsImgFollow);
		field->SetConstantMessages(true);
		field->SetWheelInc(i == 5 ? 1.0f : 5.0f);
		field->SetWheelInteger(true);
		fToonFields[i] = field;
		rightColumn->AddChild(field, VD_View::ALIGN_LEFT, 0);
	}
	rightColumn->Pop();
	rightColumn->Pop();
	right->AddChild(rightColumn);
	page->AddChild(right, VD_View::ALIGN_FILL, 0);
	page->Pop();

	ImageLayer* image = LsImgLayer(fLayer);
	if (image != nullptr && image->IsMovieLayer()) {
		page->PushH(VD_View::ALIGN_LEFT, 8);
		page->AddChild(new VD_StaticPicture(GetResourceImage("vd_widgets/information", false),
		                   nullptr, kLsImgFollow),
		    VD_View::ALIGN_TOP, 0);
		page->PushV(VD_View::ALIGN_TOP, 2);
		for (const char* line :
		    {"/Dialogs/LayerSettings/ImageTab/ToonMovieInfo1=When applied to movies, the toon "
		     "effect can run quite slowly.",
		        "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo2=To improve performance, we "
		        "recommend exporting the movie",
		        "/Dialogs/LayerSettings/ImageTab/ToonMovieInfo3=with the toon effect applied, "
		        "and then re-importing the result."})
			page->AddChild(new VD_StaticText(Localize(line)), VD_View::ALIGN_LEFT, 0);
		page->Pop();
		page->Pop();
	}
	if (fMultipleSelection) {
		fImageCopyAll = check("/Dialogs/LayerSettings/ImageTab/CopyAllSettingsToOtherLayers=Copy "
		                      "all Image settings to other selected layers (except Source Image)",
		    0);
		page->AddChild(fImageCopyAll, VD_View::ALIGN_LEFT, 0);
	}

	// The change records. The source is not one: a newly picked file goes to every selected
	// image layer, with or without copy-all.
	auto& groups = fGroups[kImage];
	groups.clear();
	const auto flag = [&groups](const char* name, VD_CheckBox* box,
	                      std::function<void(ImageLayer*, bool)> set, bool animatedOnly) {
		LayerSettingsGroup group;
		group.name = name;
		group.shown = [box](LayerSettingsGroup::Values& v) { v.numbers = {double(box->Value())}; };
		group.write = [box, set, animatedOnly](KovoLayer* t) {
			if (animatedOnly && !IsAnimatedImage(t))
				return;
			set(static_cast<ImageLayer*>(t), box->Value());
		};
		groups.push_back(std::move(group));
	};
	flag(
	    "loop movie", fLoopMovie, [](ImageLayer* t, bool on) { t->SetMovieLooping(on); }, true);
	flag(
	    "play backwards", fPlayBackwards,
	    [](ImageLayer* t, bool on) {
		    if (t->MovieReversed() != on)
			    t->SetReverseMovie(on);
	    },
	    true);
	{
		LayerSettingsGroup persist;
		persist.name = "persist frames";
		persist.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fPersistFirst->Value()), double(fPersistLast->Value())};
		};
		persist.write = [this](KovoLayer* t) {
			if (IsAnimatedImage(t))
				static_cast<ImageLayer*>(t)->SetPersistFrames(
				    fPersistFirst->Value(), fPersistLast->Value());
		};
		groups.push_back(std::move(persist));
	}
	{
		LayerSettingsGroup fps;
		fps.name = "movie fps";
		fps.tolerance = kLsImgFpsTolerance;
		// Empty stands for the movie's own rate.
		fps.shown = [this](LayerSettingsGroup::Values& v) {
			const bool empty = fMovieFps->Value() == nullptr || fMovieFps->Value()[0] == '\0';
			v.numbers = {empty ? -1.0 : double(fMovieFps->FloatValue())};
		};
		fps.write = [this](KovoLayer* t) {
			auto* target = static_cast<ImageLayer*>(t);
			if (!IsAnimatedImage(t) || target->MovieFps() <= 0.0f)
				return;
			const bool empty = fMovieFps->Value() == nullptr || fMovieFps->Value()[0] == '\0';
			target->SetMovieFps(empty ? -1.0f : fMovieFps->FloatValue());
		};
		groups.push_back(std::move(fps));
	}
	{
		LayerSettingsGroup warp;
		warp.name = "warp using bones";
		warp.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fImageBoneWarp->Value())};
		};
		warp.write = [this](KovoLayer* t) {
			if (fImageBoneWarp->Value())
				t->SetLayerParentBone(-3);
			else if (t->LayerParentBone() == -3)
				t->SetLayerParentBone(-1);
		};
		groups.push_back(std::move(warp));
	}
	flag(
	    "nearest sampling", fNearestSampling,
	    [](ImageLayer* t, bool on) { t->SetSamplingMode(on ? SM_NEAREST : SM_BILINEAR); }, false);
	flag(
	    "higher quality", fHighQuality,
	    [](ImageLayer* t, bool on) { t->SetQualityLevel(on ? 2 : 1); }, false);
	flag(
	    "unwrapped", fUnwrapped, [](ImageLayer* t, bool on) { t->SetUnwrap(on); }, false);
	flag(
	    "premultiplied alpha", fPremultiplied,
	    [](ImageLayer* t, bool on) { t->SetPremultipliedMovie(on); }, true);
	groups.push_back(_SmartWarpGroup(fImageSmartWarp));
	{
		LayerSettingsGroup toon;
		toon.name = "toon";
		toon.shown = [this](LayerSettingsGroup::Values& v) {
			v.numbers = {double(fToonEffect->Value())};
			for (VD_TextControl* field : fToonFields)
				v.numbers.push_back(double(field->IntValue()));
		};
		toon.write = [this](KovoLayer* t) {
			ImageLayer::ToonSettings settings;
			const int32_t edge = fToonFields[0]->IntValue();
			settings.minEdge = edge;
			settings.maxEdge = edge == 0 ? 0 : edge + 4;
			settings.grey = fToonFields[1]->IntValue();
			settings.black = fToonFields[2]->IntValue();
			settings.saturation = fToonFields[3]->IntValue();
			settings.lightness = fToonFields[4]->IntValue();
			settings.quantize = std::clamp(fToonFields[5]->IntValue(), 0, kLsImgMaxQuantize);
			static_cast<ImageLayer*>(t)->SetToonEffect(fToonEffect->Value(), settings);
		};
		groups.push_back(std::move(toon));
	}
	return page;
}

// #pragma mark - Load and apply

void LayerDlog::UpdateImageTab(bool apply, KovoLayer* target, KovoLayer* reference)
{
	if (fPages[kImage] == nullptr || target == nullptr)
		return;
	if (apply) {
		ImageLayer* image = LsImgLayer(target);
		ImageLayer* shown = LsImgLayer(reference);
		if (image == nullptr || shown == nullptr)
			return;
		const char* pending = fPendingImage.Buffer() != nullptr ? fPendingImage.Buffer() : "";
		if (strcmp(pending, shown->SourceImage().Buffer()) != 0
		    && strcmp(pending, image->SourceImage().Buffer()) != 0)
			image->SetSourceImage(pending);
		_ApplyGroups(kImage, target, fImageCopyAll);
		return;
	}
	ImageLayer* image = LsImgLayer(fLayer);
	if (image == nullptr)
		return;
	fPendingImage = VD_String(image->SourceImage().Buffer());
	const bool animated = IsAnimatedImage(image);
	for (VD_CheckBox* each : {fLoopMovie, fPlayBackwards, fPersistFirst, fPersistLast})
		each->Enable(animated);
	fMovieFps->Enable(animated);
	fLoopMovie->SetValue(image->MovieLooping(), true, true);
	fPlayBackwards->SetValue(image->MovieReversed(), true, true);
	bool first = false;
	bool last = false;
	image->PersistFrames(first, last);
	fPersistFirst->SetValue(first, true, true);
	fPersistLast->SetValue(last, true, true);
	// The effective rate of an open movie; 0 without one.
	fMovieFps->SetValue(VD_String("%.2f", double(image->MovieFps())).Buffer(), true, false);
	fImageBoneWarp->SetValue(image->LayerParentBone() == -3, true, true);
	fNearestSampling->SetValue(image->SamplingMode() == SM_NEAREST, true, true);
	fHighQuality->SetValue(image->QualityLevel() == 2, true, true);
	fUnwrapped->SetValue(image->IsUnwrapped(), true, true);
	fPremultiplied->Enable(animated);
	fPremultiplied->SetValue(image->PremultipliedMovie(), true, true);
	_RebuildSmartWarpMenu(fImageSmartWarp, true);

	ImageLayer::ToonSettings toon;
	fLoadedToonOn = image->HasToonEffect(&toon);
	fLoadedToon = {toon.minEdge, toon.maxEdge, toon.grey, toon.black, toon.saturation,
	    toon.lightness, toon.quantize};
	fToonLoaded = true;
	fToonEffect->SetValue(fLoadedToonOn, true, true);
	const int32_t shownValues[6]
	    = {toon.minEdge, toon.grey, toon.black, toon.saturation, toon.lightness, toon.quantize};
	for (size_t i = 0; i < fToonFields.size(); i++)
		fToonFields[i]->SetValue(VD_String("%d", shownValues[i]).Buffer(), true, false);
	_SendToSelf(kToonEffect);
	image->BeginToonPreview();
	_RememberGroups(kImage);
}

// #pragma mark - Toon preview

void LayerDlog::_EnableToon()
{
	if (fToonEffect == nullptr)
		return;
	for (VD_TextControl* field : fToonFields)
		field->Enable(fToonEffect->Value());
}

void LayerDlog::_PreviewToon()
{
	ImageLayer* image = LsImgLayer(fLayer);
	if (fPages[kImage] == nullptr || fDoc == nullptr || image == nullptr
	    || !fDoc->IsLayerValid(fLayer))
		return;
	for (const LayerSettingsGroup& group : fGroups[kImage]) {
		if (strcmp(group.name, "toon") == 0 && group.write)
			group.write(image);
	}
	_SendToWindow(kLsImgRedrawAll);
}

void LayerDlog::_EndToonPreview(bool restore)
{
	ImageLayer* image = LsImgLayer(fLayer);
	if (!fToonLoaded || fDoc == nullptr || image == nullptr || !fDoc->IsLayerValid(fLayer))
		return;
	image->EndToonPreview();
	if (!restore)
		return;
	ImageLayer::ToonSettings toon;
	toon.minEdge = fLoadedToon[0];
	toon.maxEdge = fLoadedToon[1];
	toon.grey = fLoadedToon[2];
	toon.black = fLoadedToon[3];
	toon.saturation = fLoadedToon[4];
	toon.lightness = fLoadedToon[5];
	toon.quantize = fLoadedToon[6];
	image->SetToonEffect(fLoadedToonOn, toon);
}

// #pragma mark - Source file

void LayerDlog::_ChooseSourceImage(VD_Message* message)
{
	ImageLayer* image = LsImgLayer(fLayer);
	if (image == nullptr || fPages[kImage] == nullptr)
		return;
	VD_String chosen;
	if (!message->FindString("path", chosen)) {
		const std::string patterns
		    = std::string(ImageFileFilter().Buffer()) + ";" + kLsImgMoviePatterns;
		(void)OpenFile(DialogWindow(),
		    Localize("/Dialogs/LayerSettings/SelectLayerImage=Select Image"), this, kSetSourceImage,
		    "Image Files", patterns.c_str(), nullptr, false);
		return;
	}
	if (chosen.Length() == 0)
		return;
	const VD_Path file(chosen);
	if (fName != nullptr) {
		const VD_String current(image->SourceImage().FileName());
		const char* typed = fName->Value() != nullptr ? fName->Value() : "";
		if (strcmp(typed, current.Buffer() != nullptr ? current.Buffer() : "") == 0)
			fName->SetValue(file.FileName().Buffer(), true, false);
	}
	fPendingImage = chosen;
	// A layer of a Photoshop file is named after the path between two "*"; picking none keeps
	// the file whole.
	if (file.MimeType().Equals(kLsImgPhotoshopType)) {
		FileImportInfo request;
		request.path = file;
		request.mode = 2;
		request.pickImageLayer = true;
		request.multipleChoice = false;
		ImportFileAsLayers(request);
		if (!request.result.IsEmpty()) {
			fPendingImage.Append("*");
			fPendingImage.Append(request.result.Buffer());
			fPendingImage.Append("*");
		}
	}
	const bool movie = file.MimeMajorType() == "video";
	for (VD_CheckBox* each :
	    {fLoopMovie, fPlayBackwards, fPersistFirst, fPersistLast, fPremultiplied}) {
		each->SetValue(false, true, false);
		each->Enable(movie);
	}
	fMovieFps->SetValue("", true, false);
	fMovieFps->Enable(movie);
}

void LayerDlog::_RevealFile(const char* path)
{
	if (path != nullptr && path[0] != '\0' && RevealInExplorer(path))
		return;
	const VD_String warning(Localize("/Dialogs/LayerSettings/"
	                                 "DocumentNotRevealedBecauseFileNotFound=The document could "
	                                 "not be revealed because the file was not found."));
	const VD_String ok(Localize("/Strings/OK=OK"));
	(void)ShowAlert(CountViews() > 0 ? FirstView() : nullptr, 1, warning.Buffer(), nullptr, nullptr,
	    ok.Buffer());
}

bool LayerDlog::_ValidateImage()
{
	if (fPages[kImage] == nullptr)
		return true;
	bool valid = true;
	for (size_t i = 0; i < fToonFields.size(); i++)
		valid &= Validate(fToonFields[i], kLsImgToonMin[i], kLsImgToonMax[i]);
	return valid;
}
