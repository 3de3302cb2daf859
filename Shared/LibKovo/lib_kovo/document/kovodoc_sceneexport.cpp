// The scene export frame shared by every kind: the document's own opening, the parts of the
// top-level layers, the document's closing; the POV-Ray opening with its camera and light.

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodoc_export_p.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

// The program's version when no application object runs (the library on its own).
constexpr const char* kProgramVersion = "13.5.4";

} // namespace

float SceneFieldOfViewDegrees(float zoom)
{
	// As the camera matrix takes it: a zoom of 0 gives the widest view, no number the default.
	float degrees = 60.0f / zoom;
	if (std::isnan(degrees))
		degrees = 60.0f;
	return std::clamp(degrees, 0.25f, 160.0f);
}

const char* ProgramVersionText()
{
	const VD_App* app = VD_App::Instance();
	return app != nullptr && app->VersionText()[0] != '\0' ? app->VersionText() : kProgramVersion;
}

const char* ProgramName()
{
	const VD_App* app = VD_App::Instance();
	return app != nullptr && app->AppName()[0] != '\0' ? app->AppName() : "Kovo";
}

// From the compiler's date text ("Dec 13 2026").
VD_String ProgramBuildDate()
{
	static constexpr const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
	const char* date = __DATE__;
	char month[4] = {date[0], date[1], date[2], '\0'};
	const char* found = std::strstr(kMonths, month);
	const int monthNumber = found != nullptr ? int(found - kMonths) / 3 + 1 : 1;
	const int day = (date[4] == ' ' ? 0 : date[4] - '0') * 10 + (date[5] - '0');
	char text[32];
	std::snprintf(text, sizeof(text), "%.4s%02d%02d", date + 7, monthNumber, day);
	return VD_String(text);
}

namespace {

// Writes a line and its line end; nothing once a write of the stream has failed.
void WriteLine(VD_IoStream& stream, const char* text)
{
	if (stream.HasWriteError())
		return;
	stream.WriteText(text);
	stream.WriteNewline();
}

} // namespace

void KovoDoc::ExportScene(VD_IoStream& stream, int32_t kind, VD_Message* options)
{
	VD_Message ownOptions;
	VD_Message& given = options != nullptr ? *options : ownOptions;

	if (kind == kExportSVG) {
		const char* version = ProgramVersionText();
		WriteLine(stream, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
		VD_String generator("<!-- Generator: Kovo ");
		generator.Append(version);
		generator.Append(" build ");
		generator.Append(ProgramBuildDate());
		generator.Append(" -->");
		WriteLine(stream, generator.Buffer());
		WriteLine(stream,
		    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
		    "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">");
		char element[256];
		std::snprintf(element, sizeof(element),
		    "<svg version=\"1.1\" id=\"Frame_%d\" xmlns=\"http://www.w3.org/2000/svg\" "
		    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%dpx\" height=\"%dpx\">",
		    int(fCurFrame), int(fWidth), int(fHeight));
		WriteLine(stream, element);
	}

	if (kind == kExportFBX) {
		_ExportFBX(stream, given);
		return;
	}
	if (kind == kExportPOVRay)
		_ExportPOVRay(stream, given);

	_ExportLayers(stream, kind, given);

	if (kind == kExportSVG)
		WriteLine(stream, "</svg>");
}

void KovoDoc::_ExportLayers(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	for (int32_t i = 0; i < CountLayers(); i++) {
		KovoLayer* layer = fRoot->Layer(i);
		if (layer->SupportsExportPass(kind) && layer->IsVisible() && !layer->IsEditOnly())
			layer->ExportPass(stream, kind, options);
	}
}

void KovoDoc::_ExportPOVRay(VD_IoStream& stream, VD_Message& /*options*/)
{
	const int32_t w = fWidth;
	const int32_t h = fHeight > 0 ? fHeight : 1;
	const float aspect = float(w) / float(h);
	auto nested = [&stream](const char* text) {
		stream.WriteTab();
		stream.WriteText(text);
	};
	auto vector = [&stream](const VD_Vector3& v) {
		stream.WriteText("<");
		stream.WriteFloat(v.x);
		stream.WriteText(", ");
		stream.WriteFloat(v.y);
		stream.WriteText(", ");
		stream.WriteFloat(v.z);
		stream.WriteText(">");
	};

	stream.WriteText("// -w");
	stream.WriteInt(w / 2);
	stream.WriteText(" -h");
	stream.WriteInt(fHeight / 2);
	stream.WriteNewline();
	stream.WriteText("// -w");
	stream.WriteInt(w);
	stream.WriteText(" -h");
	stream.WriteInt(fHeight);
	stream.WriteText(" +a0.3");
	stream.WriteNewline();
	stream.WriteNewline();

	WriteLine(stream, "global_settings {");
	nested("charset ascii");
	stream.WriteNewline();
	nested("ambient_light rgb <3, 3, 3>");
	stream.WriteNewline();
	WriteLine(stream, "}");
	stream.WriteNewline();

	stream.WriteText("background { color ");
	vector(VD_Vector3(fBackCol.r / 255.0f, fBackCol.g / 255.0f, fBackCol.b / 255.0f));
	stream.WriteText(" }");
	stream.WriteNewline();
	stream.WriteNewline();

	const VD_Vector3 location = fCameraTrack.CurValue();
	const VD_Vector2 panTilt = fCameraPanTilt.CurValue();
	auto turned = [&panTilt](VD_Vector3 v) {
		v.Rotate(0, panTilt.x);
		v.Rotate(1, panTilt.y);
		return v;
	};
	WriteLine(stream, "camera {");
	nested("location ");
	vector(location);
	stream.WriteNewline();
	nested("look_at ");
	const VD_Vector3 direction = turned(VD_Vector3(0.0f, 0.0f, -5.0f));
	vector(VD_Vector3(location.x + direction.x, location.y + direction.y, location.z + direction.z));
	stream.WriteNewline();
	nested("right <");
	stream.WriteFloat(-aspect);
	stream.WriteText(", 0, 0>");
	stream.WriteNewline();
	nested("angle ");
	stream.WriteFloat(SceneFieldOfViewDegrees(fCameraZoom.CurValue()) * aspect);
	stream.WriteNewline();
	WriteLine(stream, "}");
	stream.WriteNewline();

	WriteLine(stream, "light_source {");
	VD_Vector3 light = turned(VD_Vector3(-1.0f, 1.0f, 2.0f));
	light.NormMe();
	stream.WriteTab();
	vector(light);
	stream.WriteNewline();
	nested("color rgb <1, 1, 1>");
	stream.WriteNewline();
	nested("parallel");
	stream.WriteNewline();
	nested("point_at <0, 0, 0>");
	stream.WriteNewline();
	WriteLine(stream, "}");
	stream.WriteNewline();
}
