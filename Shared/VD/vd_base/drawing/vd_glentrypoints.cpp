// The OpenGL and GLU entry points Kovo calls, each a small function that loads the libraries
// on its first call and goes on to the real one. Linked directly, Mesa's off-screen library and
// the compiler it brings in cost every start of every program about a third of a second, and most
// runs never draw through OpenGL.
//
// The GL functions are OSMesa's: Mesa's entry points serve every Mesa context in the process, the
// EGL view's included. Every definition carries the declaration of the library's own header, so
// the compiler checks each one against the version we build with.

#include "vd_platform/process/vdp_lazylibrary.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

vdp::LazyLibraries& GlEntryLibraries()
{
	static vdp::LazyLibraries libraries({KOVO_OSMESA_SONAME, "libGLU.so.1"});
	return libraries;
}

template <typename Function> Function GlEntryLookup(const char* name)
{
	return reinterpret_cast<Function>(GlEntryLibraries().Symbol(name));
}

} // namespace

// One lookup per entry point, on its first call.
#define KOVO_GL_ENTRY(name)                                                                        \
	([] {                                                                                          \
		static const auto entry = GlEntryLookup<decltype(&name)>(#name);                           \
		return entry;                                                                              \
	}())

extern "C" {

void glAlphaFunc(GLenum func, GLclampf ref)
{
	KOVO_GL_ENTRY(glAlphaFunc)(func, ref);
}

void glBegin(GLenum mode)
{
	KOVO_GL_ENTRY(glBegin)(mode);
}

void glBindTexture(GLenum target, GLuint texture)
{
	KOVO_GL_ENTRY(glBindTexture)(target, texture);
}

void glBlendFunc(GLenum sfactor, GLenum dfactor)
{
	KOVO_GL_ENTRY(glBlendFunc)(sfactor, dfactor);
}

void glClear(GLbitfield mask)
{
	KOVO_GL_ENTRY(glClear)(mask);
}

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
	KOVO_GL_ENTRY(glClearColor)(red, green, blue, alpha);
}

void glClearStencil(GLint s)
{
	KOVO_GL_ENTRY(glClearStencil)(s);
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue)
{
	KOVO_GL_ENTRY(glColor3f)(red, green, blue);
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
	KOVO_GL_ENTRY(glColor4f)(red, green, blue, alpha);
}

void glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
{
	KOVO_GL_ENTRY(glColor4ub)(red, green, blue, alpha);
}

void glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
	KOVO_GL_ENTRY(glColorMask)(red, green, blue, alpha);
}

void glDeleteTextures(GLsizei n, const GLuint* textures)
{
	KOVO_GL_ENTRY(glDeleteTextures)(n, textures);
}

void glDisable(GLenum cap)
{
	KOVO_GL_ENTRY(glDisable)(cap);
}

void glDrawPixels(GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels)
{
	KOVO_GL_ENTRY(glDrawPixels)(width, height, format, type, pixels);
}

void glEnable(GLenum cap)
{
	KOVO_GL_ENTRY(glEnable)(cap);
}

void glEnd(void)
{
	KOVO_GL_ENTRY(glEnd)();
}

void glGenTextures(GLsizei n, GLuint* textures)
{
	KOVO_GL_ENTRY(glGenTextures)(n, textures);
}

const GLubyte* glGetString(GLenum name)
{
	return KOVO_GL_ENTRY(glGetString)(name);
}

GLboolean glIsEnabled(GLenum cap)
{
	return KOVO_GL_ENTRY(glIsEnabled)(cap);
}

void glLineWidth(GLfloat width)
{
	KOVO_GL_ENTRY(glLineWidth)(width);
}

void glLoadIdentity(void)
{
	KOVO_GL_ENTRY(glLoadIdentity)();
}

void glMatrixMode(GLenum mode)
{
	KOVO_GL_ENTRY(glMatrixMode)(mode);
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_val,
    GLdouble far_val)
{
	KOVO_GL_ENTRY(glOrtho)(left, right, bottom, top, near_val, far_val);
}

