#pragma once

#include "mainlayer/kovoview.h"
#include "vd_base/drawing/vd_baseimage.h"

// The view's images: the software target used without a layer image or beside a context, the
// layers' work image, the second stereo eye, the tracing snapshot and the capture read-back.
struct KovoView::Images {
	VD_BaseImage backBuffer;
	VD_BaseImage layerWork;
	VD_BaseImage secondEye;
	VD_BaseImage tracingSnapshot;
	VD_BaseImage captureBuffer;
	// What the picks draw into, at the target's size.
	VD_BaseImage pickBuffer;
	// The buffer the renderer draws into now; null without one.
	VD_PixelBuffer* target = nullptr;
};

// Group, bone, switch and particle layers: those that hold other layers.
bool IsGroupLike(const KovoLayer* layer);
// Whether an editing view shows the layer at the document's frame.
bool IsShownInView(KovoDoc* document, KovoLayer* layer);

// Copies the part of from at (x, y) as large as to into to; both 32-bit, the part inside from.
void CopyPixelRows(VD_PixelBuffer& from, int32_t x, int32_t y, VD_PixelBuffer& to);
