// The 3D layer in the editing views: the render's pipeline drawn through OpenGL or through the
// software renderer's depth rasteriser, thinned out while the view moves, with picking and the
// editing overlay.

#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer_draw_p.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_graphics_opengl_fixed.h"
#include "vd_base/drawing/vd_raster3d.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_media/pictures/vd_cachedimage.h"

namespace {

constexpr int32_t kOverlayMode = 2;
constexpr int32_t kNothingMode = 5;
constexpr int32_t kOnionMode = 8;
constexpr int32_t kOnionCurrentMode = 9;
constexpr int32_t kPickMode = 10;

bool ViewHasPixels(VD_CachedImage* image)
{
	return image != nullptr && image->HasPixels();
}

// The view's mask mode for the layer's masking (codes of VD_Graphics::SetMaskMode).
uint32_t ViewMaskMode(KovoLayer& layer, VD_Graphics& graphics, uint32_t flags)
{
	if ((flags & LDQ_MASKING) == 0)
		return VD_Graphics::kMaskColorFill;
	const auto* group = dynamic_cast<const GroupLayer*>(layer.Parent());
	if (group != nullptr && group->GetGroupMask() == GROUP_MASK_NONE)
		return VD_Graphics::kMaskInsideFill;
	switch (layer.MaskingMode()) {
	case 1:
		return 1;
	case 2:
		return 12;
	case 3:
		return 20;
	case 4:
		return 8;
	case 5:
		return 16;
	case 6:
		graphics.ClearMask();
		return 12;
	case 7:
		graphics.ClearMask();
		return 8;
	default:
		return 4;
	}
}

// OpenGL 1.x: each polygon divided by w, culled by its winding, mapped to the view's pixels and
// drawn with its kind's colours.
class GLSink : public Mesh3DPolygonSink {
public:
	GLSink(int32_t width, int32_t height, bool backfaceRemoval, bool winding)
	    : fWidth(float(width))
	    , fHeight(float(height))
	    , fBackfaceRemoval(backfaceRemoval)
	    , fWinding(winding)
	{
	}
	void SetColor(uint8_t red, uint8_t green, uint8_t blue) override
	{
		fColor[0] = float(red) / 255.0f;
		fColor[1] = float(green) / 255.0f;
		fColor[2] = float(blue) / 255.0f;
	}
	void SetLineWidth(int32_t width) override { fLineWidth = width; }
	void SetMaterial(K_Material3D* material) override
	{
		fTextured = false;
		VD_CachedImage* image = material != nullptr ? material->TextureImage() : nullptr;
		if (ViewHasPixels(image)) {
			VD_TextureCache* cache = GetGLTextureCache();
			if (material->Texture() == nullptr && cache != nullptr)
				material->SetTexture(cache->Acquire(image->Buffer(), true, false, false));
			if (material->Texture() != nullptr && cache != nullptr) {
				glEnable(GL_TEXTURE_2D);
				glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
				glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
				cache->BindTexture(material->Texture());
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
				glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
				fTextured = true;
				return;
			}
		}
		glDisable(GL_TEXTURE_2D);
	}
	void SetTexturing(bool on) override
	{
		if (on && fTextured)
			glEnable(GL_TEXTURE_2D);
		else
			glDisable(GL_TEXTURE_2D);
	}
	void Fill(VD_RasterPolygon& polygon) override
	{
		const int32_t count = std::clamp(polygon.count, 0, VD_RasterPolygon::kMaxVertices);
		if (count < 2)
			return;
		VD_RasterVertex* v = polygon.vertices;
		for (int32_t k = 0; k < count; k++) {
			// A corner behind the eye drops the polygon rather than clipping it.
			if (v[k].w < 0.0f)
				return;
			const float r = 1.0f / v[k].w;
			v[k].x *= r;
			v[k].y *= r;
			v[k].z *= r;
			v[k].w = r;
		}
		if (fBackfaceRemoval && count >= 3) {
			const float a = (v[2].y - v[1].y) * (v[0].x - v[1].x)
			    - (v[0].y - v[1].y) * (v[2].x - v[1].x);
			if (fWinding ? a <= 0.0f : a >= 0.0f)
				return;
		}
		float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
		for (int32_t k = 0; k < count; k++) {
			v[k].x = fWidth / 2.0f + v[k].x * fHeight / 2.0f;
			v[k].y = fHeight / 2.0f - v[k].y * fHeight / 2.0f;
			left = std::min(left, v[k].x);
			right = std::max(right, v[k].x);
			top = std::min(top, v[k].y);
			bottom = std::max(bottom, v[k].y);
		}
		if (!(right >= 0.0f) || !(bottom >= 0.0f) || !(left < fWidth) || !(top < fHeight))
			return;

		const float* c = fColor;
		if (count == 2) {
			glDisable(GL_TEXTURE_2D);
			glLineWidth(float(std::max(fLineWidth, 1) * GLPixelScale));
			glBegin(GL_LINES);
			glColor3f(c[0], c[1], c[2]);
			glVertex3f(v[0].x, v[0].y, v[0].z);
			glVertex3f(v[1].x, v[1].y, v[1].z);
			glEnd();
			glLineWidth(float(GLPixelScale));
			return;
		}
		const int32_t kind = polygon.kind;
		const bool textured = kind == kRasterShadedTexture || kind == kRasterToonTexture
		    || kind == kRasterTexture;
		if (textured && fTextured)
			glEnable(GL_TEXTURE_2D);
		else
			glDisable(GL_TEXTURE_2D);
		const auto step = [](float light) {
			return light < 0.5f ? 0.5f : light < 0.75f ? 0.75f : 1.0f;
		};
		glBegin(GL_POLYGON);
		for (int32_t k = 0; k < count; k++) {
			const float light = v[k].intensity;
			switch (kind) {
			case kRasterFlat:
				glColor3f(c[0], c[1], c[2]);
				break;
			case kRasterToonFlat:
				glColor3f(c[0] * step(light), c[1] * step(light), c[2] * step(light));
				break;
			case kRasterShadedTexture:
				glColor3f(light, light, light);
				glTexCoord2f(v[k].u, v[k].v);
				break;
			case kRasterToonTexture:
				glColor3f(step(light), step(light), step(light));
				glTexCoord2f(v[k].u, v[k].v);
				break;
			case kRasterTexture:
				glColor3f(1.0f, 1.0f, 1.0f);
				glTexCoord2f(v[k].u, v[k].v);
				break;
			default:
				glColor3f(c[0] * light, c[1] * light, c[2] * light);
				break;
			}
			glVertex3f(v[k].x, v[k].y, v[k].z);
		}
		glEnd();
	}

private:
	float fWidth;
	float fHeight;
	bool fBackfaceRemoval;
	bool fWinding;
	float fColor[3] = {1.0f, 1.0f, 1.0f};
	int32_t fLineWidth = 1;
	bool fTextured = false;
};

struct PickState {
	XGraphics* renderer;
	int32_t* picked;
};

void RecordPick(int32_t face, void* data)
{
	auto* state = static_cast<PickState*>(data);
	if (state->renderer->Pick())
		*state->picked = face;
}

} // namespace

