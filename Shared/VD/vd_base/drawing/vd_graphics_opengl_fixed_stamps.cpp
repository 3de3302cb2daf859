// Textured raster polygons of the OpenGL path: the brush texture bound around a run of stamps.
// The stamps themselves reach OpenGL through DrawRasterPolygon, which sends their texture
// coordinates; what is set up here makes the fixed-function texture stage give the pixels the
// software stamp spans give: a recoloured tip takes the drawing colour outright (the software tint
// at full strength ignores the tip's own colour), and the tip's alpha is scaled by the colour's.

#include "vd_base/drawing/vd_graphics_opengl_fixed.h"

#include <GL/gl.h>

#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/drawing/vd_texturecacheentry.h"

namespace {

// The software mask spans add only texels of at least half alpha.
constexpr GLclampf kMaskAlphaThreshold = 128.0f / 255.0f;

} // namespace

bool VD_Graphics_OpenGL_Fixed::BeginTexturedPolygons(VD_TextureCacheEntry* texture, bool recolour)
{
	if (!useOpenGL || texture == nullptr || texture->textureName == 0)
		return false;
	if (fTexturedPolygons)
		EndTexturedPolygons();
	fTexturedPolygons = true;
	glEnable(GL_TEXTURE_2D);
	GetGLTextureCache()->BindTexture(texture);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	if (recolour) {
		// Colour from the drawing colour alone, alpha from texture times colour.
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
		glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
		glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
		glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
		glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
		glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_ALPHA, GL_TEXTURE);
		glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
		glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_ALPHA, GL_PRIMARY_COLOR);
		glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
		glColor4ub(fColor.r, fColor.g, fColor.b, fColor.a);
	} else {
		glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
		glColor4ub(255, 255, 255, fColor.a);
	}
	// A stamp that only marks the mask marks it where its tip is solid, not its whole square.
	fStampAlphaTest = fMaskMode == kMaskAdd || fMaskMode == kMaskRemove;
	if (fStampAlphaTest) {
		glColor4ub(255, 255, 255, 255);
		glEnable(GL_ALPHA_TEST);
		glAlphaFunc(GL_GEQUAL, kMaskAlphaThreshold);
	}
	return true;
}

void VD_Graphics_OpenGL_Fixed::EndTexturedPolygons()
{
	if (!fTexturedPolygons)
		return;
	fTexturedPolygons = false;
	if (!useOpenGL)
		return;
	if (fStampAlphaTest) {
		glDisable(GL_ALPHA_TEST);
		fStampAlphaTest = false;
	}
	glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
	glDisable(GL_TEXTURE_2D);
	glColor4ub(fColor.r, fColor.g, fColor.b, fColor.a);
}
