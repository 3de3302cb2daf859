#include "lib_kovo/document/kovodoc.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/shapeeffects/effectunits.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/layers/layerfactory.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr const char* kHeader = "application/x-vnd.vd_kovodoc";
constexpr const char* kKovodocLegacyThumbnailKey = "DocumentThumbnail";
constexpr const char* kKovodocLegacyMarkerAction = "__KovoDoc_Timeline_Markers__";
constexpr const char* kSourceFile = "kovodoc_legacy.cpp";
constexpr const char* kTooNewText = "/Kovo/Document/FileIsTooNew=This file is from a newer "
                                    "version of Kovo, and cannot be opened by this version.";
constexpr const char* kTooOldText
    = "This file is from a very old version of Kovo, and is not supported by this version.";
// Before this version, text escapes were not written; files of the version and below read
// backslashes as plain characters.
constexpr int32_t kLastUnescapedVersion = 37;
// Files before this version are refused when read from a file.
constexpr int32_t kOldestFileVersion = 11;
// Blur units changed, and document metadata was added, in this version.
constexpr int32_t kNewBlurVersion = 38;
// Minimize randomness joined the global render style in this version.
constexpr int32_t kRandomnessVersion = 29;
// Document timeline markers got their own channel, pixelation and antialiasing their lines,
// after this version.
constexpr int32_t kOldMarkersVersion = 46;
// The value timeline-marker channels hold before their first key.
constexpr int32_t kBeforeAllFrames = -1000000;

// Numbers of the failed reads named in read-error texts.
enum : int32_t {
	kCheckNoHeader = 1,
	kCheckVersion = 2,
	kCheckDimensions = 3,
	kCheckFrameRange = 4,
	kCheckFps = 5,
	kCheckRenderScale = 6,
	kCheckBackColor = 7,
	kCheckNoiseGrain = 8,
	kCheckPixelation = 9,
	kCheckAntialiasing = 10,
	kCheckAllow3D = 11,
	kCheckDepthSort = 12,
	kCheckDistanceSort = 13,
	kCheckDepthOfField = 14,
	kCheckRenderStyle = 15,
	kCheckStereoMode = 16,
	kCheckStereoSeparation = 17,
	kCheckExtraFrame = 18,
	kCheckColorPalette = 19,
	kCheckSoundtrack = 20,
	kCheckStyle = 21,
	kCheckLayerComp = 22,
	kCheckCamera = 23,
	kCheckMarkers = 24,
	kCheckLayerType = 25,
	kCheckLayerBlock = 26,
	kCheckSelectedLayer = 27
};

// The C library's local time text without its line break.
std::string LocalTimeText()
{
	const std::time_t now = std::time(nullptr);
	char buffer[64] = {};
	std::tm local {};
	localtime_r(&now, &local);
	std::strftime(buffer, sizeof(buffer), "%a %b %e %H:%M:%S %Y", &local);
	std::string text(buffer);
	while (!text.empty() && (text.back() == ' ' || text.back() == '\n'))
		text.pop_back();
	const size_t first = text.find_first_not_of(' ');
	return first == std::string::npos ? std::string() : text.substr(first);
}

const char* StreamFilePath(VD_IoStream& stream)
{
	if (!stream.IsFileStream())
		return nullptr;
	const auto* file = dynamic_cast<const VD_FileStream*>(&stream);
	return file != nullptr ? file->Path() : nullptr;
}

// Copies every key of the source, shifted by delta frames, into the target's active keys,
// starting at the key index first.
void CopyMarkerKeys(const AnimString& source, AnimString& target, int32_t first, int32_t delta)
{
	for (int32_t id = first; id < source.CountKeys(); id++) {
		const int32_t frame = source.GetKeyWhen(id) + delta;
		target.SetValue(frame, source.GetValueByID(id));
		InterpSetting interp;
		source.GetKeyInterpByID(id, interp);
		target.SetKeyInterp(frame, interp);
	}
}

// Markers that had no key at frame 0 get none again: the channel keeps an empty value before
// every frame.
void DropAddedZeroKey(AnimString& channel)
{
	channel.SetValue(kBeforeAllFrames, "");
	channel.DeleteKey(0);
}

} // namespace

