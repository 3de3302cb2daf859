#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/layers/layercomp.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr const char* kMimeType = "application/x-vnd.vd_kovodoc";
constexpr const char* kThumbnailKey = "DocumentThumbnail";
constexpr const char* kMarkerAction = "__KovoDoc_Timeline_Markers__";
constexpr const char* kNoLayersText = "/Kovo/Document/NoLayersFound=No layers were found.";
constexpr const char* kErrorDomain = "KovoDocError";
constexpr int32_t kMajorVersion = 1;
constexpr int32_t kRevVersion = 0;

// Error codes of ReadJsonText, one per way a document can be refused.
enum : int32_t {
	kErrorBadHeader = -2,
	kErrorMajorVersion = -3,
	kErrorVersion = -4,
	kErrorInvalidDocument = -5,
	kErrorMissingMember = -6,
	kErrorTypeMismatch = -7,
	kErrorUnexpected = -1
};

std::string ViewportKey(const char* key, int32_t viewport)
{
	return std::string(key) + std::to_string(viewport);
}

void WriteChannel(KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

void ReadChannel(KovoDocReader& reader, const char* key, AnimChannel& channel)
{
	reader.ReadObject(key, false, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

} // namespace

int32_t KovoDoc::WriteJson(KovoDocWriter& writer, const char* comment, bool withThumbnail,
    const VD_BaseImage* thumbnail, int32_t version)
{
	return _WriteJson(writer, comment, withThumbnail, thumbnail, version, true);
}

int32_t KovoDoc::_WriteJson(KovoDocWriter& writer, const char* comment, bool withThumbnail,
    const VD_BaseImage* thumbnail, int32_t version, bool withLayers)
{
	// Older versions would first push a temporary snapshot; undo history is not part of this
	// build, so an older version number is only stamped.
	const int32_t writtenVersion
	    = version >= 1 && version < kFormatVersion ? version : kFormatVersion;
	fMetadata.Remove(kThumbnailKey);
	// Only a file gets a preview; memory copies never do.
	VD_String thumbnailText;
	if (withThumbnail && writer.TargetPath()[0] != '\0')
		thumbnailText = ThumbnailText(thumbnail);

	const int32_t savedFrame = fCurFrame;
	Refresh(0, false, false);
	const char* projectPath
	    = writer.TargetPath()[0] != '\0' ? writer.TargetPath() : fFilePath.c_str();

	writer.StartObject();
	writer.WriteString("mime_type", kMimeType);
	writer.WriteInt("version", writtenVersion);
	writer.WriteInt("major_version", fMajorVersion);
	writer.WriteInt("rev_version", fRevVersion);
	if (comment != nullptr)
		writer.WriteString("comment", comment);
	writer.WriteString("doc_uuid", fDocUUID.c_str());
	const VD_String now = CurrentTimeText();
	writer.WriteString("created_date", fCreatedDate.empty() ? now.Buffer() : fCreatedDate.c_str());
	writer.WriteString("modified_date",
	    !fModified && !fModifiedDate.empty() ? fModifiedDate.c_str() : now.Buffer());

	writer.StartObject("project_data");
	_WriteJSONProjectSettings(writer);
	writer.WriteBool("extra_swf_frame", fExtraSWFFrame);
	writer.WriteString("color_palette", fColorPalette.c_str());
	writer.WritePath("soundtrack", fSoundtrackPath.Buffer());
	writer.EndObject();
	if (!thumbnailText.IsEmpty())
		writer.WriteString("thumbnail", thumbnailText.Buffer());

	_WriteJSONStyles(writer, projectPath);
	_WriteJSONLayerComps(writer);

	if (KovoModelState::Instance().saveOnionSkins) {
		writer.WriteBool("onions_enabled", fOnionsEnabled);
		writer.WriteBool("onions_sellayer", fOnionsSelLayer);
		writer.WriteBool("onions_filled", fOnionsFilled);
		writer.WriteBool("onions_colored", fOnionsColored);
		writer.WriteBool("onions_relative", fOnionsRelative);
		writer.WriteBool("onions_behind", fOnionsBehind);
		for (int32_t i = 0; i < kOnionFrameCount; i++)
			writer.WriteInt(ViewportKey("onions_frame", i).c_str(), fOnionFrames[i]);
	}
	if (fMetadata.CountKeys() > 0)
		writer.WriteMessage("metadata", fMetadata);

	_WriteJSONActionRefs(writer);

	_WriteJSONAnimatedValues(writer);

	writer.StartArray("layers");
	for (int32_t i = 0; withLayers && i < fRoot->CountLayers(); i++)
		fRoot->Layer(i)->WriteJSONObject(writer);
	writer.EndArray();

	if (fHasViewState) {
		writer.StartObject("documentviewstate");
		writer.WriteInt("DocState_viewportSetting", fViewportSetting);
		writer.WriteBool("DocState_gridOn", fGridOn);
		writer.WriteInt("DocState_gridStyle", fGridStyle);
		writer.WriteInt("DocState_gridSize", fGridSize);
		writer.WriteBool("DocState_gridSnappingOn", fGridSnappingOn);
		writer.WriteBool("DocState_showOutputOnly", fShowOutputOnly);
		writer.WriteBool("DocState_showVideoSafeZones", fShowVideoSafeZones);
		writer.WriteBool("DocState_showRuleOfThirds", fShowRuleOfThirds);
		writer.Float("DocState_viewPortLeftWidthPct", fViewPortLeftWidthPct);
		writer.Float("DocState_viewPortTopWidthPct", fViewPortTopWidthPct);
		for (int32_t i = 0; i < kViewportCount; i++) {
			writer.Float(ViewportKey("DocState_zoom", i).c_str(), fViewZoom[i]);
			writer.WriteVector2(ViewportKey("DocState_viewOffset", i).c_str(), fViewOffset[i]);
			writer.Float(ViewportKey("DocState_rotation", i).c_str(), fViewRotation[i]);
			writer.WriteBool(ViewportKey("DocState_stereo", i).c_str(), fViewStereo[i]);
			writer.WriteBool(
			    ViewportKey("DocState_enableOutsideView", i).c_str(), fViewOutsideView[i]);
			writer.Float(ViewportKey("DocState_outsideViewPitch", i).c_str(), fViewOutsidePitch[i]);
			writer.Float(ViewportKey("DocState_outsideViewYaw", i).c_str(), fViewOutsideYaw[i]);
			writer.Float(
			    ViewportKey("DocState_outsideViewRadius", i).c_str(), fViewOutsideRadius[i]);
			writer.WriteVector3(
			    ViewportKey("DocState_outsideViewAttn", i).c_str(), fViewOutsideTarget[i]);
		}
		writer.WriteInt("DocState_playStart", fPlayStart);
		writer.WriteInt("DocState_playEnd", fPlayEnd);
		writer.EndObject();
	}
	writer.EndObject();

	if (fRoot->CountLayers() > 0)
		fRoot->Layer(0)->fTimelineMarkers.DeleteAction(kMarkerAction);
	Refresh(savedFrame, false, false);
	return 0;
}

void KovoDoc::ReadJson(KovoDocReader& reader, bool acceptNewer)
{
	_ReadJson(reader, acceptNewer, nullptr);
}

void KovoDoc::_ReadJson(KovoDocReader& reader, bool acceptNewer, const GroupLayer* cloneLayersOf)
{
	VD_String mimeType;
	if (!reader.GetString("mime_type", mimeType, false) || !(mimeType == kMimeType))
		throw VD_DocumentReader::BadHeader("mime_type");
	fMajorVersion = kMajorVersion;
	if (reader.GetInt("major_version", fMajorVersion, false) && fMajorVersion != kMajorVersion)
		throw VD_DocumentReader::MajorVersionMismatch();
	fRevVersion = kRevVersion;
	reader.GetInt("rev_version", fRevVersion, false);
	int32_t version = 0;
	if (!reader.GetInt("version", version, false))
		throw VD_DocumentReader::BadHeader("version");
	if (!acceptNewer && version > kFormatVersion)
		throw VD_DocumentReader::VersionMismatch(version, kFormatVersion);
	fVersion = version;
	reader.SetVersion(fVersion, fRevVersion);

	VD_String text;
	if (reader.GetString("doc_uuid", text, false))
		fDocUUID = text.Buffer();
	if (reader.GetString("created_date", text, false))
		fCreatedDate = text.Buffer();
	if (reader.GetString("modified_date", text, false))
		fModifiedDate = text.Buffer();

	reader.ReadObject("project_data", false, [&]() {
		_ReadJSONProjectSettings(reader);
		reader.GetBool("extra_swf_frame", fExtraSWFFrame, false);
		VD_String palette;
		if (reader.GetString("color_palette", palette, false))
			fColorPalette = palette.Buffer();
		VD_String soundtrack;
		if (reader.ReadRootedPathMember("soundtrack", soundtrack))
			fSoundtrackPath.Set(soundtrack.Buffer());
	});

	const char* projectPath
	    = reader.ProjectPath()[0] != '\0' ? reader.ProjectPath() : fFilePath.c_str();
	_ReadJSONStyles(reader, projectPath);
	_ReadJSONLayerComps(reader);

	if (KovoModelState::Instance().saveOnionSkins) {
		reader.GetBool("onions_enabled", fOnionsEnabled, false);
		reader.GetBool("onions_sellayer", fOnionsSelLayer, false);
		reader.GetBool("onions_filled", fOnionsFilled, false);
		reader.GetBool("onions_colored", fOnionsColored, false);
		reader.GetBool("onions_relative", fOnionsRelative, false);
		reader.GetBool("onions_behind", fOnionsBehind, false);
		for (int32_t i = 0; i < kOnionFrameCount; i++)
			reader.GetInt(ViewportKey("onions_frame", i).c_str(), fOnionFrames[i], false);
	} else {
		fOnionsEnabled = false;
		fOnionsFilled = fOnionsColored = fOnionsRelative = fOnionsSelLayer = fOnionsBehind = true;
		fOnionFrames.fill(kEmptyOnionFrame);
	}

	reader.ReadMessage("metadata", fMetadata);

	_ReadJSONAnimatedValues(reader);

	const auto add = [&](std::unique_ptr<KovoLayer> layer) {
		if (layer == nullptr)
			return;
		KovoLayer* added = layer.get();
		added->SetDocument(this);
		fRoot->AddLayer(std::move(layer), false);
		added->SetParent(nullptr);
		added->SetCurFrame(fCurFrame, false, false);
	};
	if (cloneLayersOf != nullptr) {
		for (int32_t i = 0; i < cloneLayersOf->CountLayers(); i++)
			add(cloneLayersOf->Layer(i)->Clone());
	} else {
		reader.ReadArray("layers", false,
		    [&](uint32_t) { add(KovoLayer::ReadLayerFromJSON(reader, this, nullptr)); });
	}
	// Sorted once when all are in: sorting after each layer made loading quadratic.
	fRoot->FullDepthSort(nullptr);
	RebuildSortedLayers();

	_ReadJSONActionRefs(reader);

	fHasViewState = false;
	const bool hasViewState = reader.ReadObject("documentviewstate", false, [&]() {
		reader.GetInt("DocState_viewportSetting", fViewportSetting, false);
		reader.GetBool("DocState_gridOn", fGridOn, false);
		reader.GetInt("DocState_gridStyle", fGridStyle, false);
		reader.GetInt("DocState_gridSize", fGridSize, false);
		reader.GetBool("DocState_gridSnappingOn", fGridSnappingOn, false);
		reader.GetBool("DocState_showOutputOnly", fShowOutputOnly, false);
		reader.GetBool("DocState_showVideoSafeZones", fShowVideoSafeZones, false);
		reader.GetBool("DocState_showRuleOfThirds", fShowRuleOfThirds, false);
		reader.GetFloat("DocState_viewPortLeftWidthPct", fViewPortLeftWidthPct, false);
		reader.GetFloat("DocState_viewPortTopWidthPct", fViewPortTopWidthPct, false);
		for (int32_t i = 0; i < kViewportCount; i++) {
			reader.GetFloat(ViewportKey("DocState_zoom", i).c_str(), fViewZoom[i], false);
			reader.ReadVector2(ViewportKey("DocState_viewOffset", i).c_str(), fViewOffset[i]);
			reader.GetFloat(ViewportKey("DocState_rotation", i).c_str(), fViewRotation[i], false);
			bool flag = false;
			if (reader.GetBool(ViewportKey("DocState_stereo", i).c_str(), flag, false))
				fViewStereo[i] = flag;
			if (reader.GetBool(ViewportKey("DocState_enableOutsideView", i).c_str(), flag, false))
				fViewOutsideView[i] = flag;
			reader.GetFloat(
			    ViewportKey("DocState_outsideViewPitch", i).c_str(), fViewOutsidePitch[i], false);
			reader.GetFloat(
			    ViewportKey("DocState_outsideViewYaw", i).c_str(), fViewOutsideYaw[i], false);
			reader.GetFloat(
			    ViewportKey("DocState_outsideViewRadius", i).c_str(), fViewOutsideRadius[i], false);
			reader.ReadVector3(
			    ViewportKey("DocState_outsideViewAttn", i).c_str(), fViewOutsideTarget[i]);
		}
		reader.GetInt("DocState_playStart", fPlayStart, false);
		reader.GetInt("DocState_playEnd", fPlayEnd, false);
	});
	fHasViewState = hasViewState;

	// A file without layers is not a document; a render's in-memory copy of a document that
	// has none yet is.
	const int32_t count = fRoot->CountLayers();
	if (count == 0 && !reader.IsInMemoryCopy())
		throw VD_DocumentReader::InvalidDocument(Localize(kNoLayersText));

	int32_t selected = -1;
	reader.GetInt("selected_layer", selected, false);
	if (count == 0) {
		fCurrentLayer = nullptr;
	} else if (selected < 0) {
		selected = 0;
		for (int32_t i = count - 1; i > 0; i--) {
			if (fRoot->Layer(i)->IsVisible()) {
				selected = i;
				break;
			}
		}
	} else {
		selected = std::min(selected, count - 1);
	}
	if (count > 0) {
		fCurrentLayer = fRoot->Layer(selected);
		fCurrentLayer->SetVisible(true);
	}

	if (fEyeSeparation > 0.0f && fStereoMode == 0)
		fStereoMode = 1;

	RelinkStyles(nullptr, false, false);
	CleanLayerComps();
	SortLayerComps();
	for (int32_t i = 0; i < count; i++)
		fRoot->Layer(i)->ResolveLinks(nullptr);

	fMetadata.Remove(kThumbnailKey);
	fLastSaveSeconds = 0;
	VD_String saveTime;
	if (fMetadata.FindString("save_time", saveTime)) {
		int32_t seconds = 0;
		if (std::sscanf(saveTime.Buffer(), "%d", &seconds) == 1)
			fLastSaveSeconds = seconds;
	}
}

void KovoDoc::WriteSnapshotSections(KovoDocWriter& writer)
{
	writer.StartObject("project_data");
	// The render settings too, so an undo of Project Settings puts back all it changed.
	_WriteJSONProjectSettings(writer);
	writer.EndObject();
	if (fMetadata.CountKeys() > 0)
		writer.WriteMessage("metadata", fMetadata);
	_WriteJSONAnimatedValues(writer);
	_WriteJSONLayerComps(writer);
	_WriteJSONStyles(
	    writer, writer.TargetPath()[0] != '\0' ? writer.TargetPath() : fFilePath.c_str());
}

void KovoDoc::ReadSnapshotSections(KovoDocReader& reader, bool keepStyles)
{
	reader.ReadObject("project_data", false, [&]() {
		_ReadJSONProjectSettings(reader);
	});
	reader.ReadMessage("metadata", fMetadata);
	_ReadJSONAnimatedValues(reader);
	fLayerComps.clear();
	_ReadJSONLayerComps(reader);
	if (keepStyles)
		return;
	fStyles.clear();
	_ReadJSONStyles(
	    reader, reader.ProjectPath()[0] != '\0' ? reader.ProjectPath() : fFilePath.c_str());
}

void KovoDoc::_WriteJSONProjectSettings(KovoDocWriter& writer) const
{
	writer.WriteInt("width", fWidth);
	writer.WriteInt("height", fHeight);
	writer.WriteInt("start_frame", fStartFrame);
	writer.WriteInt("end_frame", fEndFrame);
	writer.Float("fps", fFps);
	writer.WriteColor("back_color", fBackCol);
	writer.WriteInt("noise_grain", fNoiseGrain);
	writer.WriteInt("pixelation", fPixelation);
	writer.WriteBool("antialiasing", fAntialiasing);
	writer.WriteBool("depth_sort", fDepthSort);
	writer.WriteBool("distance_sort", fDistanceSort);
	writer.WriteBool("depth_of_field", fDepthOfField);
	writer.Float("focus_distance", fFocusDistance);
	writer.Float("focus_range", fFocusRange);
	writer.Float("focus_blur", fFocusBlur);
	writer.WriteInt("global_render_style_fill_style", fRenderStyle->fFillStyle);
	writer.WriteInt("global_render_style_line_style", fRenderStyle->fLineStyle);
	writer.WriteInt("global_render_style_layer_style", fRenderStyle->fLayerStyle);
	writer.WriteBool("global_render_style_minimize_randomness", fRenderStyle->fMinimizeRandomness);
	writer.WriteInt("stereo_mode", fStereoMode);
	writer.Float("stereo_separation", fEyeSeparation);
}

void KovoDoc::_ReadJSONProjectSettings(KovoDocReader& reader)
{
	reader.GetInt("width", fWidth, false);
	reader.GetInt("height", fHeight, false);
	reader.GetInt("start_frame", fStartFrame, false);
	reader.GetInt("end_frame", fEndFrame, false);
	reader.GetFloat("fps", fFps, false);
	AcceptReadFps();
	reader.ReadColor("back_color", fBackCol);
	reader.GetInt("noise_grain", fNoiseGrain, false);
	reader.GetInt("pixelation", fPixelation, false);
	reader.GetBool("antialiasing", fAntialiasing, false);
	reader.GetBool("depth_sort", fDepthSort, false);
	reader.GetBool("distance_sort", fDistanceSort, false);
	reader.GetBool("depth_of_field", fDepthOfField, false);
	reader.GetFloat("focus_distance", fFocusDistance, false);
	reader.GetFloat("focus_range", fFocusRange, false);
	reader.GetFloat("focus_blur", fFocusBlur, false);
	reader.GetInt("global_render_style_fill_style", fRenderStyle->fFillStyle, false);
	reader.GetInt("global_render_style_line_style", fRenderStyle->fLineStyle, false);
	reader.GetInt("global_render_style_layer_style", fRenderStyle->fLayerStyle, false);
	reader.GetBool(
	    "global_render_style_minimize_randomness", fRenderStyle->fMinimizeRandomness, false);
	reader.GetInt("stereo_mode", fStereoMode, false);
	reader.GetFloat("stereo_separation", fEyeSeparation, false);
}

void KovoDoc::_WriteJSONAnimatedValues(KovoDocWriter& writer) const
{
	writer.StartObject("animated_values");
	WriteChannel(writer, "camera_track", fCameraTrack);
	WriteChannel(writer, "camera_zoom", fCameraZoom);
	WriteChannel(writer, "camera_roll", fCameraRoll);
	WriteChannel(writer, "camera_pan_tilt", fCameraPanTilt);
	WriteChannel(writer, "timeline_markers", fTimelineMarkers);
	writer.EndObject();
}

void KovoDoc::_ReadJSONAnimatedValues(KovoDocReader& reader)
{
	reader.ReadObject("animated_values", false, [&]() {
		ReadChannel(reader, "camera_track", fCameraTrack);
		ReadChannel(reader, "camera_zoom", fCameraZoom);
		ReadChannel(reader, "camera_roll", fCameraRoll);
		ReadChannel(reader, "camera_pan_tilt", fCameraPanTilt);
		ReadChannel(reader, "timeline_markers", fTimelineMarkers);
	});
}

void KovoDoc::_WriteJSONLayerComps(KovoDocWriter& writer) const
{
	writer.StartArray("layercomps");
	for (const std::unique_ptr<LayerComp>& comp : fLayerComps)
		comp->WriteJSON(writer);
	writer.EndArray();
}

void KovoDoc::_ReadJSONLayerComps(KovoDocReader& reader)
{
	reader.ReadArray("layercomps", false, [&](uint32_t) {
		auto comp = std::make_unique<LayerComp>();
		bool read = false;
		reader.ReadCurrentObject([&]() { read = comp->ReadJSON(reader); });
		if (read)
			fLayerComps.push_back(std::move(comp));
	});
}

void KovoDoc::_WriteJSONStyles(KovoDocWriter& writer, const char* fileBase)
{
	K_EffectContext context;
	context.fileBase = fileBase;
	context.document = this;
	writer.StartArray("styles");
	for (const std::unique_ptr<K_Style>& style : fStyles)
		style->WriteJSON(writer, false, false, context);
	writer.EndArray();
}

void KovoDoc::_ReadJSONStyles(KovoDocReader& reader, const char* fileBase)
{
	K_EffectContext context;
	context.fileBase = fileBase;
	context.document = this;
	reader.ReadArray("styles", false, [&](uint32_t) {
		auto style = std::make_unique<K_Style>();
		bool read = false;
		reader.ReadCurrentObject([&]() { read = style->ReadJSON(reader, false, false, context); });
		if (!read)
			throw VD_DocumentReader::InvalidDocument(K_Style::UnreadableEffectText());
		AddStyle(std::move(style));
	});
}

std::unique_ptr<KovoDoc> KovoDoc::ReadJsonText(
    const char* text, size_t length, bool acceptNewer, const char* projectPath, VD_Error** error)
{
	auto document = std::make_unique<KovoDoc>();
	KovoDocReader reader(*document->fSearchRoots, projectPath);
	if (!reader.ParseDocument(text, length, error))
		return nullptr;
	int32_t code = kErrorUnexpected;
	std::string message;
	try {
		document->SetLoading(true);
		document->ReadJson(reader, acceptNewer);
		document->SetLoading(false);
		return document;
	} catch (const VD_DocumentReader::BadHeader& e) {
		code = kErrorBadHeader;
		message = std::string("Bad document header: ") + e.Text();
	} catch (const VD_DocumentReader::MajorVersionMismatch&) {
		code = kErrorMajorVersion;
		message = "The document's major version is not supported.";
	} catch (const VD_DocumentReader::VersionMismatch& e) {
		code = kErrorVersion;
		message = e.what();
	} catch (const VD_DocumentReader::InvalidDocument& e) {
		code = kErrorInvalidDocument;
		message = e.Text();
	} catch (const VD_DocumentReader::MissingParameter& e) {
		code = kErrorMissingMember;
		message = e.what();
	} catch (const VD_DocumentReader::TypeMismatch& e) {
		code = kErrorTypeMismatch;
		message = e.what();
	} catch (const std::exception& e) {
		message = e.what();
	}
	if (error != nullptr)
		*error = NewError(code, VD_String(message.c_str()), kErrorDomain);
	return nullptr;
}
