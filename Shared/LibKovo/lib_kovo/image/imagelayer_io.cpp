// The image layer's blocks of both document formats, and the repair of its file paths after
// either is read.
#include "lib_kovo/image/imagelayer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_media/movies/vd_moviereader.h"
#include "vd_media/pictures/vd_psdlayerinfo.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kImagelayerIoSourcePath = "Shared/LibKovo/lib_kovo/imagelayer";

// The first version that stores the Photoshop index and id on lines of their own; older ones
// append "*index*" to the image path.
constexpr int32_t kFirstPsdLinesVersion = 47;
// The first version with the quality level.
constexpr int32_t kFirstQualityLevelVersion = 38;

// The metadata parameters that carry the cropping in the older text format.
constexpr const char* kCroppedKey = "VD_imageCropped";
constexpr const char* kCropMinKey = "VD_imageCroppingMin";
constexpr const char* kCropMaxKey = "VD_imageCroppingMax";

// Numbers of the failed checks of the older text reader.
enum : int32_t {
	kImagelayerIoCheckNoWord = 101,
	kCheckImage = 102,
	kCheckInteger = 103,
	kCheckBool = 104,
	kCheckFps = 105,
	kCheckPsdBounds = 106,
	kCheckShape = 107,
	kCheckMaskingCount = 108,
	kCheckMaskingPoint = 109,
	kCheckTrackingCount = 110,
	kCheckTrackingPoint = 111,
	kImagelayerIoCheckAudioFile = 112,
	kImagelayerIoCheckAudioLevel = 113,
	kImagelayerIoCheckAudioJump = 114
};

VD_String CornerText(const VD_Vector3& corner)
{
	return VD_String("%f %f %f", double(corner.x), double(corner.y), double(corner.z));
}

bool ParseCorner(const VD_String& text, VD_Vector3& corner)
{
	float x = 0.0f;
	float y = 0.0f;
	float z = 0.0f;
	if (std::sscanf(text.Buffer(), "%f %f %f", &x, &y, &z) != 3)
		return false;
	corner = VD_Vector3(x, y, z);
	return true;
}

// A count of records that follow: negative or absurd counts are refused before anything is
// made for them.
bool ReadRecordCount(VD_IoStream& stream, int32_t& count)
{
	return stream.ReadLong(count) && count >= 0 && count <= ImageLayer::kMaxStoredPoints;
}

// Every image layer below the layer, group-like layers walked into.
void CollectImageLayersBelow(const KovoLayer& layer, std::vector<ImageLayer*>& list)
{
	const auto* group = dynamic_cast<const GroupLayer*>(&layer);
	if (group == nullptr || !layer.IsGroupType())
		return;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		KovoLayer* child = group->Layer(i);
		if (child == nullptr)
			continue;
		if (child->LayerType() == LT_IMAGE)
			list.push_back(static_cast<ImageLayer*>(child));
		else
			CollectImageLayersBelow(*child, list);
	}
}

} // namespace

void ImageLayer::_RefreshPsdNumbers()
{
	VD_PsdLayerInfo info;
	info.Decode(fPsdLayerIdentifier.Buffer());
	fPsdLayerIndex = info.layerIndex;
	fPsdLayerID = info.layerId;
}

void ImageLayer::_ResetImageForRead()
{
	fSourceRefs[0].reset();
	fSourceRefs[1].reset();
	fSourceImage.Set("");
	fImageList.RemoveAll();
	fExportPath.Set("");
	fInterpretedFps = -1.0f;
	// Masked pixels belong to the old points: the next drawing loads the picture afresh.
	if (CountMaskingPoints() > 0)
		UnloadImage();
	fTrackingPoints.clear();
	fPreviousFrame.reset();
	fMaskingPoints.clear();
	fCurrentMaskingPoint = -1;
	fMaskingSource.reset();
	fToon.quantize = 0;
	fUnwrapped = false;
}

void ImageLayer::_ForgetSourceAfterRead(const VD_Path& oldPath)
{
	if (std::strcmp(oldPath.Buffer(), fSourceImage.Buffer()) == 0)
		return;
	UnloadImage();
	const std::lock_guard<std::recursive_mutex> hold(fLoadLock);
	if (fMovie->IsOpen())
		fMovie->Close();
	fMovieOpen = false;
	fMovieSource = false;
	fMovieFps = 0.0f;
}

