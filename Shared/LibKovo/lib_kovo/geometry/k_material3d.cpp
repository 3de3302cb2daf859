#include "lib_kovo/geometry/k_material3d.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/document/missingfilesearch.h"
#include "lib_kovo/geometry/k_mesh3d_p.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/geometry/k_shape.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_texturecache.h"
#include "vd_base/foundation/vd_fileref.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_objectgone.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/movies/vd_moviereader.h"

namespace {

// Textures and opacity images are loaded at most this many pixels wide or high.
constexpr int32_t kMaxMaterialImageSize = 1024;

float NewShapeLineWidth()
{
	const KovoModelState& state = KovoModelState::Instance();
	if (const K_Shape* model = state.newShapeProperties; model != nullptr)
		return model->fMyStyle.fLineWidth;
	return state.kovoLineWidth;
}

void LocatePath(VD_Path& path, const char* basePath, KovoDoc* document)
{
	if (path.IsEmpty() || path.IsFile())
		return;
	(void)LocateMissingFile(path, basePath, document);
}

} // namespace

K_Material3D::K_Material3D()
    : fEdgeWidth(NewShapeLineWidth())
{
}

K_Material3D::K_Material3D(const K_Material3D& other)
    : fSelected(other.fSelected)
    , fColor(other.fColor)
    , fDrawEdges(other.fDrawEdges)
    , fEdgeColor(other.fEdgeColor)
    , fEdgeWidth(other.fEdgeWidth)
    , fName(other.fName)
    , fTexturePath(other.fTexturePath)
    , fOpacityPath(other.fOpacityPath)
    , fTextureRef(CopyFileRef(other.fTextureRef.get()))
    , fOpacityRef(CopyFileRef(other.fOpacityRef.get()))
{
}

K_Material3D::~K_Material3D()
{
	// Script objects that refer to it or its fields turn into script errors.
	NotifyObjectGone(this, sizeof(*this));
	ReleaseTexture();
	if (fTextureMovie != nullptr)
		fTextureMovie->Close();
	if (fOpacityMovie != nullptr)
		fOpacityMovie->Close();
}

void K_Material3D::SetName(const char* name)
{
	fName.Set(name != nullptr ? name : "");
}

void K_Material3D::SetTexturePath(const char* path, const std::shared_ptr<VD_FileRef>& fileRef)
{
	const char* text = path != nullptr ? path : "";
	if (std::strcmp(text, fTexturePath.Buffer()) == 0)
		return;
	fTexturePath.Set(text);
	fTextureRef = fileRef;
	ReleaseTexture();
}

void K_Material3D::SetOpacityPath(const char* path, const std::shared_ptr<VD_FileRef>& fileRef)
{
	const char* text = path != nullptr ? path : "";
	if (std::strcmp(text, fOpacityPath.Buffer()) == 0)
		return;
	fOpacityPath.Set(text);
	fOpacityRef = fileRef;
	ReleaseTexture();
}

const VD_Path& K_Material3D::GetTexturePath(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fTextureRef;
	return fTexturePath;
}

const VD_Path& K_Material3D::GetOpacityPath(std::shared_ptr<VD_FileRef>* fileRef) const
{
	if (fileRef != nullptr)
		*fileRef = fOpacityRef;
	return fOpacityPath;
}

void K_Material3D::DropFileRefs()
{
	fTextureRef.reset();
	fOpacityRef.reset();
}

void K_Material3D::SetTexture(VD_TextureCacheEntry* texture)
{
	if (texture == fTexture)
		return;
	ReleaseTexture();
	fTexture = texture;
}

void K_Material3D::ReleaseTexture()
{
	if (fTexture == nullptr)
		return;
	GetGLTextureCache()->Release(fTexture);
	fTexture = nullptr;
}

bool K_Material3D::RefersToFile(const char* text) const
{
	if (text == nullptr || text[0] == '\0')
		return false;
	for (const VD_Path* path : {&fTexturePath, &fOpacityPath}) {
		if (!path->IsEmpty() && std::strstr(path->Buffer(), text) != nullptr)
			return true;
	}
	return false;
}

