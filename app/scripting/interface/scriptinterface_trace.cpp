// The script interface's tracing: the view's white areas become shapes of the drawing layer,
// through the bitmap tracer, its EPS and the EPS importer.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/bitmaptracer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/interface/tracingview.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
// Pixels this transparent are handed to the tracer as white.
constexpr uint8_t kClearAlpha = 11;

uint32_t* Row(VD_PixelBuffer& image, int32_t y)
{
	return reinterpret_cast<uint32_t*>(image.data + static_cast<size_t>(y) * image.rowBytes);
}

// White and light-green areas become transparent, the rest opaque white; grown areas are
// eroded into by `grow` pixels; then white where opaque enough, else black.
void MaskWhiteAreas(VD_PixelBuffer& image, int32_t grow)
{
	for (int32_t y = 0; y < image.height; y++) {
		uint32_t* row = Row(image, y);
		for (int32_t x = 0; x < image.width; x++) {
			const uint32_t pixel = row[x];
			if (pixel == kOpaqueWhite)
				row[x] = 0;
			else if (pixel == 0 || pixel == kOpaqueBlack)
				row[x] = kOpaqueWhite;
			else
				row[x] = ((pixel >> 8) & 0xFF) >= 128 ? 0 : kOpaqueWhite;
		}
	}
	if (grow > 0) {
		VD_BaseImage eroded;
		if (eroded.Allocate(image.width, image.height, 32) == 0) {
			image.ErodeAlpha(*eroded.Buffer(), grow);
			for (int32_t y = 0; y < image.height; y++)
				std::memcpy(
				    Row(image, y), Row(*eroded.Buffer(), y), static_cast<size_t>(image.width) * 4);
		}
	}
	for (int32_t y = 0; y < image.height; y++) {
		uint32_t* row = Row(image, y);
		for (int32_t x = 0; x < image.width; x++)
			row[x] = (row[x] >> 24) >= 128 ? kOpaqueWhite : kOpaqueBlack;
	}
}

// The top-left width x height pixels as red, green, blue, alpha bytes.
std::vector<uint8_t> TracerBitmap(VD_PixelBuffer& image, int32_t width, int32_t height)
{
	std::vector<uint8_t> bytes(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
	uint8_t* out = bytes.data();
	for (int32_t y = 0; y < height; y++) {
		const uint32_t* row = Row(image, y);
		for (int32_t x = 0; x < width; x++, out += 4) {
			const uint32_t pixel = row[x];
			const uint8_t alpha = static_cast<uint8_t>(pixel >> 24);
			if (alpha <= kClearAlpha) {
				out[0] = out[1] = out[2] = out[3] = 255;
				continue;
			}
			out[0] = static_cast<uint8_t>(pixel >> 16);
			out[1] = static_cast<uint8_t>(pixel >> 8);
			out[2] = static_cast<uint8_t>(pixel);
			out[3] = alpha;
		}
	}
	return bytes;
}

// The EPS in a fresh file of the run's private temporary folder, made exclusively; empty when
// it cannot be written whole. The caller removes it.
VD_Path WriteTraceFile(VD_MemStream& eps)
{
	const VD_Path reserved = MakeTempFilePath();
	if (reserved.IsEmpty())
		return VD_Path();
	const VD_Path path(VD_String("%s.eps", reserved.Buffer()).Buffer());
	const int fd = open(path.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
	(void)reserved.Delete();
	if (fd < 0)
		return VD_Path();
	const char* data = eps.Data();
	size_t left = static_cast<size_t>(eps.Size());
	bool written = true;
	while (left > 0 && written) {
		const ssize_t n = write(fd, data, left);
		written = n > 0;
		if (written) {
			data += n;
			left -= static_cast<size_t>(n);
		}
	}
	written = close(fd) == 0 && written;
	if (!written) {
		(void)path.Delete();
		return VD_Path();
	}
	return path;
}

std::atomic<TracingViewHook> sTracingViewHook {nullptr};

} // namespace

TracingView::~TracingView() = default;

void SetTracingViewHook(TracingViewHook hook)
{
	sTracingViewHook.store(hook, std::memory_order_release);
}

std::unique_ptr<TracingView> TracingViewOf(KovoView* view)
{
	TracingViewHook hook = sTracingViewHook.load(std::memory_order_acquire);
	return view != nullptr && hook != nullptr ? hook(view) : nullptr;
}

int32_t ScriptInterface::TraceWhitePixels(int32_t atFrame, int32_t grow)
{
	if (document == nullptr || view == nullptr)
		return -1;
	MeshLayer* target = LayerAsVector(document->GetDrawingLayer());
	if (target == nullptr)
		return -1;
	const std::unique_ptr<TracingView> source = TracingViewOf(view);
	VD_PixelBuffer* image = source != nullptr ? source->CurrentImage() : nullptr;
	if (image == nullptr || image->data == nullptr || image->depth != 32 || image->width <= 0
	    || image->height <= 0)
		return 0;

	int32_t keyFrame = target->DocToLayerFrame(atFrame);
	int32_t startFrame = target->TotalTimingOffset();
	if (target->Parent() != nullptr && target->Parent()->LayerType() == LT_SWITCH) {
		keyFrame = 0;
		startFrame = 0;
	}
	K_Mesh& mesh = *target->Mesh();
	const int32_t firstPoint = mesh.CountPoints();
	const int32_t firstShape = mesh.CountShapes();

	MaskWhiteAreas(*image, grow);
	const int32_t bitmapScale
	    = source->KeepsHighResolutionImage() ? source->GraphicsPixelScale() : 1;
	const int32_t width = image->width / bitmapScale;
	const int32_t height = image->height / bitmapScale;
	if (width <= 0 || height <= 0)
		return -1;
	const std::vector<uint8_t> bitmap = TracerBitmap(*image, width, height);
	VD_MemStream eps;
	(void)eps.OpenForWriting(0);
	if (!TraceBitmapToEPS(bitmap.data(), width, height, width * 4, "trace.eps", eps))
		return -1;
	const VD_Path file = WriteTraceFile(eps);
	if (file.IsEmpty())
		return -1;
	document->ImportEPS(file.Buffer(), false, nullptr, false, false, nullptr, true);
	(void)file.Delete();
	if (mesh.CountShapes() <= firstShape)
		return -1;

	const float scale = static_cast<float>(source->GraphicsPixelScale());
	VD_Matrix full;
	target->GetFullTransform(document->CurFrame(), full, document);
	for (int32_t i = firstPoint; i < mesh.CountPoints(); i++) {
		K_Point& point = *mesh.Point(i);
		point.fSelected = true;
		const VD_Point pixel(static_cast<int32_t>(std::lround(point.fPos.x / scale)),
		    static_cast<int32_t>((static_cast<float>(height) - std::round(point.fPos.y)) / scale));
		const VD_Vector2 position = source->Point2Vec(pixel, full);
		point.fPos = position;
		point.fAnimPos.SetValue(0, position);
	}
	for (int32_t i = firstShape; i < mesh.CountShapes(); i++) {
		K_Shape& shape = *mesh.Shape(i);
		StyleNewShape(shape, keyFrame, document->Height(), false, false);
		shape.SetCurFrame(keyFrame);
		shape.fHasFill = shape.fFillAllowed;
		if (keyFrame < 1)
			shape.fHasOutline = true;
		else
			HideNewShapeUntil(shape, keyFrame, startFrame);
	}
	document->Refresh(document->CurFrame(), true, false);
	document->MarkModified();
	return firstShape;
}
