// The scene export frame shared by every kind: the document's own opening, the parts of the
// top-level layers, the document's closing.

#include "lib_kovo/document/kovodoc.h"

#include <cstdio>
#include <cstring>

#include "lib_kovo/layers/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_app.h"

namespace {

// The program's version when no application object runs (the library on its own).
constexpr const char* kProgramVersion = "13.5.4";

// The build date as eight digits, year, month and day, from the compiler's date text
// ("Dec 13 2026").
VD_String BuildDateDigits()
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
		const VD_App* app = VD_App::Instance();
		const char* version = app != nullptr && app->VersionText()[0] != '\0' ? app->VersionText()
		                                                                      : kProgramVersion;
		WriteLine(stream, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
		VD_String generator("<!-- Generator: Kovo ");
		generator.Append(version);
		generator.Append(" build ");
		generator.Append(BuildDateDigits());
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

	for (int32_t i = 0; i < CountLayers(); i++) {
		KovoLayer* layer = fRoot->Layer(i);
		if (layer->SupportsExportPass(kind) && layer->IsVisible() && !layer->IsEditOnly())
			layer->ExportPass(stream, kind, given);
	}

	if (kind == kExportSVG)
		WriteLine(stream, "</svg>");
}
