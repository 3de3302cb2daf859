#pragma once

#include <cstdint>
#include <memory>

class KovoView;
class VD_Matrix;
class VD_Point;
class VD_Vector2;
struct VD_PixelBuffer;

// What tracing reads of a document view. The view lives in the application, above the
// scripting library; the application registers how a script's view is read.
class TracingView {
public:
	virtual ~TracingView();

	// The image the view last drew (32 bits), null when it has none.
	virtual VD_PixelBuffer* CurrentImage() = 0;
	// The window's pixel scale the view's graphics kept when it last drew.
	virtual int32_t GraphicsPixelScale() const = 0;
	// Whether CurrentImage is kept at that pixel scale rather than in layout units.
	virtual bool KeepsHighResolutionImage() const = 0;
	// The view point on the plane z = 0 of a layer whose transform is the matrix, in that
	// layer's coordinates.
	virtual VD_Vector2 Point2Vec(const VD_Point& point, const VD_Matrix& layerTransform) = 0;
};

// Gives what tracing reads of the view; null when the view cannot be read.
using TracingViewHook = std::unique_ptr<TracingView> (*)(KovoView* view);
// Null removes the hook.
void SetTracingViewHook(TracingViewHook hook);
// Null without a view or a hook.
std::unique_ptr<TracingView> TracingViewOf(KovoView* view);
