// The image layer's channel list, its place in the document's layer tree and the media files it
// uses: gathering them into a project folder, listing them and reporting the missing ones.
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/layertree_p.h"

#include <cstring>
#include <memory>
#include <string>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/collectmediafile.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/exportfiles_p.h"
#include "lib_kovo/image/trackingpoint.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_lua/lua/vd_console.h"

namespace {

// The two tracking rows come after the two marker rows; the audio layer's rows follow them.
constexpr int32_t kMotionTrackingIndex = 2;
constexpr int32_t kSelectedTrackingIndex = 3;
constexpr int32_t kTrackingRows = 2;
constexpr int32_t kMotionTrackingID = 10121;
constexpr int32_t kSelectedTrackingID = 10122;

// The selected-key colour the selected-tracking-point icon is tinted with, as the preference
// stands at each request: the image cache keeps one icon per colour.
rgb_color KeySelectionTint()
{
	rgb_color colour = {255, 0, 0, 255};
	if (VD_App* app = VD_App::Instance())
		(void)app->GetPrefs().FindColor("KovoColKeySel", colour);
	return colour;
}

bool IsMissingFile(const VD_Path& path)
{
	return !path.IsEmpty() && !path.IsFile();
}

} // namespace

int32_t ImageLayer::CountChannels() const
{
	return AudioLayer::CountChannels() + kTrackingRows;
}

void ImageLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	if (index < kMotionTrackingIndex) {
		AudioLayer::GetChannelInfo(index, record, selectedOnly);
		return;
	}
	if (index > kSelectedTrackingIndex) {
		AudioLayer::GetChannelInfo(index - kTrackingRows, record, selectedOnly);
		return;
	}
	record.Clear();
	const bool all = index == kMotionTrackingIndex;
	record.channelID = all ? kMotionTrackingID : kSelectedTrackingID;
	if (!record.skipTexts) {
		if (all) {
			record.icon = GetResourceImage("lib_kovo/channel_tracking_point", true);
		} else {
			const rgb_color tint = KeySelectionTint();
			record.icon = GetResourceImage("lib_kovo/channel_tracking_point_sel", true, &tint);
		}
		record.name.Set(Localize(all ? "/Animation/Channels/MotionTracking=Motion Tracking"
		                             : "/Animation/Channels/SelectedTrackingPoint="
		                               "Selected Tracking Point"));
		record.groupName.Set(Localize("/Animation/Channels/TrackingPointsGroup=Tracking Points"));
	}
	if (all) {
		record.subChannelCount = CountTrackingPoints();
		// Positions in picture pixels are not drawn as curves.
		record.graphable = false;
		return;
	}
	record.selectionBased = true;
	int32_t selected = 0;
	if (!record.skipSubChannelTotal) {
		for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints)
			selected += point->fSelected ? 1 : 0;
	}
	record.subChannelCount = selected;
}

AnimChannel* ImageLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	if (index < kMotionTrackingIndex)
		return AudioLayer::Channel(index, subIndex, document, selectedOnly);
	if (index > kSelectedTrackingIndex)
		return AudioLayer::Channel(index - kTrackingRows, subIndex, document, selectedOnly);
	if (index == kMotionTrackingIndex) {
		if (subIndex < 0 || subIndex >= CountTrackingPoints())
			return nullptr;
		return &fTrackingPoints[size_t(subIndex)]->fAnimPos;
	}
	int32_t seen = 0;
	for (const std::unique_ptr<TrackingPoint>& point : fTrackingPoints) {
		if (!point->fSelected)
			continue;
		if (seen == subIndex)
			return &point->fAnimPos;
		seen++;
	}
	return nullptr;
}

