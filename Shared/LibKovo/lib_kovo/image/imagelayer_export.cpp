// An image layer's part of the scene exports: the web block and the picture files beside the
// page (scaled to the page, with reduced copies and a small copy of very large pictures), the
// FBX texture and textured mesh node (a quad, a bone-skinned grid or the triangles of a
// distortion mesh), and the SVG image element with the picture embedded as PNG.

#include "lib_kovo/image/imagelayer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/exportfiles_p.h"
#include "lib_kovo/layers/fbxexport.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_pngwriter.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace {

constexpr char kMemberEnd[] = ",\\\n";
// The page's picture sizes are capped at this frame, and a picture of more than three frames'
// worth of pixels is resampled.
constexpr int32_t kWebCapWidth = 1280;
constexpr int32_t kWebCapHeight = 720;
constexpr double kWebCapFrames = 3.0;
// A web picture of more pixels than this also gets a "_small." copy of about this many.
constexpr double kSmallCopyPixels = 2500000.0;
// Reduced copies stop below this side.
constexpr int32_t kMinReducedSide = 128;
constexpr float kSameBlur = 1e-6f;
constexpr int32_t kGridCells = 20;
constexpr double kMinExtent = 1e-6;
constexpr double kNarrowExtent = 0.01;
// A PNG shorter than this cannot hold a picture.
constexpr size_t kMinPngBytes = 10;
constexpr double kRadiansToDegrees = 180.0 / 3.1415927;

int32_t RoundHalfAway(double value)
{
	return static_cast<int32_t>(std::lround(value));
}

// The page's size caps: the document's size, limited to the cap frame.
void WebCaps(const KovoDoc* document, int32_t& width, int32_t& height)
{
	width = document != nullptr ? std::min(document->Width(), kWebCapWidth) : kWebCapWidth;
	height = document != nullptr ? std::min(document->Height(), kWebCapHeight) : kWebCapHeight;
}

// Saves the picture, resampled by 2/r when asked and its area r exceeds three cap frames;
// width and height become the saved size.
bool SaveWebPicture(VD_Message& options, const VD_Path& path, VD_BaseImage& image, bool scale,
    int32_t capWidth, int32_t capHeight, int32_t& width, int32_t& height)
{
	const double area = double(width) * double(height);
	const double caps = kWebCapFrames * double(capWidth) * double(capHeight);
	const double ratio = caps > 0.0 ? area / caps : 1.0;
	if (!scale || ratio <= 1.0)
		return SaveExportImage(options, path, image);
	const int32_t scaledWidth = std::max(1, RoundHalfAway(width * 2.0 / ratio));
	const int32_t scaledHeight = std::max(1, RoundHalfAway(height * 2.0 / ratio));
	if (!SaveScaledExportImage(options, path, image, scaledWidth, scaledHeight))
		return false;
	width = scaledWidth;
	height = scaledHeight;
	return true;
}

VD_ArrayList* ListParam(const VD_Message& options, const char* key)
{
	return static_cast<VD_ArrayList*>(ExportPointerParam(options, key));
}

// The index of the source list's item whose text equals key, -1 when none (or no lists).
int32_t FindExported(const VD_ArrayList* sources, const VD_ArrayList* destinations, const char* key)
{
	if (sources == nullptr || destinations == nullptr)
		return -1;
	for (int32_t i = 0; i < sources->Count() && i < destinations->Count(); i++) {
		const auto* item = dynamic_cast<const VD_Path*>(sources->ItemAt(i));
		if (item != nullptr && std::string(item->Buffer()) == key
		    && dynamic_cast<const VD_Path*>(destinations->ItemAt(i)) != nullptr)
			return i;
	}
	return -1;
}

