#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_platform/fonts/vdp_fonts.h"

// The installed face name of DejaVu Sans (Debian package fonts-dejavu-core), with the fonts
// folder set to the one holding it; empty when it is not installed.
inline std::string TextTestDejaVuFace()
{
	static const std::string found = [] {
		std::string result;
		if (!InitFontLibrary())
			return result;
		vdp::FontMatch match;
		if (!vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match)
		    || match.family != "DejaVu Sans")
			return result;
		const std::string folder = match.path.substr(0, match.path.rfind('/'));
		SetFontsFolder(folder.c_str());
		ScanFonts(true);
		for (int32_t i = 0; i < InstalledFontCount(); i++) {
			if (std::string(InstalledFontFileName(i).Buffer()) == "DejaVuSans.ttf")
				result = InstalledFontFaceName(i).Buffer();
		}
		return result;
	}();
	return found;
}

// The face name of the family's regular face, found through fontconfig in the system's fonts;
// empty when that family is not installed.
inline std::string TextTestFamilyFace(const char* family)
{
	vdp::FontMatch match;
	if (!InitFontLibrary() || !vdp::MatchFont(family, 12, vdp::kFontRegular, match)
	    || match.family != family)
		return "";
	std::unique_ptr<VD_Font> face = LoadFontFile(match.path.c_str());
	return face != nullptr ? std::string(face->FaceName().Buffer()) : "";
}

// Appends a point at the position (current and frame-0 value); its index.
inline int32_t TextTestAddPoint(K_Mesh& mesh, const VD_Vector2& position)
{
	auto point = std::make_unique<K_Point>(0);
	point->SetPos(position, 0);
	point->fPos = position;
	point->fTempPos = position;
	mesh.AddPointObject(std::move(point));
	return mesh.CountPoints() - 1;
}

// A closed filled curve through the points, as one shape.
inline void TextTestAddOutline(K_Mesh& mesh, const std::vector<VD_Vector2>& corners)
{
	std::vector<int32_t> ids;
	for (const VD_Vector2& corner : corners)
		ids.push_back(TextTestAddPoint(mesh, corner));
	auto curve = std::make_unique<K_Curve>(0);
	for (int32_t id : ids)
		curve->AppendPoint(id, 0, 0.0f);
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	const int32_t curveID = mesh.CountCurves() - 1;
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < static_cast<int32_t>(ids.size()); s++)
		shape->AddEdge(curveID, s);
	shape->fHasFill = true;
	shape->fHasOutline = true;
	shape->fMyStyle.fFillCol.SetValue(0, rgb_color {200, 200, 200, 255});
	shape->fMyStyle.fLineCol.SetValue(0, rgb_color {10, 10, 10, 255});
}

// A balloon document: a vector layer holding the outline and a "Text Region" group of the
// region points (none when empty), saved as the document kind at the path.
inline bool TextTestWriteBalloon(const std::string& path, int32_t kind,
    const std::vector<VD_Vector2>& outline, const std::vector<VD_Vector2>& region)
{
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *owned->Mesh();
	TextTestAddOutline(mesh, outline);
	mesh.SelectNone();
	for (const VD_Vector2& corner : region) {
		const int32_t id = TextTestAddPoint(mesh, corner);
		mesh.Point(id)->fSelected = true;
	}
	if (!region.empty())
		mesh.AddGroup("Text Region");
	mesh.SelectNone();
	document.AddLayer(std::move(owned));
	return document.SaveToFile(path.c_str(), kind, "", false, nullptr, 0, false) == 0;
}