void ImageLayer::CollectFiles(
    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	KovoLayer::CollectFiles(destination, keepPrefixes, makeUnique);
	// The references stay valid while the files are read, whatever happens to the fields.
	[[maybe_unused]] const std::shared_ptr<VD_FileRef> held[2] = {fSourceRefs[0], fSourceRefs[1]};
	if (BeginsWithAnyPrefix(fSourceImage, keepPrefixes)) {
		fSourceRefs[0].reset();
		fSourceRefs[1].reset();
		fAudioRef.reset();
		return;
	}
	if (fSourceImage.IsEmpty())
		return;

	const bool movie = IsMovieLayer();
	VD_Path subFolder;
	if (movie) {
		subFolder.Set(SafeFileComponent(Localize("/Layers/ImageLayer/Movies=Movies")).c_str());
	} else if (fImageList.Count() <= 1) {
		subFolder.Set(SafeFileComponent(Localize("/Layers/ImageLayer/Images=Images")).c_str());
	} else {
		subFolder.Set(
		    SafeFileComponent(Localize("/Layers/ImageLayer/ImageSequences=Image Sequences")).c_str());
		const std::string folderName = std::string(Name()) + "_" + UUID();
		subFolder.Append(SafeFileComponent(folderName.c_str()).c_str());
	}
	const auto gather = [&](const VD_Path& file) -> VD_Path {
		VD_Path relative;
		if (CollectMediaFile(fDocument, file, destination, subFolder.Buffer(), nullptr, makeUnique,
		        relative)
		    == CollectOutcome::kCollected)
			return relative;
		return file;
	};

	if (fImageList.Count() == 0) {
		fSourceImage = gather(fSourceImage);
	} else {
		VD_StringList gathered;
		for (int32_t i = 0; i < fImageList.Count(); i++)
			gathered.Append(gather(VD_Path(fImageList.StringAt(i))).Buffer());
		fImageList.Set(gathered);
		fSourceImage.Set(fImageList.StringAt(0));
	}
	// The movie's file carries its sound.
	if (movie && !fAudioPath.IsEmpty()) {
		fAudioPath = fSourceImage;
		fAudioRef.reset();
	}
	ForgetMissingFilesState();
}

void ImageLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto leaf = [&](const char* path) { tree.push_back(LayerTreeLeaf(path)); };
	tree.push_back(LayerTreeBranch("LStart", LT_IMAGE, Name()));
	KovoLayer::AddToLayerTree(tree);
	// The file references carry no path of their own here, so no leaf has a second path.
	if (fImageList.Count() == 0)
		leaf(fSourceImage.Buffer());
	for (int32_t i = 0; i < fImageList.Count(); i++)
		leaf(fImageList.StringAt(i));
	tree.push_back(LayerTreeBranch("LEnd", LT_IMAGE, Name()));
}

bool ImageLayer::HasMissingFiles()
{
	if (!fSourceImage.IsEmpty() && (!fSourceImage.IsFile() || fPsdLayerMissing))
		return true;
	return KovoLayer::HasMissingFiles();
}

void ImageLayer::ListMissingFiles(VD_StringList& list)
{
	if (IsMissingFile(fSourceImage)) {
		const VD_String name = fSourceImage.FileName();
		list.Append(name.IsEmpty() ? fSourceImage.Buffer() : name.Buffer());
	}
	KovoLayer::ListMissingFiles(list);
}

bool ImageLayer::UsesAnyOfFiles(const VD_StringList& extensions)
{
	if (fSourceImage.IsEmpty())
		return false;
	const VD_String extension = fSourceImage.Extension();
	for (int32_t i = 0; i < extensions.Count(); i++) {
		if (std::strcmp(extension.Buffer(), extensions.StringAt(i)) == 0)
			return true;
	}
	return KovoLayer::UsesAnyOfFiles(extensions);
}

void ImageLayer::ListFiles(VD_StringList& list)
{
	KovoLayer::ListFiles(list);
	if (fSourceImage.IsEmpty())
		return;
	list.AddUnique(fSourceImage.Buffer());
	if (!list.IsSorted())
		list.Sort();
}

void ImageLayer::FileChanged(const char* path)
{
	if (path != nullptr && std::strcmp(path, fSourceImage.Buffer()) == 0)
		UnloadImage();
}

bool ImageLayer::IsFlatToView() const
{
	// -3 binds the whole picture to the skeleton: the bones bend it out of the view's plane.
	if (LayerParentBone() == -3 && ControllingBoneLayer() != nullptr)
		return false;
	return KovoLayer::IsFlatToView();
}
