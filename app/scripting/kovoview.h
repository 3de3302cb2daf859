#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_view.h"

class KovoDoc;
class MouseEvent;
class VD_Matrix;
class VD_Vector2;
struct VD_PixelBuffer;

// The document view as the scripting side knows it until the editing views arrive: a view on
// a document. Tool callbacks receive it; scripts see it as the class KovoView.
class KovoView : public VD_View {
public:
	explicit KovoView(KovoDoc* document);
	~KovoView() override;

	KovoDoc* Document() const { return fDocument; }

	// What tracing reads of the view. The image the view last drew (32 bits), null when it has
	// none; this view draws nothing, so it has none.
	virtual VD_PixelBuffer* CurrentImage();
	// The window's pixel scale the view's graphics kept when it last drew.
	virtual int32_t GraphicsPixelScale() const;
	// Whether CurrentImage is kept at the window's pixel scale rather than in layout units.
	virtual bool KeepsHighResolutionImage() const;
	// The view point on the plane z = 0 of a layer, in that layer's coordinates: the layer's
	// transform is the matrix, else the full transform of the document's current layer at the
	// current frame. This view shows the document frame fitted and centred, unpanned.
	virtual VD_Vector2 Point2Vec(VD_Point point, const VD_Matrix* layerTransform);

private:
	KovoDoc* fDocument;
};

// The main layer as the scripting side knows it: only its type, for the callers to come.
class MainLayer;