// The layer name as a page's file name: bytes of 0x80 and above dropped, "image" when nothing
// remains, and no separator or dot name that could lead outside the images folder.
std::string WebBaseName(const char* name)
{
	std::string ascii;
	for (const char* c = name != nullptr ? name : ""; *c != '\0'; c++) {
		if (static_cast<unsigned char>(*c) < 0x80)
			ascii += *c;
	}
	if (ascii.empty())
		return "image";
	return SafeFileComponent(ascii.c_str());
}

// The layer name up to its last dot as the texture's file name.
std::string TextureBaseName(const char* name)
{
	std::string text = name != nullptr ? name : "";
	const size_t dot = text.find_last_of('.');
	if (dot != std::string::npos)
		text.resize(dot);
	return SafeFileComponent(text.c_str());
}

K_Skeleton* ControllingSkeleton(KovoLayer* layer)
{
	KovoLayer* bones = layer->ControllingBoneLayer();
	if (bones == nullptr || !bones->IsBoneType())
		return nullptr;
	return static_cast<BoneLayer*>(bones)->Skeleton();
}

// Holds the layer's file references for the duration of an export and runs the distortion
// layer's mapping before and after it.
class ExportPreparation {
public:
	ExportPreparation(const std::shared_ptr<VD_FileRef>& first,
	    const std::shared_ptr<VD_FileRef>& second, MeshLayer* distortion)
	    : fFirst(first)
	    , fSecond(second)
	    , fDistortion(distortion)
	{
		if (fDistortion != nullptr)
			fDistortion->ApplyDistortion(fDistortion);
	}
	~ExportPreparation()
	{
		if (fDistortion != nullptr)
			fDistortion->ApplyDistortion(fDistortion);
	}
	ExportPreparation(const ExportPreparation&) = delete;
	ExportPreparation& operator=(const ExportPreparation&) = delete;

private:
	std::shared_ptr<VD_FileRef> fFirst;
	std::shared_ptr<VD_FileRef> fSecond;
	MeshLayer* fDistortion;
};

std::string Format(const char* format, double a, double b, double c, double d, double e,
    int32_t w, int32_t h)
{
	char text[512];
	std::snprintf(text, sizeof(text), format, a, b, c, d, e, int(w), int(h));
	return text;
}

} // namespace

std::vector<ScaledImageEntry> SaveReducedWebCopies(const VD_Path& path, VD_BaseImage& image,
    int32_t width, int32_t height, VD_Message* options)
{
	static constexpr const char* kSuffixes[] = {"_half.", "_quarter.", "_eighth."};
	std::vector<ScaledImageEntry> entries;
	VD_Message unused;
	VD_Message& report = options != nullptr ? *options : unused;
	VD_String extension = path.Extension();
	extension.ToLower();
	const VD_Path folder = path.ParentFolder();
	const VD_String stem = path.NameWithoutExtension();
	for (int32_t i = 1; i <= 3; i++) {
		const int32_t copyWidth = width >> i;
		const int32_t copyHeight = height >> i;
		if (copyWidth < kMinReducedSide || copyHeight < kMinReducedSide)
			break;
		VD_Path copy(folder);
		copy.Append((std::string(stem.Buffer()) + kSuffixes[i - 1] + extension.Buffer()).c_str());
		if (!SaveScaledExportImage(report, copy, image, copyWidth, copyHeight))
			continue;
		entries.push_back({copy.FileName(), copyWidth, copyHeight});
	}
	return entries;
}

VD_BaseImage* ImageLayer::_ExportPicture(bool& baked)
{
	baked = false;
	VD_BaseImage* source = fImage != nullptr && fImage->HasPixels() ? fImage.get() : nullptr;
	if (source == nullptr || IsMovieLayer())
		return source;
	const float blur = fBlur.GetValue(0);
	bool stillBlur = blur > kSameBlur;
	for (int32_t i = 0; stillBlur && i < fBlur.CountKeys(); i++)
		stillBlur = std::fabs(fBlur.GetValueByID(i) - blur) < kSameBlur;
	if (!stillBlur && !fLayerShadow.GetValue(0) && !fLayerShading.GetValue(0)
	    && !fLayerOutline.GetValue(0))
		return source;
	if (fDocument == nullptr)
		return source;
	const int32_t side = std::max(source->Width(), source->Height());
	(void)RenderToCachedImage(fDocument->CurFrame(), side, side, true);
	if (!fCachedImage.HasPixels())
		return source;
	baked = true;
	return &fCachedImage;
}

void ImageLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (!IsVisible() || IsEditOnly())
		return;
	MeshLayer* distortion = fDocument != nullptr ? _VectorDistortionLayer() : nullptr;
	if (distortion != nullptr) {
		distortion->AddDistortedLayer(this);
		distortion->UpdateToDocFrame(*fDocument);
	}
	(void)LoadImage(32, fDocument);
	ExportPreparation held(fSourceRefs[0], fSourceRefs[1], distortion);
	if (kind == kExportWebAnimation) {
		if (fDocument != nullptr && !stream.IsReadMode())
			_WriteWebBlock(stream, options);
	} else if (kind == kExportFBX) {
		_ExportFBXMesh(options);
	} else if (kind == KovoDoc::kExportSVG) {
		if (fDocument != nullptr && !stream.IsReadMode())
			_WriteSVGImage(stream);
	}
}

void ImageLayer::_WriteWebBlock(VD_IoStream& stream, VD_Message& options)
{
	const bool preview = options.GetBool("preview");
	if (!preview)
		fExportPath.Set("");
	int32_t counter = 0;
	if (!options.FindInt("imageID", counter))
		counter = 0;
	counter++;
	options.Set("imageID", VD_String("%d", counter).Buffer());
	std::string imageName = "image" + std::to_string(counter);

	const char* folderName = Localize("/Layers/ImageLayer/ImagesFolder=images");
	int32_t capWidth = 0;
	int32_t capHeight = 0;
	WebCaps(fDocument, capWidth, capHeight);
	const bool scale = options.GetBool("scaleImages");
	const VD_String htmlFolder = options.GetString("htmlFolderPath");

	bool baked = false;
	VD_BaseImage* picture = _ExportPicture(baked);
	VD_ArrayList* sources = ListParam(options, "imageSourceList");
	VD_ArrayList* destinations = ListParam(options, "imageDestinationList");
	int32_t pixelWidth = 0;
	int32_t pixelHeight = 0;
	std::vector<ScaledImageEntry> reduced;

	// A file export names only a picture that is there (a folder or picture that could not be
	// written was counted where it failed); a memory stream names one by number.
	bool named = !stream.IsFileStream();
	if (picture != nullptr && picture->HasPixels() && stream.IsFileStream()) {
		const int32_t found
		    = baked ? -1 : FindExported(sources, destinations, fSourceImage.Buffer());
		bool exists = false;
		if (found >= 0) {
			imageName = static_cast<VD_Path*>(destinations->ItemAt(found))->FileName().Buffer();
			named = true;
		} else if (!fExportPath.IsEmpty() && fExportPath.IsFile()) {
			imageName = fExportPath.FileName().Buffer();
			exists = true;
			named = true;
		}
		if (found < 0 && !exists) {
			fExportPath.Set("");
			VD_Path folder(htmlFolder);
			folder.Append(SafeFileComponent(folderName).c_str());
			if (EnsureExportFolder(options, folder)) {
				VD_Path path(folder);
				path.Append((WebBaseName(Name()) + (picture->Buffer()->IsOpaque() ? ".jpg" : ".png"))
				                .c_str());
				path = path.MakeUnique("_");
				int32_t width = picture->Width();
				int32_t height = picture->Height();
				bool saved = path.Exists();
				if (!saved) {
					saved = SaveWebPicture(
					    options, path, *picture, scale, capWidth, capHeight, width, height);
					if (saved && scale)
						reduced = SaveReducedWebCopies(path, *picture, width, height, &options);
				}
				if (saved) {
					imageName = path.FileName().Buffer();
					named = true;
					fExportPath = path;
					pixelWidth = width;
					pixelHeight = height;
					if (sources != nullptr && destinations != nullptr && !baked) {
						sources->Append(new VD_Path(fSourceImage));
						destinations->Append(new VD_Path(path));
					}
					const double area = double(width) * double(height);
					const VD_Path small = PathWithDotSuffix(path, "_small.");
					if (area > kSmallCopyPixels && !small.Exists()) {
						const double f = std::sqrt(kSmallCopyPixels / area);
						(void)SaveScaledExportImage(options, small, *picture,
						    std::max(1, RoundHalfAway(width * f)),
						    std::max(1, RoundHalfAway(height * f)));
					}
				}
			}
		}
	}

	const float blockWidth = baked ? fCachedImageWidth : fWidth;
	const float blockHeight = baked ? fCachedImageHeight : fHeight;
	FreeCachedImage();
	if (!preview)
		fExportPath.Set("");

	stream.WriteChar('{');
	stream.WriteName("_vdType_");
	stream.WriteEscapedQuotedString("ImageLayer");
	stream.WriteText(kMemberEnd);
	WriteWebAnimation(stream, kExportWebAnimation, options);
	if (named) {
		stream.WriteName("imgSrc");
		stream.WriteEscapedQuotedString(
		    WebImageReference(SafeFileComponent(folderName).c_str(), imageName.c_str()).Buffer());
		stream.WriteText(kMemberEnd);
	}
	stream.WriteName("unwrapped");
	stream.WriteBool(fUnwrapped);
	stream.WriteText(kMemberEnd);
	stream.WriteName("isVideo");
	stream.WriteBool(IsMovieLayer());
	stream.WriteText(kMemberEnd);
	stream.WriteName("width");
	stream.WriteFloat(blockWidth);
	stream.WriteText(kMemberEnd);
	stream.WriteName("height");
	stream.WriteFloat(blockHeight);
	stream.WriteText(kMemberEnd);
	stream.WriteName("pixelWidth");
	stream.WriteInt(pixelWidth);
	stream.WriteText(kMemberEnd);
	stream.WriteName("pixelHeight");
	stream.WriteInt(pixelHeight);
	if (!reduced.empty()) {
		stream.WriteText(kMemberEnd);
		stream.WriteText("\"scaledImages\":[");
		for (size_t i = 0; i < reduced.size(); i++) {
			if (i > 0)
				stream.WriteChar(',');
			stream.WriteChar('{');
			stream.WriteName("name");
			stream.WriteEscapedQuotedString(WebImageReference(SafeFileComponent(folderName).c_str(),
			    reduced[i].name.Buffer())
			                                    .Buffer());
			stream.WriteChar(',');
			stream.WriteName("width");
			stream.WriteInt(reduced[i].width);
			stream.WriteChar(',');
			stream.WriteName("height");
			stream.WriteInt(reduced[i].height);
			stream.WriteChar('}');
		}
		stream.WriteText("]\\\n");
	}
	stream.WriteChar('}');
}