void ImageLayer::_TakeSiblingRelocation()
{
	std::vector<ImageLayer*> layers;
	VD_ArrayList listed;
	fDocument->CollectImageLayers(listed);
	for (int32_t i = 0; i < listed.Count(); i++)
		layers.push_back(static_cast<ImageLayer*>(listed.ItemAt(i)));
	if (layers.empty()) {
		// Not attached yet: the tree the layer is being read into.
		const KovoLayer* top = this;
		while (top->Parent() != nullptr)
			top = top->Parent();
		CollectImageLayersBelow(*top, layers);
	}
	for (const ImageLayer* other : layers) {
		if (other == this || other->fPreviousImage.IsEmpty())
			continue;
		if (std::strcmp(other->fPreviousImage.Buffer(), fSourceImage.Buffer()) == 0) {
			fSourceImage = other->fSourceImage;
			return;
		}
	}
}

void ImageLayer::_RepairPathsAfterRead(const char* basePath, bool soundLoaded)
{
	if (fDocument != nullptr && !fSourceImage.IsEmpty() && !fSourceImage.IsFile())
		_TakeSiblingRelocation();

	const VD_Path before(fSourceImage);
	if (LocateMissingFile(fSourceImage, basePath, fDocument)) {
		fPreviousImage = before;
		if (fImageList.Count() > 1) {
			// The sequence moved with its first file.
			const VD_Path folder = fSourceImage.ParentFolder();
			VD_StringList moved;
			for (int32_t i = 0; i < fImageList.Count(); i++) {
				VD_Path file(folder);
				file.Append(VD_Path(fImageList.StringAt(i)).FileName());
				moved.Append(file.Buffer());
			}
			fImageList.Set(moved);
		}
	} else {
		fPreviousImage.Set("");
	}

	const bool soundMoved = LocateMissingFile(fAudioPath, basePath, fDocument);
	// A sound already read forwards needs decoding again only when reversed or moved.
	if (!fToonPreview && (!soundLoaded || fReverseMovie || soundMoved))
		_LoadMovieSound(fAudioPath.Buffer(), fReverseMovie, true);
}

void ImageLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	if (fImageList.Count() > 0) {
		writer.WriteArray("images", [this](KovoDocWriter& out) {
			for (int32_t i = 0; i < fImageList.Count(); i++)
				out.WriteRootedPath(nullptr, fImageList.StringAt(i));
		});
		writer.WriteRootedPath("image_fileref", fImageList.StringAt(0));
	} else {
		writer.WriteRootedPath("image_fileref", fSourceImage.Buffer());
	}
	writer.WritePath("image_path", fSourceImage.Buffer());
	if (fUnwrapped)
		writer.WriteBool("unwrapped", true);

	_RefreshPsdNumbers();
	if (fPsdLayerIndex >= 0)
		writer.WriteInt("psd_layer", fPsdLayerIndex);
	writer.WriteInt("psd_layerid", fPsdLayerID);
	writer.WriteString("psd_layer_identifier", fPsdLayerIdentifier.Buffer());

	writer.WriteBool("psd_trim_alpha", fTrimTransparent);
	writer.WriteUInt("modification_date", fModificationDate);
	writer.WriteInt("quality_level", fQualityLevel);
	writer.WriteDouble("interpreted_fps", fInterpretedFps);
	writer.WriteBool("avi_alpha", fMovieAlpha);
	writer.WriteBool("movie_looping", fMovieLooping);
	writer.WriteBool("reverse_movie", fReverseMovie);
	writer.WriteBool("persist_first_frame", fPersistFirst);
	writer.WriteBool("persist_last_frame", fPersistLast);
	writer.WriteBool("toon_effect", fToonEffect);
	writer.WriteInt("toon_min_edge_threshold", fToon.minEdge);
	writer.WriteInt("toon_max_edge_threshold", fToon.maxEdge);
	writer.WriteInt("toon_gray_threshold", fToon.grey);
	writer.WriteInt("toon_black_threshold", fToon.black);
	writer.WriteInt("toon_saturation", fToon.saturation);
	writer.WriteInt("toon_lightness", fToon.lightness);
	writer.WriteInt("toon_quantize", fToon.quantize);
	writer.WriteInt("sampling_mode", fSamplingMode);
	writer.WriteBool("premultiplied_movie", fPremultipliedMovie);

	writer.WritePsdLayerBounds(fPsdLayerBounds);
	writer.WriteVector2("psd_layer_translation", fPsdTranslation);
	writer.WriteDouble("width", fWidth);
	writer.WriteDouble("height", fHeight);

	writer.WriteBool("image_cropped", fCropped);
	if (fCropped) {
		writer.WriteVector3("image_cropping_min", fCropBounds.fMin);
		writer.WriteVector3("image_cropping_max", fCropBounds.fMax);
	}

	if (!fMaskingPoints.empty()) {
		writer.WriteArray("masking_points", [this](KovoDocWriter& out) {
			for (const MaskingPoint& point : fMaskingPoints) {
				out.StartObject();
				out.WriteVector2("seed_point", point.seed);
				out.WriteInt("tolerance", point.tolerance);
				out.WriteBool("reverse_mask", point.reverse);
				out.EndObject();
			}
		});
	}
	if (!fTrackingPoints.empty()) {
		writer.WriteArray("tracking_points", [this](KovoDocWriter& out) {
			for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints)
				point->WriteJSON(out);
		});
	}

	if (!fAudioPath.IsEmpty())
		_WriteAudioJSON(writer);
}

