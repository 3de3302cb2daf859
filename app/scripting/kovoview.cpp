#include "scripting/kovoview.h"

#include <algorithm>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_base/foundation/vd_vector2.h"

KovoView::KovoView(KovoDoc* document)
    : VD_View(0)
    , fDocument(document)
{
}

KovoView::~KovoView()
{
	NotifyObjectGone(this, sizeof(*this));
}

VD_PixelBuffer* KovoView::CurrentImage()
{
	return nullptr;
}

int32_t KovoView::GraphicsPixelScale() const
{
	return std::max(GetPixelScale(), 1);
}

bool KovoView::KeepsHighResolutionImage() const
{
	return false;
}

VD_Vector2 KovoView::Point2Vec(VD_Point point, const VD_Matrix* layerTransform)
{
	// The frame is 2 units high and width / height * 2 wide, y up.
	const VD_Rect frame = Frame();
	const float width = static_cast<float>(frame.Width());
	const float height = static_cast<float>(frame.Height());
	float aspect = 1.0f;
	if (fDocument != nullptr && fDocument->Height() > 0)
		aspect = static_cast<float>(fDocument->Width()) / static_cast<float>(fDocument->Height());
	const float scale = std::max(std::min(width / (2.0f * aspect), height / 2.0f), 1e-6f);
	VD_Vector2 world((static_cast<float>(point.x) - width / 2.0f) / scale,
	    (height / 2.0f - static_cast<float>(point.y)) / scale);

	VD_Matrix toLayer;
	if (layerTransform != nullptr) {
		toLayer = *layerTransform;
	} else if (KovoLayer* layer = fDocument != nullptr ? fDocument->CurrentLayer() : nullptr;
	           layer != nullptr) {
		layer->GetFullTransform(fDocument->CurFrame(), toLayer, fDocument);
	}
	toLayer.Invert();
	toLayer.Transform(world);
	return world;
}