KovoDoc::KovoDoc(VD_IoStream& stream)
    : KovoDoc()
{
	ReadText(stream, true);
}

float KovoDoc::BlurFromLegacyUnit(float value)
{
	return BlurRadiusFromLegacy(value);
}

float KovoDoc::BlurToLegacyUnit(float value)
{
	return BlurRadiusToLegacy(value);
}

int32_t KovoDoc::WriteText(VD_IoStream& stream, const char* credit, bool writeThumbnail,
    const VD_BaseImage* thumbnail, int32_t version)
{
	const int32_t written
	    = version >= 1 && version < kTextFormatVersion ? version : kTextFormatVersion;
	stream.SetVersion(written);
	const char* filePath = StreamFilePath(stream);
	K_EffectContext context;
	context.fileBase = filePath != nullptr ? filePath : fFilePath.c_str();
	context.document = this;

	fMetadata.Remove(kKovodocLegacyThumbnailKey);
	// Thumbnails are made by the thumbnail service, which the document has not got here: none
	// is stored, as when the text cannot be made.
	(void)writeThumbnail;
	(void)thumbnail;

	const int32_t savedFrame = fCurFrame;
	Refresh(0, false, false);

	WriteLine(stream, kHeader);
	stream.WriteText("version ");
	stream.WriteInt(written);
	stream.WriteNewline();
	if (credit != nullptr) {
		stream.WriteText("### ");
		WriteLine(stream, credit);
		stream.WriteText("### Created: ");
		WriteLine(stream, LocalTimeText().c_str());
	}
	WriteLine(stream, "#escaped_quotes");
	stream.WriteNewline();

	WriteLine(stream, "### static values");
	stream.WriteText("dimensions ");
	stream.WriteInt(fWidth);
	stream.WriteSpace();
	stream.WriteInt(fHeight);
	stream.WriteNewline();
	stream.WriteText("frame_range ");
	stream.WriteInt(fStartFrame);
	stream.WriteSpace();
	stream.WriteInt(fEndFrame);
	stream.WriteNewline();
	stream.WriteText("fps ");
	stream.WriteFloat(fFps);
	stream.WriteNewline();
	stream.WriteText("back_color ");
	stream.WriteColor(fBackCol);
	stream.WriteNewline();
	stream.WriteText("noise_grain ");
	stream.WriteInt(fNoiseGrain);
	stream.WriteNewline();
	if (written > kOldMarkersVersion) {
		stream.WriteText("pixelation ");
		stream.WriteInt(fPixelation);
		stream.WriteNewline();
		stream.WriteText("antialiasing ");
		stream.WriteBool(fAntialiasing);
		stream.WriteNewline();
	}
	stream.WriteText("allow_3d ");
	stream.WriteBool(true);
	stream.WriteNewline();
	stream.WriteText("depth_sort ");
	stream.WriteBool(fDepthSort);
	stream.WriteNewline();
	stream.WriteText("distance_sort ");
	stream.WriteBool(fDistanceSort);
	stream.WriteNewline();
	stream.WriteText("depth_of_field ");
	stream.WriteBool(fDepthOfField);
	stream.WriteSpace();
	stream.WriteFloat(fFocusDistance);
	stream.WriteSpace();
	stream.WriteFloat(fFocusRange);
	stream.WriteSpace();
	stream.WriteFloat(written == kLastUnescapedVersion ? BlurToLegacyUnit(fFocusBlur) : fFocusBlur);
	stream.WriteNewline();
	stream.WriteText("global_render_style ");
	stream.WriteInt(fRenderStyle->fFillStyle);
	stream.WriteSpace();
	stream.WriteInt(fRenderStyle->fLineStyle);
	stream.WriteSpace();
	stream.WriteInt(fRenderStyle->fLayerStyle);
	stream.WriteSpace();
	stream.WriteBool(fRenderStyle->fMinimizeRandomness);
	stream.WriteNewline();
	stream.WriteText("stereo_mode ");
	stream.WriteInt(fStereoMode);
	stream.WriteNewline();
	stream.WriteText("stereo_separation ");
	stream.WriteFloat(fEyeSeparation);
	stream.WriteNewline();
	stream.WriteText("extra_swf_frame ");
	stream.WriteBool(fExtraSWFFrame);
	stream.WriteNewline();
	stream.WriteText("color_palette ");
	stream.WriteQuotedString(fColorPalette.c_str());
	stream.WriteNewline();
	stream.WriteText("soundtrack ");
	stream.WritePath(fSoundtrackPath.Buffer());
	stream.WriteNewline();

	stream.WriteNewline();
	WriteLine(stream, "### styles");
	for (const std::unique_ptr<K_Style>& style : fStyles) {
		WriteLine(stream, "style");
		style->WriteLegacy(stream, context);
	}
	stream.WriteNewline();
	WriteLine(stream, "### layer comps");
	for (const std::unique_ptr<LayerComp>& comp : fLayerComps) {
		WriteLine(stream, "layercomp");
		comp->WriteLegacy(stream);
	}
	if (written > kLastUnescapedVersion) {
		stream.WriteNewline();
		WriteLine(stream, "### document metadata");
		if (fMetadata.CountKeys() > 0) {
			WriteLine(stream, "metadata");
			stream.IncreaseIndent();
			fMetadata.WriteText(stream, false);
			stream.DecreaseIndent();
		}
	}
	stream.WriteNewline();
	WriteLine(stream, "### animated values");
	WriteLine(stream, "camera_track");
	fCameraTrack.WriteLegacy(stream, true, false);
	WriteLine(stream, "camera_zoom");
	fCameraZoom.WriteLegacy(stream, true, false);
	WriteLine(stream, "camera_roll");
	fCameraRoll.WriteLegacy(stream, true, false);
	WriteLine(stream, "camera_pan_tilt");
	fCameraPanTilt.WriteLegacy(stream, true, false);

	const int32_t count = fRoot->CountLayers();
	if (written <= kOldMarkersVersion && filePath != nullptr) {
		if (count > 0) {
			AnimString& markers = fRoot->Layer(0)->fTimelineMarkers;
			const bool hadZeroKey = markers.HasKey(0);
			markers.ActivateAction(kKovodocLegacyMarkerAction);
			if (auto* action = dynamic_cast<AnimString*>(markers.ActiveAction()))
				CopyMarkerKeys(fTimelineMarkers, *action, 0, 1);
			markers.ActivateAction(nullptr);
			if (!hadZeroKey)
				DropAddedZeroKey(markers);
		}
	} else {
		WriteLine(stream, "timeline_markers");
		fTimelineMarkers.WriteLegacy(stream, true, false);
	}

	stream.WriteNewline();
	WriteLine(stream, "### layers");
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* layer = fRoot->Layer(i);
		stream.WriteText("layer_type ");
		stream.WriteInt(layer->LayerType());
		stream.WriteNewline();
		layer->WriteLegacy(stream);
	}

	if (count > 0)
		fRoot->Layer(0)->fTimelineMarkers.DeleteAction(kKovodocLegacyMarkerAction);
	Refresh(savedFrame, false, false);
	fMetadata.Remove(kKovodocLegacyThumbnailKey);
	return 0;
}

