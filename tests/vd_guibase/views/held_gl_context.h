#pragma once

#include <future>
#include <thread>

#include <EGL/egl.h>

// The calling thread's current EGL context, taken by a thread of the test's that holds it until
// this goes: no view can make it current meanwhile.
class HeldGLContext {
public:
	HeldGLContext()
	{
		using CurrentDisplay = EGLDisplay (*)();
		using CurrentSurface = EGLSurface (*)(EGLint);
		const auto currentDisplay
		    = reinterpret_cast<CurrentDisplay>(eglGetProcAddress("eglGetCurrentDisplay"));
		const auto currentSurface
		    = reinterpret_cast<CurrentSurface>(eglGetProcAddress("eglGetCurrentSurface"));
		if (currentDisplay == nullptr || currentSurface == nullptr)
			return;
		fNamed = true;
		const EGLDisplay display = currentDisplay();
		const EGLSurface surface = currentSurface(EGL_DRAW);
		const EGLContext context = eglGetCurrentContext();
		if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT) != EGL_TRUE)
			return;
		std::promise<bool> taken;
		std::future<bool> answer = taken.get_future();
		fHolder = std::thread([this, display, surface, context, taken = std::move(taken)]() mutable {
			taken.set_value(eglMakeCurrent(display, surface, surface, context) == EGL_TRUE);
			fRelease.get_future().wait();
			(void)eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
		});
		fHeld = answer.get();
	}
	~HeldGLContext()
	{
		if (!fHolder.joinable())
			return;
		fRelease.set_value();
		fHolder.join();
	}
	HeldGLContext(const HeldGLContext&) = delete;
	HeldGLContext& operator=(const HeldGLContext&) = delete;

	// Whether EGL names the current display and surface at all (some builds do not).
	bool Named() const { return fNamed; }
	// Whether the other thread holds the context.
	bool Held() const { return fHeld; }

private:
	std::promise<void> fRelease;
	std::thread fHolder;
	bool fNamed = false;
	bool fHeld = false;
};