void ImageLayer::ExportFBXTexture(VD_Message& options, VD_Path& path)
{
	const bool scale = options.GetBool("scaleImages");
	int32_t capWidth = 0;
	int32_t capHeight = 0;
	WebCaps(fDocument, capWidth, capHeight);

	bool baked = false;
	VD_BaseImage* picture = _ExportPicture(baked);
	if (picture == nullptr || !picture->HasPixels()) {
		FreeCachedImage();
		return;
	}
	std::string key = fSourceImage.Buffer();
	for (const int32_t number : {fPsdLayerIndex, fPsdLayerID}) {
		if (number < 0)
			continue;
		key += '*';
		key += std::to_string(number);
		key += '*';
	}

	VD_ArrayList* sources = ListParam(options, "imageSourceList");
	VD_ArrayList* destinations = ListParam(options, "imageDestinationList");
	const int32_t found = baked ? -1 : FindExported(sources, destinations, key.c_str());
	if (found >= 0) {
		path = *static_cast<VD_Path*>(destinations->ItemAt(found));
	} else if (!fExportPath.IsEmpty() && fExportPath.IsFile()) {
		path = fExportPath;
	} else {
		fExportPath.Set("");
		// Textures live in the export's private folder: nothing of the user's is written or
		// deleted beside the FBX file.
		VD_String folderText;
		VD_Path folder = options.FindString("FBX_TextureFolder", folderText) && !folderText.IsEmpty()
		    ? VD_Path(folderText)
		    : GetTempFolder();
		if (EnsureExportFolder(options, folder)) {
			VD_Path file(folder);
			file.Append(
			    (TextureBaseName(Name()) + (picture->Buffer()->IsOpaque() ? ".jpg" : ".png")).c_str());
			file = file.MakeUnique("_");
			int32_t width = picture->Width();
			int32_t height = picture->Height();
			if (file.Exists()
			    || SaveWebPicture(options, file, *picture, scale, capWidth, capHeight, width, height)) {
				path = file;
				fExportPath = file;
				if (!baked && sources != nullptr && destinations != nullptr) {
					sources->Append(new VD_Path(key.c_str()));
					destinations->Append(new VD_Path(file));
				}
			}
		}
	}
	FreeCachedImage();
}