void KovoDoc::ReadText(VD_IoStream& stream, bool dropThumbnail)
{
	fLoadFailed = true;
	fSoundtrackPath.Set("");
	const char* filePath = StreamFilePath(stream);
	const bool fromFile = filePath != nullptr;
	K_EffectContext context;
	context.fileBase = fromFile ? filePath : fFilePath.c_str();
	context.document = this;

	VD_String word;
	if (!stream.ReadWordString(word) || word.IsEmpty()) {
		(void)SetReadError(stream, kSourceFile, kCheckNoHeader);
		return;
	}
	if (!(word == kHeader)) {
		stream.SetErrorIfEmpty((std::string("Bad file header: ") + word.Buffer()).c_str());
		return;
	}

	bool versionRead = false;
	int32_t selected = -1;
	const auto failed = [&](int32_t check) {
		(void)SetReadError(stream, kSourceFile, check);
		return false;
	};
	const auto readChannel = [&](AnimChannel& channel) {
		return channel.ReadLegacy(stream, true, false) || failed(kCheckCamera);
	};
	const auto readKeyword = [&](const char* key) -> bool {
		const auto is = [key](const char* name) { return std::strcmp(key, name) == 0; };
		if (is("dimensions")) {
			int32_t width = 0;
			int32_t height = 0;
			if (!stream.ReadLong(width) || !stream.ReadLong(height))
				return failed(kCheckDimensions);
			fWidth = width;
			fHeight = height;
		} else if (is("frame_range")) {
			int32_t start = 0;
			int32_t end = 0;
			if (!stream.ReadLong(start) || !stream.ReadLong(end))
				return failed(kCheckFrameRange);
			fStartFrame = start;
			fEndFrame = end;
		} else if (is("fps")) {
			if (!stream.ReadFloat(fFps))
				return failed(kCheckFps);
			AcceptReadFps();
		} else if (is("render_scale")) {
			int32_t ignored = 0;
			return stream.ReadLong(ignored) || failed(kCheckRenderScale);
		} else if (is("back_color")) {
			return stream.ReadColor(fBackCol) || failed(kCheckBackColor);
		} else if (is("noise_grain")) {
			return stream.ReadLong(fNoiseGrain) || failed(kCheckNoiseGrain);
		} else if (is("pixelation")) {
			return stream.ReadLong(fPixelation) || failed(kCheckPixelation);
		} else if (is("antialiasing")) {
			return stream.ReadBool(fAntialiasing) || failed(kCheckAntialiasing);
		} else if (is("allow_3d")) {
			bool ignored = true;
			return stream.ReadBool(ignored) || failed(kCheckAllow3D);
		} else if (is("depth_sort")) {
			return stream.ReadBool(fDepthSort) || failed(kCheckDepthSort);
		} else if (is("distance_sort")) {
			return stream.ReadBool(fDistanceSort) || failed(kCheckDistanceSort);
		} else if (is("depth_of_field")) {
			bool enabled = false;
			float distance = 0.0f;
			float range = 0.0f;
			float blur = 0.0f;
			if (!stream.ReadBool(enabled) || !stream.ReadFloat(distance) || !stream.ReadFloat(range)
			    || !stream.ReadFloat(blur))
				return failed(kCheckDepthOfField);
			fDepthOfField = enabled;
			fFocusDistance = distance;
			fFocusRange = range;
			fFocusBlur = stream.Version() < kNewBlurVersion ? BlurFromLegacyUnit(blur) : blur;
		} else if (is("global_render_style")) {
			KovoRenderStyle style;
			if (!stream.ReadLong(style.fFillStyle) || !stream.ReadLong(style.fLineStyle)
			    || !stream.ReadLong(style.fLayerStyle))
				return failed(kCheckRenderStyle);
			style.fMinimizeRandomness = true;
			if (stream.Version() >= kRandomnessVersion
			    && !stream.ReadBool(style.fMinimizeRandomness))
				return failed(kCheckRenderStyle);
			*fRenderStyle = style;
		} else if (is("stereo_mode")) {
			return stream.ReadLong(fStereoMode) || failed(kCheckStereoMode);
		} else if (is("stereo_separation")) {
			return stream.ReadFloat(fEyeSeparation) || failed(kCheckStereoSeparation);
		} else if (is("extra_swf_frame")) {
			return stream.ReadBool(fExtraSWFFrame) || failed(kCheckExtraFrame);
		} else if (is("color_palette")) {
			VD_String palette;
			if (!stream.ReadString(palette))
				return failed(kCheckColorPalette);
			fColorPalette = palette.Buffer();
		} else if (is("soundtrack")) {
			VD_String path;
			if (!stream.ReadPath(path))
				return failed(kCheckSoundtrack);
			// Audio layers cannot hold a sound file yet: the path stays the document's
			// soundtrack so that nothing is lost.
			fSoundtrackPath.Set(path.Buffer());
		} else if (is("style")) {
			auto style = std::make_unique<K_Style>();
			if (!style->ReadLegacy(stream, context))
				return failed(kCheckStyle);
			AddStyle(std::move(style));
		} else if (is("layercomp")) {
			auto comp = std::make_unique<LayerComp>();
			if (!comp->ReadLegacy(stream))
				return failed(kCheckLayerComp);
			fLayerComps.push_back(std::move(comp));
		} else if (is("metadata")) {
			fMetadata.ClearKeys();
			fMetadata.ReadText(stream);
		} else if (is("camera_track")) {
			return readChannel(fCameraTrack);
		} else if (is("camera_zoom")) {
			return readChannel(fCameraZoom);
		} else if (is("camera_roll")) {
			return readChannel(fCameraRoll);
		} else if (is("camera_pan_tilt")) {
			return readChannel(fCameraPanTilt);
		} else if (is("timeline_markers")) {
			return fTimelineMarkers.ReadLegacy(stream, true, false) || failed(kCheckMarkers);
		} else if (is("layer_type")) {
			int32_t type = LT_UNKNOWN;
			if (!stream.ReadLong(type) || type < LT_VECTOR || type > LT_TEXT)
				return failed(kCheckLayerType);
			std::unique_ptr<KovoLayer> layer = CreateLayerByType(type);
			layer->SetDocument(this);
			layer->SetParent(nullptr);
			if (!layer->ReadLegacy(stream))
				return failed(kCheckLayerBlock);
			AddLayer(std::move(layer), false);
		} else if (is("selected_layer")) {
			return stream.ReadLong(selected) || failed(kCheckSelectedLayer);
		} else {
			return SetUnknownKeywordError(stream, key);
		}
		return true;
	};

	for (;;) {
		if (!stream.ReadWordString(word) || word.IsEmpty())
			break;
		const char* key = word.Buffer();
		if (key[0] == '#') {
			if (std::strcmp(key, "#escaped_quotes") == 0)
				stream.SetEscaping(true);
			stream.SkipLine();
			continue;
		}
		if (!versionRead && std::strcmp(key, "version") == 0) {
			int32_t version = 0;
			if (!stream.ReadLong(version)) {
				(void)SetReadError(stream, kSourceFile, kCheckVersion);
				return;
			}
			versionRead = true;
			if (version > kTextFormatVersion) {
				stream.SetErrorIfEmpty(Localize(kTooNewText));
				return;
			}
			if (version <= kLastUnescapedVersion)
				stream.SetEscaping(false);
			if (version < kOldestFileVersion && fromFile) {
				stream.SetErrorIfEmpty(kTooOldText);
				return;
			}
			stream.SetVersion(version);
			fTextVersion = version;
			continue;
		}
		if (!readKeyword(key))
			return;
	}

	// Sorted once when all are in: sorting after each layer made loading quadratic.
	RebuildSortedLayers();
	const int32_t count = fRoot->CountLayers();
	if (stream.Version() <= kOldMarkersVersion && fromFile && count > 0) {
		AnimString& markers = fRoot->Layer(0)->fTimelineMarkers;
		const bool hadZeroKey = markers.HasKey(0);
		markers.ActivateAction(kKovodocLegacyMarkerAction);
		if (auto* action = dynamic_cast<AnimString*>(markers.ActiveAction()))
			CopyMarkerKeys(*action, fTimelineMarkers, 1, -1);
		markers.ActivateAction(nullptr);
		markers.DeleteAction(kKovodocLegacyMarkerAction);
		if (!hadZeroKey)
			DropAddedZeroKey(markers);
	}

	fCurrentLayer = nullptr;
	if (count > 0) {
		int32_t index = 0;
		if (selected >= 0) {
			index = selected < count ? selected : count - 1;
		} else {
			for (int32_t i = count - 1; i > 0; i--) {
				if (fRoot->Layer(i)->IsVisible()) {
					index = i;
					break;
				}
			}
		}
		fCurrentLayer = fRoot->Layer(index);
		fCurrentLayer->SetVisible(true);
	}
	if (fEyeSeparation > 0.0f && fStereoMode == 0)
		fStereoMode = 1;
	RelinkStyles(nullptr, stream.Version() < kNewBlurVersion, false);
	CleanLayerComps();
	SortLayerComps();
	for (const std::unique_ptr<LayerComp>& comp : fLayerComps)
		(void)comp->AutoAddChildLayers(this, nullptr);
	for (int32_t i = 0; i < count; i++)
		fRoot->Layer(i)->ResolveLinks(nullptr);
	if (dropThumbnail)
		fMetadata.Remove(kKovodocLegacyThumbnailKey);
	fLoadFailed = false;
}
