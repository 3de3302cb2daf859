#include "vd_base/drawing/vd_texturecache.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_texturecacheentry.h"

namespace {

VD_TextureCache* sCache = nullptr;

VD_TextureCacheEntry* EntryAt(const VD_ArrayList& entries, int32_t index)
{
	return static_cast<VD_TextureCacheEntry*>(entries.ItemAt(index));
}

uint64_t TextureBytes(uint64_t width, uint64_t height)
{
	return width * height * 4;
}

// The largest side a new texture may have under the per-texture limit.
uint32_t LargestSide(uint32_t maxTextureBytes)
{
	if (maxTextureBytes >= VD_TextureCache::kDefaultMaxTextureBytes)
		return 2048;
	for (uint32_t side = 1024; side >= 16; side /= 2) {
		if (TextureBytes(side, side) <= maxTextureBytes)
			return side;
	}
	return 8;
}

// The pixels that go to OpenGL: the copy's when it has any, else the source's.
const VD_PixelBuffer* UploadPixels(const VD_TextureCacheEntry* entry)
{
	if (entry->copy != nullptr && entry->copy->HasPixels())
		return entry->copy->Buffer();
	return entry->source;
}

// Rows of a source may be padded; OpenGL is told the padded row length.
struct RowLengthScope {
	explicit RowLengthScope(const VD_PixelBuffer* pixels)
	{
		const int32_t rowPixels = pixels->rowBytes > 0 ? pixels->rowBytes / 4 : 0;
		fSet = rowPixels != 0 && rowPixels != pixels->width;
		if (fSet)
			glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
		glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	}
	~RowLengthScope()
	{
		if (fSet)
			glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
	}
	bool fSet;
};

bool SameSize(const VD_TextureCacheEntry* entry)
{
	return entry->source != nullptr && uint32_t(entry->source->width) == entry->width
	    && uint32_t(entry->source->height) == entry->height;
}

// Allocates the copy at the texture's size and fills it from the source.
bool MakeCopy(VD_TextureCacheEntry* entry)
{
	if (entry->copy == nullptr)
		entry->copy = std::make_unique<VD_BaseImage>();
	if (entry->copy->Allocate(int32_t(entry->width), int32_t(entry->height), 32) != 0)
		return false;
	entry->UpdateCopy();
	return true;
}

} // namespace

VD_TextureCache::VD_TextureCache()
{
	const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
	if (HasExtension(extensions, "GL_ARB_texture_non_power_of_two"))
		powerOfTwoOnly = false;
}

VD_TextureCache::~VD_TextureCache()
{
	for (int32_t i = 0; i < entries.Count(); i++)
		_Destroy(EntryAt(entries, i));
	entries.RemoveAll();
}

bool VD_TextureCache::HasExtension(const char* extensions, const char* name)
{
	if (extensions == nullptr || name == nullptr)
		return false;
	const size_t nameLength = std::strlen(name);
	const char* word = extensions;
	while (*word != '\0' && *word != ' ') {
		const char* end = std::strchr(word, ' ');
		const size_t length = end != nullptr ? size_t(end - word) : std::strlen(word);
		if (length == nameLength && std::memcmp(word, name, length) == 0)
			return true;
		if (end == nullptr)
			break;
		word = end + 1;
	}
	return false;
}