bool ImageLayer::ReadJSON(KovoDocReader& reader)
{
	const VD_Path oldPath(fSourceImage);
	const bool hadToon = fToonEffect;
	_ResetImageForRead();

	(void)reader.ReadArray("images", false, [&](uint32_t) {
		VD_Path file;
		if (reader.ReadCurrentFileRef(file))
			fImageList.Append(file.Buffer());
	});
	VD_String stored;
	if (!reader.ReadFileRef("image_fileref", fSourceImage)
	    && reader.ReadRootedPathMember("image_path", stored))
		fSourceImage.Set(stored.Buffer());

	(void)reader.GetInt("psd_layer", fPsdLayerIndex, false);
	(void)reader.GetInt("psd_layerid", fPsdLayerID, false);
	if (!reader.GetString("psd_layer_identifier", fPsdLayerIdentifier))
		fPsdLayerIdentifier.Set(VD_String("%d|%d|", fPsdLayerIndex, fPsdLayerID));
	// Documents from before the setting trimmed nothing.
	fTrimTransparent = false;
	(void)reader.GetBool("psd_trim_alpha", fTrimTransparent, false);

	(void)reader.GetUInt("modification_date", fModificationDate, false);
	(void)reader.GetBool("unwrapped", fUnwrapped, false);
	(void)reader.GetInt("quality_level", fQualityLevel, false);
	(void)reader.GetFloat("interpreted_fps", fInterpretedFps, false);
	(void)reader.GetBool("avi_alpha", fMovieAlpha, false);
	(void)reader.GetBool("movie_looping", fMovieLooping, false);
	(void)reader.GetBool("reverse_movie", fReverseMovie, false);
	(void)reader.GetBool("persist_first_frame", fPersistFirst, false);
	(void)reader.GetBool("persist_last_frame", fPersistLast, false);
	(void)reader.GetBool("toon_effect", fToonEffect, false);
	(void)reader.GetInt("toon_min_edge_threshold", fToon.minEdge, false);
	(void)reader.GetInt("toon_max_edge_threshold", fToon.maxEdge, false);
	(void)reader.GetInt("toon_gray_threshold", fToon.grey, false);
	(void)reader.GetInt("toon_black_threshold", fToon.black, false);
	(void)reader.GetInt("toon_saturation", fToon.saturation, false);
	(void)reader.GetInt("toon_lightness", fToon.lightness, false);
	(void)reader.GetInt("toon_quantize", fToon.quantize, false);
	(void)reader.GetInt("sampling_mode", fSamplingMode, false);
	(void)reader.GetBool("premultiplied_movie", fPremultipliedMovie, false);

	(void)reader.ReadPsdLayerBounds(fPsdLayerBounds);
	(void)reader.ReadVector2("psd_layer_translation", fPsdTranslation);
	(void)reader.GetFloat("width", fWidth, false);
	(void)reader.GetFloat("height", fHeight, false);

	fCropped = false;
	bool cropped = false;
	if (reader.GetBool("image_cropped", cropped, false)) {
		const bool bothRead = reader.ReadVector3("image_cropping_min", fCropBounds.fMin)
		    && reader.ReadVector3("image_cropping_max", fCropBounds.fMax);
		if (cropped && bothRead) {
			fCropped = true;
			fCropBounds.Normalize();
		}
	}

	(void)reader.ReadArray("masking_points", false, [&](uint32_t) {
		VD_Vector2 seed(0.0f, 0.0f);
		int32_t tolerance = 0;
		bool reverse = false;
		(void)reader.ReadCurrentObject([&]() {
			(void)reader.ReadVector2("seed_point", seed);
			(void)reader.GetInt("tolerance", tolerance, false);
			(void)reader.GetBool("reverse_mask", reverse, false);
		});
		// Read points only join the list: the next load fills from them in order.
		if (CountMaskingPoints() < kMaxStoredPoints)
			fMaskingPoints.push_back(MaskingPoint {seed, tolerance, reverse});
	});
	if (CountMaskingPoints() > 0)
		UnloadImage();
	(void)reader.ReadArray("tracking_points", false, [&](uint32_t) {
		if (CountTrackingPoints() >= kMaxStoredPoints)
			return;
		(void)reader.ReadCurrentObject([&]() {
			auto point = std::make_unique<TrackingPoint>(fCurFrame);
			point->ReadJSON(reader);
			AdoptTrackingPoint(std::move(point));
		});
	});

	_ReadAudioJSON(reader, false);
	// Bookmarks carry nothing here; the file references stay empty.
	void* bookmark = nullptr;
	if (!reader.ReadBookmark("image_bookmark", bookmark))
		(void)reader.ReadBookmark("image_alt_bookmark", bookmark);

	if (fToonEffect != hadToon)
		UnloadImage();
	_RepairPathsAfterRead("", true);
	_ForgetSourceAfterRead(oldPath);
	return true;
}