void glPixelStorei(GLenum pname, GLint param)
{
	KOVO_GL_ENTRY(glPixelStorei)(pname, param);
}

void glPixelZoom(GLfloat xfactor, GLfloat yfactor)
{
	KOVO_GL_ENTRY(glPixelZoom)(xfactor, yfactor);
}

void glPolygonStipple(const GLubyte* mask)
{
	KOVO_GL_ENTRY(glPolygonStipple)(mask);
}

void glRasterPos2i(GLint x, GLint y)
{
	KOVO_GL_ENTRY(glRasterPos2i)(x, y);
}

void glReadPixels(
    GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels)
{
	KOVO_GL_ENTRY(glReadPixels)(x, y, width, height, format, type, pixels);
}

void glStencilFunc(GLenum func, GLint ref, GLuint mask)
{
	KOVO_GL_ENTRY(glStencilFunc)(func, ref, mask);
}

void glStencilOp(GLenum fail, GLenum zfail, GLenum zpass)
{
	KOVO_GL_ENTRY(glStencilOp)(fail, zfail, zpass);
}

void glTexCoord2f(GLfloat s, GLfloat t)
{
	KOVO_GL_ENTRY(glTexCoord2f)(s, t);
}

void glTexEnvi(GLenum target, GLenum pname, GLint param)
{
	KOVO_GL_ENTRY(glTexEnvi)(target, pname, param);
}

void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
    GLint border, GLenum format, GLenum type, const GLvoid* pixels)
{
	KOVO_GL_ENTRY(glTexImage2D)
	(target, level, internalFormat, width, height, border, format, type, pixels);
}

void glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params)
{
	KOVO_GL_ENTRY(glTexParameterfv)(target, pname, params);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param)
{
	KOVO_GL_ENTRY(glTexParameteri)(target, pname, param);
}

void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
    GLsizei height, GLenum format, GLenum type, const GLvoid* pixels)
{
	KOVO_GL_ENTRY(glTexSubImage2D)
	(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void glVertex2f(GLfloat x, GLfloat y)
{
	KOVO_GL_ENTRY(glVertex2f)(x, y);
}

void glVertex2i(GLint x, GLint y)
{
	KOVO_GL_ENTRY(glVertex2i)(x, y);
}

void glVertex3dv(const GLdouble* v)
{
	KOVO_GL_ENTRY(glVertex3dv)(v);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
	KOVO_GL_ENTRY(glVertex3f)(x, y, z);
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
	KOVO_GL_ENTRY(glViewport)(x, y, width, height);
}

void gluDeleteTess(GLUtesselator* tess)
{
	KOVO_GL_ENTRY(gluDeleteTess)(tess);
}

const GLubyte* gluErrorString(GLenum error)
{
	return KOVO_GL_ENTRY(gluErrorString)(error);
}

GLUtesselator* gluNewTess(void)
{
	return KOVO_GL_ENTRY(gluNewTess)();
}

void gluTessBeginContour(GLUtesselator* tess)
{
	KOVO_GL_ENTRY(gluTessBeginContour)(tess);
}

void gluTessBeginPolygon(GLUtesselator* tess, GLvoid* data)
{
	KOVO_GL_ENTRY(gluTessBeginPolygon)(tess, data);
}

void gluTessCallback(GLUtesselator* tess, GLenum which, _GLUfuncptr CallBackFunc)
{
	KOVO_GL_ENTRY(gluTessCallback)(tess, which, CallBackFunc);
}

void gluTessEndContour(GLUtesselator* tess)
{
	KOVO_GL_ENTRY(gluTessEndContour)(tess);
}

void gluTessEndPolygon(GLUtesselator* tess)
{
	KOVO_GL_ENTRY(gluTessEndPolygon)(tess);
}

void gluTessProperty(GLUtesselator* tess, GLenum which, GLdouble data)
{
	KOVO_GL_ENTRY(gluTessProperty)(tess, which, data);
}

void gluTessVertex(GLUtesselator* tess, GLdouble* location, GLvoid* data)
{
	KOVO_GL_ENTRY(gluTessVertex)(tess, location, data);
}

} // extern "C"
