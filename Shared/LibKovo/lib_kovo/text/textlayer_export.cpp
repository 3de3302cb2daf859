// A text layer in the web animation export: rendered into a PNG beside the page (with a small
// companion for large pictures) and presented to the page as an image layer.

#include "lib_kovo/text/textlayer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/exportfiles_p.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr char kTextMemberEnd[] = ",\\\n";
// The render's pixel limits.
constexpr int32_t kTextMinPixels = 32;
constexpr int32_t kTextMaxPixels = 1024;
// A picture of more pixels than this gets a "_small." companion of about this many.
constexpr double kTextSmallPixels = 65536.0;

} // namespace

void TextLayer::_WriteWebBlock(VD_IoStream& stream, VD_Message& options)
{
	if (fDocument == nullptr || stream.IsReadMode())
		return;
	const int32_t frame = fDocument->CurFrame();
	// The glyph shapes are built by the first drawing; the bounds of the render need them.
	BuildTextMesh();
	if (!fCachedImage.HasPixels()) {
		const VD_Path kept = fWebImagePath;
		(void)RenderToCachedImage(frame, kTextMinPixels, kTextMaxPixels, true);
		fWebImagePath = kept;
	}
	const bool preview = options.GetBool("preview");
	if (!preview)
		fWebImagePath.Set("");
	int32_t counter = 0;
	if (!options.FindInt("textID", counter))
		counter = 0;
	counter++;
	options.Set("textID", VD_String("%d", counter).Buffer());
	const std::string baseName = "text" + std::to_string(counter);
	const VD_String htmlFolder = options.GetString("htmlFolderPath");
	const std::string folderName
	    = SafeFileComponent(Localize("/Layers/TextLayer/Images=images"));
	std::string pictureName = baseName;

	if (fCachedImage.HasPixels() && stream.IsFileStream()) {
		VD_Path folder(htmlFolder);
		folder.Append(folderName.c_str());
		if (!fWebImagePath.IsEmpty() && fWebImagePath.IsFile()) {
			// The picture of an earlier preview is still there: the block names that file.
			pictureName = fWebImagePath.FileName().Buffer();
		} else if (EnsureExportFolder(options, folder)) {
			VD_Path path(folder);
			path.Append((baseName + ".png").c_str());
			path = path.MakeUnique("_");
			if (SaveExportImage(options, path, fCachedImage)) {
				fWebImagePath = path;
				pictureName = path.FileName().Buffer();
				const double area = double(fCachedImage.Width()) * double(fCachedImage.Height());
				const VD_Path small = PathWithDotSuffix(path, "_small.");
				if (area > kTextSmallPixels && !small.Exists()) {
					const double f = std::sqrt(kTextSmallPixels / area);
					const int32_t width
					    = std::max(1, int32_t(std::lround(fCachedImage.Width() * f)));
					const int32_t height
					    = std::max(1, int32_t(std::lround(fCachedImage.Height() * f)));
					const VD_Path kept = fWebImagePath;
					(void)RenderToCachedImage(
					    frame, kTextMinPixels, std::max(width, height), false);
					(void)SaveExportImage(options, small, fCachedImage);
					fCachedImage.Free();
					(void)RenderToCachedImage(frame, kTextMinPixels, kTextMaxPixels, false);
					fWebImagePath = kept;
				}
			}
		}
	}
	if (!preview)
		fWebImagePath.Set("");

	stream.WriteChar('{');
	stream.WriteName("_vdType_");
	stream.WriteEscapedQuotedString("ImageLayer");
	stream.WriteText(kTextMemberEnd);
	WriteWebAnimation(stream, kExportWebAnimation, options);
	stream.WriteName("imgSrc");
	stream.WriteEscapedQuotedString(
	    WebImageReference(folderName.c_str(), pictureName.c_str()).Buffer());
	stream.WriteText(kTextMemberEnd);
	stream.WriteName("width");
	stream.WriteFloat(fCachedImageWidth);
	stream.WriteText(kTextMemberEnd);
	stream.WriteName("height");
	stream.WriteFloat(fCachedImageHeight);
	stream.WriteChar('}');
}
