#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/layers/kovolayer.h"

class VD_SoundClip;

// A layer that plays a sound in time with the document: a level channel, a media-jump channel
// that restarts or repositions the sound at chosen frames, and an optional stereo position that
// follows the layer's place. The mixers ask it for its level, position, media time and rate and
// read the decoded clip. Image layers derive from it for the sound of their movies.
class AudioLayer : public KovoLayer {
public:
	// Broadcast (no parameters) when a sound is set: the mixer rebuilds its tracks.
	static constexpr int32_t kSoundChangedNotification = -100985;
	// SetAudioFile's answers besides 0.
	static constexpr int32_t kNoSoundFile = -6;
	static constexpr int32_t kUndecodableSound = -5;

	AudioLayer();
	// Copies the settings, channels and file reference; the decoded sound is shared (see
	// SetAudioFile).
	AudioLayer(const AudioLayer& other);
	AudioLayer& operator=(const AudioLayer&) = delete;
	~AudioLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// Sets the sound file and takes its decoded clip, shared by every layer in the process that
	// plays the file as it is on disk (see VD_SoundClipCache): a file is decoded once. 0, kNoSoundFile for an empty, too short,
	// relative, missing or unopenable path or a folder, kUndecodableSound when nothing could be
	// decoded (told with why, once). The path stays set on failure so that the file can be found
	// later. Unless quiet,
	// tells the mixer; a changed path takes the given file reference and tells the document.
	[[nodiscard]] int32_t SetAudioFile(const char* path, bool reversed, bool quiet,
	    const std::shared_ptr<VD_FileRef>& fileRef = nullptr);
	// The sound file's path; with fileRef given, also its reference (null when none).
	const VD_Path& AudioFile(std::shared_ptr<VD_FileRef>* fileRef = nullptr) const;
	// Double quotes are dropped.
	void SetAudioText(const char* text);
	const char* AudioText() const { return fAudioText.Buffer(); }
	bool SpatialPositioning() const { return fSpatialPositioning; }
	void SetSpatialPositioning(bool on) { fSpatialPositioning = on; }
	// One level key whose frame-0 value is (almost) 0: the mixers leave the layer out.
	bool IsSilent() const;

	// The volume at a document frame: 0 where the layer is not shown or the level is negative.
	float GetAudioLevel(int32_t docFrame, bool forRender = false);
	// The x of the layer's origin in the scene at the frame, 0 without spatial positioning.
	float GetStereoPosition(int32_t docFrame);
	// The position in the sound, in seconds, that plays at a document frame, following the
	// media-jump keys (cycle keys included).
	float FrameToAudioTime(int32_t docFrame, float secondsPerFrame);
	// The loudest frame-long window's RMS level over the whole sound (cached), at least 1e-4;
	// 1.0 without a sound.
	float MaxAmplitude();
	// Window measures of the clip, 0 without one.
	float GetMaxAmplitude(float start, float duration) const;
	float GetRMSAmplitude(float start, float duration) const;
	float GetAmplitude(float start, float duration) const;
	// The speed of the sound relative to its recording.
	virtual float AudioPlaybackRate() const;

	// The decoded sound, or null while none is loaded. Shared: only read.
	const VD_SoundClip* SoundClip() const { return fSoundClip.get(); }

	// Looks for a moved media file once a document was read (the document's missing-file
	// search): the path is replaced by the file found, or left as it is.
	static void LocateMovedFile(VD_Path& path, const char* basePath, KovoDoc* document);

	// Kind operations
	bool ReloadChangedFiles(bool force) override;
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override;
	// An empty box from (-0.1, -0.1, 0) to (0.1, 0.1, 0).
	void Bounds(VD_BBox& bounds) const override;
	int32_t CountDrawPasses() const override;
	// Draws nothing; only brings the layer to the document's frame.
	void DrawPass(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& target,
	    VD_BaseImage& scratch, int32_t pass, class ExportSettings& settings) override;
	// In the current layer's overlay pass: the origin cross and the audio icon at the origin.
	void DrawOverlay(KovoDoc* document, class VD_Graphics& graphics, struct VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const class ExportSettings* settings) override;
	// The sound's length in frames, -1 without one.
	int32_t LayerDuration() const override;
	void FileChanged(const char* path) override;

	// The base list with the level and media-jump entries after the two marker entries.
	int32_t CountChannels() const override;
	void GetChannelInfo(int32_t index, struct KovoLayerChannel& record, bool selectedOnly) override;
	AnimChannel* Channel(
	    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly) override;

	// The sound goes into an "Audio" sub-folder. A sound that cannot be copied keeps its path
	// and is reported on the console.
	void CollectFiles(
	    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique) override;
	void AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree) override;
	bool HasMissingFiles() override;
	void ListMissingFiles(VD_StringList& list) override;
	bool UsesAnyOfFiles(const VD_StringList& extensions) override;
	void ListFiles(VD_StringList& list) override;
	bool RefersToFile(const char* text) override;

	void WriteJSON(class KovoDocWriter& writer) override;
	bool ReadJSON(class KovoDocReader& reader) override;
	void WriteLegacy(class VD_IoStream& stream) override;
	[[nodiscard]] bool ReadLegacy(class VD_IoStream& stream) override;

	// Volume factor; values below 0 count as 0.
	AnimVal fAudioLevel;
	// A key at layer frame g with value v continues the sound from media frame v at g.
	AnimVal fJumpToFrame;

protected:
	// The audio block that image layers write too: file reference, path, spatial positioning
	// and the two channels.
	void _WriteAudioJSON(class KovoDocWriter& writer);
	// Reads the audio block and loads the sound; the three settings are required for an audio
	// layer only.
	void _ReadAudioJSON(class KovoDocReader& reader, bool required);
	// Forgets the file reference and the path before a read.
	void _ResetAudioForRead();

	VD_Path fAudioPath;
	std::shared_ptr<VD_FileRef> fAudioRef;
	// The sound file's modification time when it was last set.
	uint32_t fAudioFileTime = 0;
	bool fSpatialPositioning = false;
	VD_String fAudioText;
	std::shared_ptr<const VD_SoundClip> fSoundClip;
	// MaxAmplitude's cache; 0 or less until computed.
	float fMaxAmplitude = -1.0f;
};