void ImageLayer::_ExportFBXMesh(VD_Message& options)
{
	auto* scene = static_cast<vdp::FbxScene*>(ExportPointerParam(options, "FBX_Scene"));
	if (scene == nullptr)
		return;
	const _CropRect crop = _Crop();
	const double ua = crop.uMin;
	const double va = crop.vMin;
	const double ub = crop.uMax;
	const double vb = crop.vMax;
	const double w = fWidth;
	const double h = fHeight;
	K_Skeleton* skeleton = ControllingSkeleton(this);

	float globalScale = 1.0f;
	if (!options.FindFloat("FBX_GlobalScale", globalScale))
		globalScale = 1.0f;
	float z = 0.0f;
	if (!options.FindFloat("FBX_Z", z))
		z = 0.0f;
	int32_t order = 0;
	if (!options.FindInt("FBX_RenderOrder", order))
		order = 0;
	options.Set("FBX_Z", VD_String("%f", double(z)).Buffer());
	options.Set("FBX_RenderOrder", VD_String("%d", order + 1).Buffer());

	VD_Path texturePath;
	ExportFBXTexture(options, texturePath);

	vdp::FbxMesh* mesh = vdp::FbxMesh::Create(scene, Name());
	auto& uv = mesh->CreateElementUV("DiffuseUV")->GetDirectArray();
	MeshLayer* distortion = fDocument != nullptr ? _VectorDistortionLayer() : nullptr;
	K_Mesh* distortionMesh = distortion != nullptr ? distortion->Mesh() : nullptr;
	const bool skinned = fParentBone == -3 && skeleton != nullptr;
	VD_BBox bounds;
	Bounds(bounds);

	if (distortionMesh != nullptr) {
		VD_Matrix toImage;
		GetTransformRelativeTo(0, toImage, fDocument, distortion);
		toImage.Invert();
		VD_Matrix meshToShared;
		distortion->GetTransformRelativeTo(0, meshToShared, fDocument, this);
		toImage.Multiply(meshToShared);
		double extentX = double(bounds.fMax.x) - double(bounds.fMin.x);
		double extentY = double(bounds.fMax.y) - double(bounds.fMin.y);
		if (extentX < kMinExtent)
			extentX = kNarrowExtent;
		if (extentY < kMinExtent)
			extentY = kNarrowExtent;
		const int32_t count = distortionMesh->CountPoints();
		mesh->InitControlPoints(count);
		for (int32_t i = 0; i < count; i++) {
			VD_Vector2 p = distortionMesh->Point(i)->fAnimPos.GetValue(0);
			toImage.Transform(p);
			mesh->GetControlPoints()[i] = {p.x, p.y, 0, 1};
			uv.push_back({(p.x - bounds.fMin.x) / extentX, (p.y - bounds.fMin.y) / extentY});
		}
		for (int32_t s = 0; s < distortionMesh->CountShapes(); s++) {
			K_Shape* shape = distortionMesh->Shape(s);
			if (shape == nullptr || !shape->fHasFill || shape->CountPoints() != 3)
				continue;
			const int32_t a = shape->GetPoint(0);
			const int32_t b = shape->GetPoint(1);
			const int32_t c = shape->GetPoint(2);
			if (a >= 0 && b >= 0 && c >= 0 && a < count && b < count && c < count)
				mesh->AddTriangle(a, b, c);
		}
	} else {
		const double left = ua * w - w / 2;
		const double right = ub * w - w / 2;
		const double top = h / 2 - va * h;
		const double bottom = h / 2 - vb * h;
		if (skinned) {
			const double bw = double(bounds.fMax.x) - double(bounds.fMin.x);
			const double bh = double(bounds.fMax.y) - double(bounds.fMin.y);
			int32_t columns = kGridCells;
			int32_t rows = kGridCells;
			if (bw > bh)
				rows = bw > 0 ? std::max(1, RoundHalfAway(bh * kGridCells / bw)) : 1;
			else
				columns = bh > 0 ? std::max(1, RoundHalfAway(bw * kGridCells / bh)) : 1;
			mesh->InitControlPoints((rows + 1) * (columns + 1));
			// Picture coordinates (v downwards) of the nodes, for the transparency test.
			std::vector<std::array<double, 2>> picture;
			for (int32_t r = 0; r <= rows; r++) {
				for (int32_t c = 0; c <= columns; c++) {
					const double fc = double(c) / columns;
					const double fr = double(r) / rows;
					mesh->GetControlPoints()[r * (columns + 1) + c]
					    = {left + fc * (right - left), top + fr * (bottom - top), 0, 1};
					const double u = ua + fc * (ub - ua);
					const double v = va + fr * (vb - va);
					uv.push_back({u, 1 - v});
					picture.push_back({u, v});
				}
			}
			VD_PixelBuffer* pixels
			    = fImage != nullptr && fImage->HasPixels() ? fImage->Buffer() : nullptr;
			const auto visible = [&](int32_t p0, int32_t p1, int32_t p2) {
				if (pixels == nullptr)
					return true;
				const auto& a = picture[size_t(p0)];
				const auto& b = picture[size_t(p1)];
				const auto& c = picture[size_t(p2)];
				return !pixels->IsTransparentIn(float(a[0]), float(b[0]), float(c[0]),
				    float(a[1]), float(b[1]), float(c[1]));
			};
			for (int32_t r = 0; r < rows; r++) {
				for (int32_t c = 0; c < columns; c++) {
					const int32_t node = r * (columns + 1) + c;
					const int32_t below = node + columns + 1;
					if (visible(node, below, below + 1))
						mesh->AddTriangle(node, below, below + 1);
					if (visible(node, below + 1, node + 1))
						mesh->AddTriangle(node, below + 1, node + 1);
				}
			}
		} else {
			mesh->InitControlPoints(4);
			vdp::FbxDouble4* points = mesh->GetControlPoints();
			points[0] = {left, top, 0, 1};
			points[1] = {right, top, 0, 1};
			points[2] = {right, bottom, 0, 1};
			points[3] = {left, bottom, 0, 1};
			uv = {{ua, 1 - va}, {ub, 1 - va}, {ub, 1 - vb}, {ua, 1 - vb}};
			mesh->AddTriangle(0, 3, 2);
			mesh->AddTriangle(0, 2, 1);
		}
	}

	const std::string nodeName = std::string(Name()) + "|" + std::to_string(order);
	vdp::FbxNode* node = vdp::FbxNode::Create(scene, nodeName.c_str());
	TagFbxObject(node);
	node->SetNodeAttribute(mesh);
	node->SetShadingMode(vdp::FbxNode::eTextureShading);
	ExportFBXAnimation(options, node);

	vdp::FbxLayerElementMaterial* materialElement = mesh->CreateElementMaterial();
	materialElement->SetMappingMode(vdp::FbxLayerElementMaterial::eAllSame);
	materialElement->GetIndexArray().assign(1, 0);
	vdp::FbxSurfaceLambert* material = vdp::FbxSurfaceLambert::Create(scene, "");
	material->Emissive().Set({0, 0, 0});
	material->Ambient().Set({1, 1, 1});
	material->AmbientFactor().Set(1.0);
	material->Diffuse().Set({1, 1, 1});
	material->DiffuseFactor().Set(1.0);
	material->TransparencyFactor().Set(0.0);
	node->AddMaterial(material);

	AttachFbxLayerTexture(scene, material, "", texturePath.Buffer());

	FinishFbxLayerMesh(*this, scene, node, mesh, skinned ? skeleton : nullptr, z, globalScale);
}

