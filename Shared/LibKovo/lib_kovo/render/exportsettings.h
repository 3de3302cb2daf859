#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/render/exportformat.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class KovoDoc;
class KovoLayer;
class VD_BaseImage;
class VD_GifWriter;
class VD_Graphics;
class VD_JSONReader;
class VD_JSONWriter;
class VD_MovieWriter;
class VD_PsdWriter;
class VD_Raster3D;
struct KovoRenderStyle;

// Everything one render or export needs: output format and path, frame range, quality and
// effect switches, codec and animated-GIF options, and while a render runs the document, the
// target image and the writers that receive the frames. The persisted fields carry their JSON
// keys as names.
class ExportSettings {
public:
	// Run-time pointers null, switches off except enableMultithreading, no output format;
	// callers wanting the factory defaults call Reset.
	ExportSettings();
	ExportSettings(const ExportSettings& other);
	ExportSettings& operator=(const ExportSettings& other);
	~ExportSettings();

	// The factory defaults; exportEntireAnimation and mediaPluginOptions keep their values.
	void Reset();
	// Copies every field; run-time pointers are shared as plain references, so the copy never
	// owns a raster.
	void Assign(const ExportSettings& other);
	// The persisted members, into the object the caller has opened.
	void Write(VD_JSONWriter& writer) const;
	// The persisted members of the reader's current object; absent members keep their values,
	// except outputFormat, which an absent member leaves empty. Raises the reader's
	// TypeMismatch for a member of another type and MissingParameter without
	// "renderMutedChannels", with the members before it already applied.
	void Read(VD_JSONReader& reader);

	// Makes the settings the owner of the raster (destroyed with them) and sets raster to it.
	void AdoptRaster(std::unique_ptr<VD_Raster3D> ownedRaster);

	// Run time only, not owned unless said otherwise.
	KovoDoc* document = nullptr;
	// When set, only this layer is rendered.
	KovoLayer* layer = nullptr;
	// Receives every finished frame; its size is the output size.
	VD_BaseImage* targetImage = nullptr;
	// Owned by the render manager, which destroys it when the frame range is finished.
	VD_Graphics* auxRenderer = nullptr;
	VD_BaseImage* workImage = nullptr;
	// Owned by these settings only when given through AdoptRaster.
	VD_Raster3D* raster = nullptr;

	bool useDrawMode = false;
	bool antialiasing = false;
	bool shapeEffects = false;
	bool layerEffects = false;
	bool variableWidths = false;
	bool halfSize = false;
	bool halfFps = false;
	bool reducedParticles = false;
	bool renderMutedChannels = false;
	bool extraImageQuality = false;
	bool useNTSCColors = false;
	bool dontPremultiply = false;
	bool enableMultithreading = true;
	bool excludeFills = false;
	bool excludeLines = false;
	bool excludePatchLayers = false;
	bool exportLayersIndividually = false;
	bool overwriteExistingFiles = false;
	bool exportEntireAnimation = false;
	int32_t animGIF_numColors = 0;
	bool animGIF_dithering = false;
	bool animGIF_transparency = false;
	bool animGIF_frameDifferencing = false;
	// The layer composition applied before rendering; -1 none.
	int32_t exportLayerCompIndex = -1;
	int32_t startFrame = 0;
	// Inclusive.
	int32_t endFrame = 0;
	int32_t frameInc = 0;
	// The frame from which half-rate numbering counts.
	int32_t masterStartFrame = 0;
	// The output path, or the base path of per-frame outputs.
	VD_Path savePath;
	int32_t imgFormat = 0;
	ExportFormat outputFormat;
	// Margin in pixels around the frame while rendering.
	int32_t bufferPadding = 0;
	KovoRenderStyle* renderStyle = nullptr;
	VD_BaseImage* scratchImageA = nullptr;
	VD_BaseImage* scratchImageB = nullptr;
	VD_PsdWriter* psdWriter = nullptr;
	VD_MovieWriter* movieWriter = nullptr;
	// For the older QuickTime types the decimal four-character code.
	VD_String videoCodec;
	VD_String audioCodec;
	int32_t quality = 3;
	// Bits per pixel for the movie writer; 32 with alpha.
	int32_t depth = 24;
	VD_String mediaPluginOptions;
	VD_GifWriter* gifWriter = nullptr;
	// Frames are intermediate files for a movie or GIF of the threaded renderer.
	bool renderingForParentMovie = false;

private:
	std::unique_ptr<VD_Raster3D> fOwnedRaster;
};
