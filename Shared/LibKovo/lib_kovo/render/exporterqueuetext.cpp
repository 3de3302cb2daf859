#include "lib_kovo/render/exporterqueuetext.h"

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_alerthook.h"

VD_String ElapsedTimeText(int64_t seconds)
{
	if (seconds < 0)
		seconds = 0;
	const int minutes = int((seconds % 3600) / 60);
	const int rest = int(seconds % 60);
	if (seconds < 3600) {
		return VD_String(
		    LocalizeText("/Windows/Exporter/ElapsedSeconds=%02d:%02d"), int(seconds / 60), rest);
	}
	if (seconds < 86400) {
		return VD_String(LocalizeText("/Windows/Exporter/ElapsedMinutes=%02d:%02d:%02d"),
		    int(seconds / 3600), minutes, rest);
	}
	const int64_t days = seconds / 86400;
	const int hours = int((seconds % 86400) / 3600);
	const char* format = days == 1
	    ? LocalizeText("/Windows/Exporter/ElapsedDay=%d day, %02d:%02d:%02d")
	    : LocalizeText("/Windows/Exporter/ElapsedDays=%d days, %02d:%02d:%02d");
	return VD_String(format, int(days), hours, minutes, rest);
}

void ClampExportFrameRange(KovoDoc& document, ExportSettings& settings)
{
	const int32_t first = document.StartFrame();
	const int32_t last = document.EffectiveEndFrame();
	if (settings.exportEntireAnimation) {
		settings.startFrame = first;
		settings.endFrame = last;
		return;
	}
	if (settings.startFrame < first && (settings.startFrame != 0 || first != 1))
		settings.startFrame = first;
	if (settings.startFrame > last)
		settings.startFrame = last;
	if (settings.endFrame < first)
		settings.endFrame = first;
	if (settings.endFrame > last)
		settings.endFrame = last;
	if (settings.endFrame < settings.startFrame)
		settings.startFrame = settings.endFrame;
}