void ImageLayer::_WriteSVGImage(VD_IoStream& stream)
{
	if (fImage == nullptr || !fImage->HasPixels())
		return;
	const int32_t width = fImage->Width();
	const int32_t height = fImage->Height();
	VD_BaseImage copy;
	if (copy.Allocate(width, height, 32) != 0 || fImage->Depth() != 32)
		return;
	fImage->Buffer()->Blit(*copy.Buffer(), 0, 0);
	std::vector<uint8_t> png;
	if (!EncodePngFile(*copy.Buffer(), png) || png.size() <= kMinPngBytes)
		return;
	const VD_String base64 = VD_String::EncodeBase64(png.data(), int32_t(png.size()));

	const float halfWidth = float(fDocument->Width()) / 2.0f;
	const float halfHeight = float(fDocument->Height()) / 2.0f;
	VD_Matrix matrix;
	matrix.Translate(halfWidth, halfHeight, 0.0f);
	matrix.Scale(halfHeight, -halfHeight, 1.0f);
	const int32_t storedParentBone = fParentBone;
	if (fParentBone == -3)
		fParentBone = -2;
	VD_Matrix full;
	GetFullTransform(fDocument->CurFrame(), full, fDocument);
	fParentBone = storedParentBone;
	matrix.Multiply(full);

	VD_BBox bounds;
	Bounds(bounds);
	VD_Vector2 topLeft(bounds.fMin.x, bounds.fMax.y);
	VD_Vector2 topRight(bounds.fMax.x, bounds.fMax.y);
	VD_Vector2 bottomRight(bounds.fMax.x, bounds.fMin.y);
	matrix.Transform(topLeft);
	matrix.Transform(topRight);
	matrix.Transform(bottomRight);
	const double angle
	    = std::atan2(double(topRight.y - topLeft.y), double(topRight.x - topLeft.x));
	const double dx = double(bottomRight.x - topLeft.x);
	const double dy = double(bottomRight.y - topLeft.y);
	const double along = std::cos(-angle) * dx - std::sin(-angle) * dy;
	const double across = std::sin(-angle) * dx + std::cos(-angle) * dy;
	stream.WriteText(Format("<image transform=\"translate(%f, %f) rotate(%f) scale(%f, %f)\" "
	                        "width=\"%d\" height=\"%d\" xlink:href=\"data:image/png;base64,",
	    topLeft.x, topLeft.y, angle * kRadiansToDegrees, along / width, across / height, width,
	    height)
	                     .c_str());
	stream.WriteText(base64.Buffer());
	stream.WriteText("\"/>\n");
}
