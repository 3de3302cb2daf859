#include "vd_base/drawing/gltestcontext.h"

#include <GL/osmesa.h>

#include <cstdlib>

GLTestContext::GLTestContext(int32_t width, int32_t height)
    : fPixels(new uint32_t[size_t(width) * size_t(height)]())
    , fWidth(width)
    , fHeight(height)
{
	// The test images are small: drawing on the calling thread starts faster than a thread pool.
	setenv("LP_NUM_THREADS", "0", 0);
	OSMesaContext context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 8, 0, nullptr);
	fContext = context;
	fValid = context != nullptr && MakeCurrent();
}

GLTestContext::~GLTestContext()
{
	if (fContext == nullptr)
		return;
	// Released first, so that the context's framebuffer goes with it.
	if (OSMesaGetCurrentContext() == fContext)
		OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
	OSMesaDestroyContext(static_cast<OSMesaContext>(fContext));
}

bool GLTestContext::MakeCurrent()
{
	if (fContext == nullptr)
		return false;
	if (!OSMesaMakeCurrent(
	        static_cast<OSMesaContext>(fContext), fPixels.get(), GL_UNSIGNED_BYTE, fWidth, fHeight))
		return false;
	OSMesaPixelStore(OSMESA_Y_UP, 0);
	return glGetString(GL_VERSION) != nullptr;
}

uint32_t GLTestContext::Pixel(int32_t x, int32_t y)
{
	glFinish();
	return fPixels[size_t(y) * size_t(fWidth) + size_t(x)];
}

uint8_t GLTestContext::Stencil(int32_t x, int32_t y)
{
	GLubyte value = 0;
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(x, fHeight - 1 - y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
	return value;
}
