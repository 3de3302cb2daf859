#pragma once

#include <cstdint>

// Device pixels per layout unit of the window showing the OpenGL view whose context was last
// created or made current. Written by the views on the interface thread; OpenGL line widths and
// pixel zooms are multiplied by it.
extern int32_t GLPixelScale;

// The OpenGL view's per-frame set-up, run with the view's context current: a viewport of
// (width x GLPixelScale, height x GLPixelScale) device pixels, no stencil test, smooth lines,
// straight-alpha blending, and an orthographic projection in layout units with the origin at the
// top left and y downwards.
void GLSetUpViewFrame(int32_t width, int32_t height);
