#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

class ExportSettings;
class KovoDoc;
class KovoLayer;
class VD_BaseImage;

// Operations around a render: the output files it would write, and the preview renders that
// drive a render manager over one frame into an image in memory.

// The most pixels a rendered frame may have: the largest frame the Project Settings make
// (9000 x 9000). A document file may ask for any size; a render never allocates frames (and
// their work images) beyond this.
constexpr int64_t kMaxRenderPixels = int64_t(9000) * 9000;
// Whether a frame of that size renders: both sides at least 1, at most kMaxRenderPixels in all.
bool FrameWithinRenderBudget(int32_t width, int32_t height);
// The refusal of a render whose frame is outside the budget, naming the document (its path or
// name) and the frame's size.
VD_String FrameTooLargeMessage(const char* document, int32_t width, int32_t height);

// An output path under which nothing would be overwritten: for single-file outputs the first
// free numbered variant of savePath (separator "_"); for per-frame outputs the first numbered
// variant whose frame-1 file is free (the 10000th when all are taken).
VD_Path UniqueOutputPath(const ExportSettings& settings);
// Deletes the output file, or every per-frame file of the range; true when at least one was
// deleted or missing (for a single file: when it is gone).
bool DeleteOutputFiles(const ExportSettings& settings);
// Whether the output file, or any per-frame file of the range, exists.
bool OutputFilesExist(const ExportSettings& settings);

// Renders a frame of the document into the image, its longer side maxSize in the document's
// proportions; the image allocation result (0 success).
int32_t RenderDocumentImage(KovoDoc* document, int32_t frame, VD_BaseImage* image, int32_t maxSize);
// Renders the layer alone at the frame, framed by its bounds, into the image: its longer side
// maxSize, its proportions aspect (negative: those of the bounds), its shorter side at least
// minSize. fastDraw draws as the editor does, without effects; otherwise the image holds
// straight alpha on a clear background. The image allocation result.
int32_t RenderLayerToImage(KovoLayer* layer, int32_t frame, VD_BaseImage* image, int32_t maxSize,
    float aspect, bool fastDraw, int32_t minSize);