void ImageLayer::WriteLegacy(VD_IoStream& stream)
{
	const int32_t version = stream.Version();
	WriteLine(stream, "{");
	stream.IncreaseIndent();

	// The text format keeps the cropping in the metadata, only while the block is written.
	fMetadata.Set(kCroppedKey, fCropped ? "TRUE" : "FALSE");
	fMetadata.Set(kCropMinKey, CornerText(fCropBounds.fMin).Buffer());
	fMetadata.Set(kCropMaxKey, CornerText(fCropBounds.fMax).Buffer());
	WriteLegacyProperties(stream);
	_RefreshPsdNumbers();

	stream.WriteNewline();
	WriteLine(stream, "### image layer values");
	if (version >= kFirstPsdLinesVersion) {
		WritePathLine(stream, "image", fSourceImage.Buffer());
		WriteIntLine(stream, "psd_layer", fPsdLayerIndex);
		WriteIntLine(stream, "psd_layerid", fPsdLayerID);
	} else {
		VD_String path(fSourceImage);
		if (fPsdLayerIndex >= 0)
			path.Append(VD_String("*%d*", fPsdLayerIndex));
		WritePathLine(stream, "image", path.Buffer());
	}
	if (fUnwrapped)
		WriteBoolLine(stream, "unwrapped", true);
	if (version >= kFirstQualityLevelVersion)
		WriteIntLine(stream, "quality_level", fQualityLevel);
	BeginLine(stream, "interpreted_fps");
	stream.WriteFloat(fInterpretedFps);
	stream.WriteNewline();
	WriteBoolLine(stream, "avi_alpha", fMovieAlpha);
	WriteBoolLine(stream, "movie_looping", fMovieLooping);
	WriteBoolLine(stream, "reverse_movie", fReverseMovie);
	WriteBoolLine(stream, "persist_first_frame", fPersistFirst);
	WriteBoolLine(stream, "persist_last_frame", fPersistLast);
	WriteBoolLine(stream, "toon_effect", fToonEffect);
	WriteIntLine(stream, "toon_min_edge_threshold", fToon.minEdge);
	WriteIntLine(stream, "toon_max_edge_threshold", fToon.maxEdge);
	WriteIntLine(stream, "toon_gray_threshold", fToon.grey);
	WriteIntLine(stream, "toon_black_threshold", fToon.black);
	WriteIntLine(stream, "toon_saturation", fToon.saturation);
	WriteIntLine(stream, "toon_lightness", fToon.lightness);
	WriteIntLine(stream, "toon_quantize", fToon.quantize);
	WriteIntLine(stream, "sampling_mode", fSamplingMode);
	WriteBoolLine(stream, "premultiplied_movie", fPremultipliedMovie);
	BeginLine(stream, "psd_layer_bounds");
	stream.WriteRect(fPsdLayerBounds);
	stream.WriteNewline();
	BeginLine(stream, "shape");
	stream.WriteFloat(fWidth);
	stream.WriteSpace();
	stream.WriteFloat(fHeight);
	stream.WriteNewline();

	if (!fMaskingPoints.empty()) {
		WriteIntLine(stream, "num_masking_points", CountMaskingPoints());
		stream.IncreaseIndent();
		for (const MaskingPoint& point : fMaskingPoints) {
			stream.WriteIndent();
			stream.WriteFloat(point.seed.x);
			stream.WriteSpace();
			stream.WriteFloat(point.seed.y);
			stream.WriteSpace();
			stream.WriteInt(point.tolerance);
			stream.WriteSpace();
			stream.WriteBool(point.reverse);
			stream.WriteNewline();
		}
		stream.DecreaseIndent();
	}
	if (!fTrackingPoints.empty()) {
		WriteIntLine(stream, "num_tracking_points", CountTrackingPoints());
		for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints)
			point->WriteLegacy(stream);
	}

	// The sound of a movie; an image layer has no audio text.
	WriteLine(stream, "### audio layer values");
	WritePathLine(stream, "audio_file", fAudioPath.Buffer());
	WriteBoolLine(stream, "spatial_positioning", fSpatialPositioning);
	WriteLine(stream, "audio_level");
	fAudioLevel.WriteLegacy(stream, true, false);
	WriteLine(stream, "audio_jump");
	fJumpToFrame.WriteLegacy(stream, true, false);

	stream.DecreaseIndent();
	WriteLine(stream, "}");
	fMetadata.Remove(kCroppedKey);
	fMetadata.Remove(kCropMinKey);
	fMetadata.Remove(kCropMaxKey);
}

