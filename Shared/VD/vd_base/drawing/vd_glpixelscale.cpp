#include "vd_base/drawing/vd_glpixelscale.h"

#include <GL/gl.h>

int32_t GLPixelScale = 1;

void GLSetUpViewFrame(int32_t width, int32_t height)
{
	glViewport(0, 0, width * GLPixelScale, height * GLPixelScale);
	glDisable(GL_STENCIL_TEST);
	glEnable(GL_LINE_SMOOTH);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glMatrixMode(GL_PROJECTION);
	glLoadIdentity();
	glOrtho(0, width, height, 0, -1, 1);
	glMatrixMode(GL_MODELVIEW);
	glLoadIdentity();
}
