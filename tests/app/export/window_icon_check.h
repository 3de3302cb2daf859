#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_fakenativewindow.h"

// Whether the window's native window on the fake back end shows the named picture of the
// current resource images as its icon.
inline testing::AssertionResult WindowShowsIcon(VD_Wnd* window, const char* name)
{
	auto* native = window != nullptr
	    ? dynamic_cast<vdp::FakeNativeWindow*>(window->GetHWND())
	    : nullptr;
	if (native == nullptr)
		return testing::AssertionFailure() << "no fake native window";
	VD_BaseImage picture;
	if (!FindResourceImage(name, picture) || picture.Depth() != 32)
		return testing::AssertionFailure() << "no picture " << name;
	VD_PixelBuffer* pixels = picture.Buffer();
	pixels->EnsureRowBytes();
	std::vector<uint32_t> words(size_t(pixels->width) * size_t(pixels->height));
	for (int32_t y = 0; y < pixels->height; y++)
		std::memcpy(words.data() + size_t(y) * size_t(pixels->width),
		    pixels->data + int64_t(y) * pixels->rowBytes, size_t(pixels->width) * 4);
	if (native->IconSets() == 0)
		return testing::AssertionFailure() << "no icon set";
	if (native->IconWidth() != pixels->width || native->IconHeight() != pixels->height
	    || native->IconPixels() != words)
		return testing::AssertionFailure() << "the icon is not " << name;
	return testing::AssertionSuccess();
}

// The number of times an icon was set on the window's native window.
inline int32_t WindowIconSets(VD_Wnd* window)
{
	auto* native = window != nullptr
	    ? dynamic_cast<vdp::FakeNativeWindow*>(window->GetHWND())
	    : nullptr;
	return native != nullptr ? native->IconSets() : -1;
}

// A copy of the images folder without the program's icons, in the folder given.
inline bool CopyImagesWithoutIcons(const std::string& images, const std::string& to)
{
	std::error_code error;
	std::filesystem::copy(images, to, std::filesystem::copy_options::recursive, error);
	if (error)
		return false;
	std::filesystem::remove_all(std::filesystem::path(to) / "AppIcons", error);
	return !error;
}
