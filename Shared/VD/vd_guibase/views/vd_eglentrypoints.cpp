// The EGL entry points of the OpenGL view, each a small function that loads the libraries on its
// first call and goes on to the real one, so that programs which never show an OpenGL view do not
// load Mesa at start. OSMesa is loaded first, as it was linked first: its GL entry points are the
// ones the view's context is drawn through.

#include "vd_platform/process/vdp_lazylibrary.h"

#include <EGL/egl.h>

namespace {

vdp::LazyLibraries& EglEntryLibraries()
{
	static vdp::LazyLibraries libraries({KOVO_OSMESA_SONAME, "libEGL.so.1"});
	return libraries;
}

template <typename Function> Function EglEntryLookup(const char* name)
{
	return reinterpret_cast<Function>(EglEntryLibraries().Symbol(name));
}

} // namespace

// One lookup per entry point, on its first call.
#define KOVO_EGL_ENTRY(name)                                                                       \
	([] {                                                                                          \
		static const auto entry = EglEntryLookup<decltype(&name)>(#name);                          \
		return entry;                                                                              \
	}())

extern "C" {

EGLBoolean eglBindAPI(EGLenum api)
{
	return KOVO_EGL_ENTRY(eglBindAPI)(api);
}

EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint* attrib_list, EGLConfig* configs,
    EGLint config_size, EGLint* num_config)
{
	return KOVO_EGL_ENTRY(eglChooseConfig)(dpy, attrib_list, configs, config_size, num_config);
}

EGLContext eglCreateContext(
    EGLDisplay dpy, EGLConfig config, EGLContext share_context, const EGLint* attrib_list)
{
	return KOVO_EGL_ENTRY(eglCreateContext)(dpy, config, share_context, attrib_list);
}

EGLSurface eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config, const EGLint* attrib_list)
{
	return KOVO_EGL_ENTRY(eglCreatePbufferSurface)(dpy, config, attrib_list);
}

EGLBoolean eglDestroyContext(EGLDisplay dpy, EGLContext ctx)
{
	return KOVO_EGL_ENTRY(eglDestroyContext)(dpy, ctx);
}

EGLBoolean eglDestroySurface(EGLDisplay dpy, EGLSurface surface)
{
	return KOVO_EGL_ENTRY(eglDestroySurface)(dpy, surface);
}

EGLContext eglGetCurrentContext(void)
{
	return KOVO_EGL_ENTRY(eglGetCurrentContext)();
}

EGLDisplay eglGetDisplay(EGLNativeDisplayType display_id)
{
	return KOVO_EGL_ENTRY(eglGetDisplay)(display_id);
}

EGLint eglGetError(void)
{
	return KOVO_EGL_ENTRY(eglGetError)();
}

__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char* procname)
{
	return KOVO_EGL_ENTRY(eglGetProcAddress)(procname);
}

EGLBoolean eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor)
{
	return KOVO_EGL_ENTRY(eglInitialize)(dpy, major, minor);
}

EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx)
{
	return KOVO_EGL_ENTRY(eglMakeCurrent)(dpy, draw, read, ctx);
}

const char* eglQueryString(EGLDisplay dpy, EGLint name)
{
	return KOVO_EGL_ENTRY(eglQueryString)(dpy, name);
}

} // extern "C"