VD_TextureCacheEntry* VD_TextureCache::Acquire(
    VD_PixelBuffer* source, bool smooth, bool keepCopy, bool grey)
{
	if (source == nullptr)
		return nullptr;
	for (int32_t i = 0; i < entries.Count(); i++) {
		VD_TextureCacheEntry* entry = EntryAt(entries, i);
		if (entry->source == source) {
			entry->useCount++;
			return entry;
		}
	}
	// Only 32-bit pixels with data can become a texture.
	if (source->data == nullptr || source->width < 1 || source->height < 1 || source->depth != 32)
		return nullptr;

	uint64_t total = 0;
	for (int32_t i = 0; i < entries.Count(); i++) {
		const VD_TextureCacheEntry* entry = EntryAt(entries, i);
		total += TextureBytes(entry->width, entry->height);
	}
	// With nothing cached, the per-texture limit alone bounds the new texture.
	if (entries.Count() > 0
	    && total + TextureBytes(uint32_t(source->width), uint32_t(source->height)) > budgetBytes) {
		const uint32_t share = (budgetBytes * 3 / 4) / uint32_t(entries.Count());
		if (share < maxTextureBytes) {
			maxTextureBytes = share;
			for (int32_t i = 0; i < entries.Count(); i++)
				EntryAt(entries, i)->stale = true;
		}
	}

	auto entry = std::make_unique<VD_TextureCacheEntry>();
	const uint32_t side = LargestSide(maxTextureBytes);
	const uint32_t largest = uint32_t(std::max(source->width, source->height));
	if (powerOfTwoOnly) {
		const uint32_t limit = std::min(side, largest);
		uint32_t p = 8;
		while (p * 2 <= limit)
			p *= 2;
		entry->width = p;
		entry->height = p;
	} else {
		const double scale = largest > side ? double(side) / double(largest) : 1.0;
		entry->width = std::max<uint32_t>(1, uint32_t(std::lround(source->width * scale)));
		entry->height = std::max<uint32_t>(1, uint32_t(std::lround(source->height * scale)));
	}
	entry->valid = true;
	entry->useCount = 1;
	entry->stale = false;
	entry->smooth = true;
	entry->mipmapped = false;
	entry->grey = grey;
	entry->source = source;
	if (!SameSize(entry.get()) || grey)
		entry->valid = MakeCopy(entry.get());
	if (!entry->valid)
		return nullptr;

	entry->smooth = smooth;
	Upload(entry.get());
	if (!keepCopy)
		entry->copy.reset();
	VD_TextureCacheEntry* result = entry.release();
	entries.Append(result);
	return result;
}

void VD_TextureCache::_SetFilters(const VD_TextureCacheEntry* entry)
{
	if (entry->smooth) {
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
		    mipmaps && entry->mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
	} else {
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	}
}

void VD_TextureCache::BindTexture(VD_TextureCacheEntry* entry)
{
	if (entry == nullptr)
		return;
	glBindTexture(GL_TEXTURE_2D, entry->textureName);
	_SetFilters(entry);
}

void VD_TextureCache::Upload(VD_TextureCacheEntry* entry)
{
	GLuint name = entry->textureName;
	// Uploading again replaces the entry's texture rather than leaking it.
	if (name != 0)
		glDeleteTextures(1, &name);
	glGenTextures(1, &name);
	entry->textureName = name;
	glBindTexture(GL_TEXTURE_2D, name);
	entry->mipmapped = mipmaps && entry->smooth;
	_SetFilters(entry);
	glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, entry->mipmapped ? GL_TRUE : GL_FALSE);
	const VD_PixelBuffer* pixels = UploadPixels(entry);
	RowLengthScope rows(pixels);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(entry->width), GLsizei(entry->height), 0,
	    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data);
}

void VD_TextureCache::Refresh(VD_TextureCacheEntry* entry)
{
	if (entry == nullptr || !entry->valid || entry->source == nullptr
	    || entry->source->data == nullptr || entry->source->depth != 32)
		return;
	// An entry without a copy uploads straight from its source, which is only sound while the
	// two sizes agree; otherwise the pixels go through a copy made for this refresh.
	const bool needsCopy = !SameSize(entry) || entry->grey;
	const bool hadCopy = entry->copy != nullptr && entry->copy->HasPixels();
	if (hadCopy)
		entry->UpdateCopy();
	else if (needsCopy && !MakeCopy(entry))
		return;
	glBindTexture(GL_TEXTURE_2D, entry->textureName);
	const VD_PixelBuffer* pixels = UploadPixels(entry);
	{
		RowLengthScope rows(pixels);
		glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(entry->width), GLsizei(entry->height),
		    GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels->data);
	}
	_SetFilters(entry);
	if (!hadCopy)
		entry->copy.reset();
}

void VD_TextureCache::Release(VD_TextureCacheEntry* entry)
{
	if (entry == nullptr)
		return;
	entry->useCount--;
	const int32_t index = entries.IndexOf(entry);
	if (index >= 0 && entry->useCount > 0)
		return;
	if (index >= 0) {
		entries.RemoveAt(index);
		if (entries.Count() == 0)
			maxTextureBytes = kDefaultMaxTextureBytes;
	}
	_Destroy(entry);
}

void VD_TextureCache::_Destroy(VD_TextureCacheEntry* entry)
{
	if (entry->textureName != 0) {
		const GLuint name = entry->textureName;
		glDeleteTextures(1, &name);
	}
	delete entry;
}

VD_TextureCache* GetGLTextureCache()
{
	if (sCache == nullptr)
		sCache = new VD_TextureCache();
	return sCache;
}

void FreeGLTextureCache()
{
	delete sCache;
	sCache = nullptr;
}