void Mesh3DLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& /*buffer*/,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* /*settings*/)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr)
		UpdateToDocFrame(*document);
	fPickedFace = -1;
	if (mode == kOnionCurrentMode && currentLayer != this)
		return;
	if (graphics.MatrixTop() >= VD_Graphics::kMatrixDepth - 1)
		return;
	auto* openGLCapable = dynamic_cast<VD_Graphics_OpenGL_Fixed*>(&graphics);
	const bool openGL = openGLCapable != nullptr && openGLCapable->IsOpenGL();
	auto* software = openGL ? nullptr : dynamic_cast<XGraphics*>(&graphics);
	if (openGL)
		glEnable(GL_DEPTH_TEST);

	const int32_t faceCount = fMesh->CountFaces();
	const int32_t step = viewState != 0 && faceCount > fFaceLimit
	    ? mesh3d_draw::ThinningStep(fFaceLimit, faceCount)
	    : 10;

	Mesh3DDrawing drawing(*this, document);
	const auto targetDepth = static_cast<int32_t>(graphics.TargetBuffer()->depth);
	const int32_t depth = !openGL && (targetDepth == 8 || targetDepth == 15 || targetDepth == 16)
	    ? targetDepth
	    : 32;
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++)
		fMesh->MaterialAt(i)->UpdateImages(drawing.LayerFrame(), depth);
	RunLayerScript(document);

	graphics.Push();
	if (fOwnerLayer == nullptr) {
		if (IsImmuneToCamera())
			ApplyParentTransforms(drawing.LayerFrame(), graphics);
		VD_Matrix own;
		drawing.LayerTransform(own);
		graphics.ApplyMatrix(own);
	}
	const float zoom = HasScaleCompensation()
	    ? graphics.CurrentScale(false, VD_Vector2(0.0f, 0.0f)) * ScaleNormalization()
	    : graphics.ViewZoom();
	drawing.SetLineScale(float(graphics.Height()) / drawing.DocumentHeight() * zoom);

	const KovoModelState& state = KovoModelState::Instance();
	const uint32_t flags = state.DrawQualityFlags() & QualityFlags();
	if (mode == kOverlayMode || mode == kOnionMode || mode == kOnionCurrentMode) {
		const bool smoothing = graphics.Smoothing();
		if (mode == kOverlayMode) {
			ApplyFlexiBoneSubset();
			if ((flags & LDQ_WIREFRAME) != 0) {
				const uint8_t* c = state.elementColor;
				graphics.SetColor(c[0], c[1], c[2], c[3]);
				for (int32_t i = 0; i < fMesh->CountPoints(); i++) {
					const VD_Vector3 p = drawing.Deform(fMesh->Point(i));
					graphics.DrawMarker3D(p.x, p.y, p.z);
				}
			}
			if (ConstructionCurvesOn(currentLayer)) {
				graphics.SetSmoothing(true);
				const uint8_t* c = state.inactiveColor;
				graphics.SetColor(c[0], c[1], c[2], c[3]);
				graphics.DrawAxisArrows(0.0f, 0.0f);
			}
			ReleaseFlexiBoneSubset();
		}
		graphics.SetSmoothing(smoothing);
	} else if (mode != kNothingMode && (openGL || software != nullptr)) {
		VD_Raster3D* raster = software != nullptr ? software->Raster3D() : nullptr;
		if (fOptions.fResetZ) {
			if (openGL)
				glClear(GL_DEPTH_BUFFER_BIT);
			else
				raster->ClearDepth();
		}
		(void)graphics.SetMaskMode(ViewMaskMode(*this, graphics, flags));
		if ((flags & (LDQ_FILLS | LDQ_OUTLINES)) != 0) {
			if (raster != nullptr) {
				raster->SetWrapMode(kRasterWrapRepeat);
				if (fOptions.fBackfaceRemoval)
					raster->SetCulling(drawing.Winding() ? 1 : 0);
				else
					raster->DisableCulling();
			}
			VD_Matrix projection;
			graphics.ViewMatrix(projection, false);
			drawing.SqueezeDepth(projection);
			ApplyFlexiBoneSubset();
			drawing.PlacePoints(projection);

			std::unique_ptr<Mesh3DPolygonSink> sink;
			if (raster != nullptr)
				sink = std::make_unique<Mesh3DRasterSink>(*raster);
			else
				sink = std::make_unique<GLSink>(graphics.Width(), graphics.Height(),
				    fOptions.fBackfaceRemoval, drawing.Winding());

			if ((flags & LDQ_FILLS) != 0) {
				Mesh3DDrawing::FaceOptions faces;
				faces.depthThreshold = mesh3d_draw::kViewDepthThreshold;
				faces.hatch = mode != kPickMode && viewState == 0;
				faces.textures = (flags & (LDQ_IMAGES | LDQ_IMAGES_HQ)) != 0;
				faces.viewKinds = true;
				faces.thinningStep = step;
				PickState pick {software, &fPickedFace};
				if (mode == kPickMode && software != nullptr) {
					// Only what this layer draws from here on counts.
					(void)software->Pick();
					faces.filled = RecordPick;
					faces.filledData = &pick;
				}
				drawing.DrawFaces(*sink, faces);
			}
			sink->SetTexturing(false);
			sink->SetMaterial(nullptr);
			if ((flags & LDQ_OUTLINES) != 0)
				drawing.DrawEdges(*sink, 1.0f, step);
			ReleaseFlexiBoneSubset();
			if (raster != nullptr) {
				raster->SetTexture(nullptr);
				raster->SetSecondSource(nullptr);
			}
		}
		(void)graphics.SetMaskMode(VD_Graphics::kMaskColorFill);
	}
	graphics.Pop();
	if (openGL) {
		glDisable(GL_TEXTURE_2D);
		glDisable(GL_DEPTH_TEST);
	}
}