void K_Material3D::FileChanged(const char* path)
{
	if (path == nullptr)
		return;
	if (std::strcmp(path, fOpacityPath.Buffer()) == 0 || std::strcmp(path, fTexturePath.Buffer()) == 0)
		ReleaseTexture();
}

bool K_Material3D::_UpdateImage(const VD_Path& path, std::unique_ptr<VD_CachedImage>& image,
    std::unique_ptr<VD_MovieReader>& movie, bool& isMovie, int32_t& lastFrame,
    int32_t& loadedDepth, int32_t frame, int32_t depth)
{
	if (path.IsEmpty())
		return false;
	if (image == nullptr)
		image = std::make_unique<VD_CachedImage>();
	if (!isMovie && std::strcmp(path.MimeMajorType().Buffer(), "video") == 0) {
		if (movie == nullptr)
			movie = std::make_unique<VD_MovieReader>();
		if (movie->Open(path.Buffer())) {
			isMovie = true;
			image->Free();
			if (image->Allocate(movie->Width(), movie->Height(), 32) != 0)
				image->Free();
		}
	}
	if (isMovie) {
		const int32_t last = std::max(movie->FrameCount() - 1, 0);
		const int32_t wanted = std::clamp(frame, 0, last);
		if (wanted == lastFrame || !image->HasPixels())
			return false;
		lastFrame = wanted;
		try {
			movie->ReadFrame(wanted, *image->Buffer(), false);
		} catch (const VD_MovieReader::OutOfMemory&) {
			return false;
		}
		return true;
	}
	// The cache hands out 32-bit pixels whatever the target's depth; a new depth loads afresh.
	if (image->HasPixels() && loadedDepth == depth)
		return false;
	image->Free();
	loadedDepth = depth;
	// A file that cannot be read leaves the image empty; the next call tries again.
	if (GetImageCache()->GetImage(path.Buffer(), image.get(), kMaxMaterialImageSize, nullptr, false)
	    != 0)
		image->Free();
	return false;
}

void K_Material3D::UpdateImages(int32_t frame, int32_t depth)
{
	const bool newFrame = _UpdateImage(fTexturePath, fTextureImage, fTextureMovie,
	    fTextureIsMovie, fLastTextureFrame, fTextureDepth, frame, depth);
	if (newFrame && fTexture != nullptr)
		GetGLTextureCache()->Refresh(fTexture);
	(void)_UpdateImage(fOpacityPath, fOpacityImage, fOpacityMovie, fOpacityIsMovie,
	    fLastOpacityFrame, fOpacityDepth, frame, depth);

	if (fOpacityImage == nullptr || !fOpacityImage->HasPixels())
		return;
	if (fTextureImage == nullptr)
		fTextureImage = std::make_unique<VD_CachedImage>();
	if (fTextureImage->HasPixels())
		return;
	if (fTextureImage->Allocate(fOpacityImage->Width(), fOpacityImage->Height(),
	        fOpacityImage->Depth())
	    != 0) {
		fTextureImage->Free();
		return;
	}
	const rgb_color fill = fColor.a == 0 ? rgb_color {0, 0, 0, 255} : fColor;
	fTextureImage->Buffer()->Fill(fill);
}

void K_Material3D::_ResetForRead()
{
	fTextureIsMovie = false;
	fOpacityIsMovie = false;
	fLastTextureFrame = -1;
	fLastOpacityFrame = -1;
	if (fTextureMovie != nullptr)
		fTextureMovie->Close();
	if (fOpacityMovie != nullptr)
		fOpacityMovie->Close();
	if (fTextureImage != nullptr)
		fTextureImage->Free();
	if (fOpacityImage != nullptr)
		fOpacityImage->Free();
	DropFileRefs();
}

void K_Material3D::_LocateFiles(const char* basePath, KovoDoc* document)
{
	LocatePath(fTexturePath, basePath, document);
	LocatePath(fOpacityPath, basePath, document);
	ReleaseTexture();
}