bool ImageLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	ClearActions();
	_ResetAudioForRead();
	const VD_Path oldPath(fSourceImage);
	const bool hadToon = fToonEffect;
	_ResetImageForRead();

	struct IntKey {
		const char* keyword;
		int32_t* value;
	};
	const IntKey ints[] = {{"psd_layer", &fPsdLayerIndex}, {"psd_layerid", &fPsdLayerID},
	    {"quality_level", &fQualityLevel}, {"toon_min_edge_threshold", &fToon.minEdge},
	    {"toon_max_edge_threshold", &fToon.maxEdge}, {"toon_gray_threshold", &fToon.grey},
	    {"toon_black_threshold", &fToon.black}, {"toon_saturation", &fToon.saturation},
	    {"toon_lightness", &fToon.lightness}, {"toon_quantize", &fToon.quantize},
	    {"sampling_mode", &fSamplingMode}};
	struct BoolKey {
		const char* keyword;
		bool* value;
	};
	const BoolKey bools[] = {{"unwrapped", &fUnwrapped}, {"avi_alpha", &fMovieAlpha},
	    {"movie_looping", &fMovieLooping}, {"reverse_movie", &fReverseMovie},
	    {"persist_first_frame", &fPersistFirst}, {"persist_last_frame", &fPersistLast},
	    {"toon_effect", &fToonEffect}, {"premultiplied_movie", &fPremultipliedMovie},
	    {"spatial_positioning", &fSpatialPositioning}};

	bool psdNumbersRead = false;
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kImagelayerIoSourcePath, kImagelayerIoCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			break;
		if (key[0] == '#') {
			stream.SkipLine();
			continue;
		}

		bool handled = false;
		for (const IntKey& entry : ints) {
			if (std::strcmp(key, entry.keyword) != 0)
				continue;
			if (!stream.ReadLong(*entry.value))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckInteger);
			psdNumbersRead = psdNumbersRead || entry.value == &fPsdLayerIndex
			    || entry.value == &fPsdLayerID;
			handled = true;
			break;
		}
		for (const BoolKey& entry : bools) {
			if (handled || std::strcmp(key, entry.keyword) != 0)
				continue;
			if (!stream.ReadBool(*entry.value))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckBool);
			handled = true;
			break;
		}
		if (handled)
			continue;

		if (std::strcmp(key, "image") == 0) {
			VD_String path;
			if (!stream.ReadPath(path))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckImage);
			fSourceImage.Set(path.Buffer());
		} else if (std::strcmp(key, "interpreted_fps") == 0) {
			if (!stream.ReadFloat(fInterpretedFps))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckFps);
		} else if (std::strcmp(key, "psd_layer_bounds") == 0) {
			if (!stream.ReadRect(fPsdLayerBounds))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckPsdBounds);
		} else if (std::strcmp(key, "shape") == 0) {
			if (!stream.ReadFloat(fWidth) || !stream.ReadFloat(fHeight))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckShape);
		} else if (std::strcmp(key, "num_masking_points") == 0) {
			int32_t count = 0;
			if (!ReadRecordCount(stream, count))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckMaskingCount);
			for (int32_t i = 0; i < count; i++) {
				VD_Vector2 seed;
				int32_t tolerance = 0;
				bool reverse = false;
				if (!stream.ReadFloat(seed.x) || !stream.ReadFloat(seed.y)
				    || !stream.ReadLong(tolerance) || !stream.ReadBool(reverse))
					return SetReadError(stream, kImagelayerIoSourcePath, kCheckMaskingPoint);
				fMaskingPoints.push_back(MaskingPoint {seed, tolerance, reverse});
			}
			UnloadImage();
		} else if (std::strcmp(key, "num_tracking_points") == 0) {
			int32_t count = 0;
			if (!ReadRecordCount(stream, count))
				return SetReadError(stream, kImagelayerIoSourcePath, kCheckTrackingCount);
			// The list grows as points are read, so a count the text does not hold costs
			// nothing.
			for (int32_t i = 0; i < count; i++) {
				auto point = std::make_unique<TrackingPoint>(fCurFrame);
				if (!point->ReadLegacy(stream))
					return SetReadError(stream, kImagelayerIoSourcePath, kCheckTrackingPoint);
				AdoptTrackingPoint(std::move(point));
			}
		} else if (std::strcmp(key, "audio_file") == 0) {
			VD_String path;
			if (!stream.ReadPath(path))
				return SetReadError(stream, kImagelayerIoSourcePath, kImagelayerIoCheckAudioFile);
			fAudioPath.Set(path.Buffer());
		} else if (std::strcmp(key, "audio_level") == 0) {
			if (!fAudioLevel.ReadLegacy(stream, true, false))
				return SetReadError(stream, kImagelayerIoSourcePath, kImagelayerIoCheckAudioLevel);
		} else if (std::strcmp(key, "audio_jump") == 0) {
			if (!fJumpToFrame.ReadLegacy(stream, true, false))
				return SetReadError(stream, kImagelayerIoSourcePath, kImagelayerIoCheckAudioJump);
		} else if (!ReadLegacyProperty(stream, word)) {
			// The common reader sets the unknown-keyword or read-error text.
			return false;
		}
	}

	const VD_Path basePath = stream.IsFileStream()
	    ? BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path())
	    : BasePathForFiles(false, nullptr);
	if (fToonEffect != hadToon)
		UnloadImage();

	VD_String flag;
	bool cropped = false;
	if (fMetadata.FindString(kCroppedKey, flag))
		cropped = fMetadata.GetBool(kCroppedKey);
	VD_String minText;
	VD_String maxText;
	const bool minRead
	    = fMetadata.FindString(kCropMinKey, minText) && ParseCorner(minText, fCropBounds.fMin);
	const bool maxRead
	    = fMetadata.FindString(kCropMaxKey, maxText) && ParseCorner(maxText, fCropBounds.fMax);
	fCropped = cropped && minRead && maxRead;
	if (fCropped)
		fCropBounds.Normalize();
	fMetadata.Remove(kCroppedKey);
	fMetadata.Remove(kCropMinKey);
	fMetadata.Remove(kCropMaxKey);

	bool referenceFromPath = false;
	if (fDocument != nullptr && fSourceImage.EndsWith("*")) {
		// Older files: "file.psd*index*".
		const VD_String text(fSourceImage);
		VD_String filePath;
		VD_String selector;
		(void)SplitPsdLayerPath(text, filePath, selector);
		fPsdLayerIdentifier.Set(selector);
		fSourceImage.Set(filePath);
		referenceFromPath = true;
	}
	// The text format stores no reference text: the numbers stand for it, as in the JSON
	// reader, so that the Photoshop layer survives the round trip.
	if (!referenceFromPath && psdNumbersRead) {
		const bool names = fPsdLayerIndex >= 0 || fPsdLayerID != -2;
		fPsdLayerIdentifier.Set(
		    names ? VD_String("%d|%d|", fPsdLayerIndex, fPsdLayerID) : VD_String());
	}

	_RepairPathsAfterRead(basePath.Buffer(), false);
	_ForgetSourceAfterRead(oldPath);
	return true;
}