void K_Material3D::WriteJSON(KovoDocWriter& writer) const
{
	writer.StartObject();
	writer.WriteString("type", "Material3D");
	writer.WriteString("name", fName.Buffer());
	writer.WriteBool("selected", fSelected);
	writer.WriteColor("color", fColor);
	writer.WriteBool("draw_edges", fDrawEdges);
	writer.WriteColor("edge_color", fEdgeColor);
	writer.WriteDouble("edge_width", fEdgeWidth);
	writer.WriteRootedPath("lua_texture_fileref", fTexturePath.Buffer());
	writer.WritePath("lua_texture_path", fTexturePath.Buffer());
	writer.WriteRootedPath("lua_opacity_fileref", fOpacityPath.Buffer());
	writer.WritePath("lua_opacity_path", fOpacityPath.Buffer());
	writer.EndObject();
}

void K_Material3D::ReadJSON(KovoDocReader& reader, const char* basePath, KovoDoc* document)
{
	_ResetForRead();
	VD_String name;
	if (reader.GetString("name", name))
		fName = name;
	(void)reader.GetBool("selected", fSelected, false);
	ReadMesh3DColor(reader, "color", fColor);
	(void)reader.GetBool("draw_edges", fDrawEdges, false);
	ReadMesh3DColor(reader, "edge_color", fEdgeColor);
	(void)reader.GetFloat("edge_width", fEdgeWidth, false);

	struct Side {
		VD_Path& path;
		const char* fileRefKey;
		const char* pathKey;
		const char* bookmarkKey;
	};
	Side sides[] = {
	    {fTexturePath, "lua_texture_fileref", "lua_texture_path", "lua_texture_bookmark"},
	    {fOpacityPath, "lua_opacity_fileref", "lua_opacity_path", "lua_opacity_bookmark"}};
	for (Side& side : sides) {
		VD_Path found;
		VD_String stored;
		if (reader.ReadFileRef(side.fileRefKey, found))
			side.path = found;
		else if (reader.ReadRootedPathMember(side.pathKey, stored))
			side.path.Set(stored.Buffer());
		if (basePath != nullptr && basePath[0] != '\0') {
			// Bookmarks carry no file reference on this system; the member is only passed.
			void* bookmark = nullptr;
			(void)reader.ReadBookmark(side.bookmarkKey, bookmark);
		}
	}
	_LocateFiles(basePath, document);
}

void K_Material3D::WriteLegacy(VD_IoStream& stream) const
{
	stream.WriteQuotedString(fName.Buffer());
	stream.WriteSpace();
	stream.WriteBool(fSelected);
	stream.WriteSpace();
	stream.WriteColor(fColor);
	stream.WriteSpace();
	stream.WriteBool(fDrawEdges);
	stream.WriteSpace();
	stream.WriteColor(fEdgeColor);
	stream.WriteSpace();
	stream.WriteFloat(fEdgeWidth);
	stream.WriteSpace();
	stream.WritePath(fTexturePath.Buffer());
	stream.WriteSpace();
	stream.WritePath(fOpacityPath.Buffer());
	stream.WriteSpace();
	if (stream.Version() >= 38) {
		// The places of the file bookmarks, which this form never stores.
		stream.WriteQuotedString("");
		stream.WriteSpace();
		stream.WriteQuotedString("");
		stream.WriteSpace();
	}
}

bool K_Material3D::ReadLegacy(VD_IoStream& stream, const char* basePath, KovoDoc* document)
{
	_ResetForRead();
	const int32_t version = stream.Version();
	VD_String name;
	if (!stream.ReadString(name))
		return false;
	fName = name;
	if (version >= 20 && !stream.ReadBool(fSelected))
		return false;
	if (!stream.ReadColor(fColor))
		return false;
	if (version >= 20
	    && (!stream.ReadBool(fDrawEdges) || !stream.ReadColor(fEdgeColor)
	        || !stream.ReadFloat(fEdgeWidth)))
		return false;
	VD_String path;
	if (!stream.ReadPath(path))
		return false;
	fTexturePath.Set(path.Buffer());
	if (version >= 20) {
		if (!stream.ReadPath(path))
			return false;
		fOpacityPath.Set(path.Buffer());
	}
	if (version >= 38) {
		VD_String bookmark;
		const bool read = stream.ReadString(bookmark) && stream.ReadString(bookmark);
		if (!read && (basePath == nullptr || basePath[0] == '\0'))
			return false;
	}
	_LocateFiles(basePath, document);
	return true;
}
