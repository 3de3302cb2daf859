// The Timeline panel's key icons, scaled and tinted once per size, pixel scale, theme and
// selection colour, and the per-frame sound levels drawn behind the rows.
#include "panels/timeline/timelinewnd.h"

#include <algorithm>
#include <cmath>

#include "application/appprefs.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/drawing/vd_blendtables.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_media/sounds/vd_soundclip.h"

namespace {

constexpr int32_t kTimelineIconsMinSize = 8;
constexpr int32_t kTimelineIconsMaxSize = 64;
constexpr rgb_color kTimelineIconsPlainColor = {184, 184, 184, 255};
// Labels 1 to 6 have the timeline's own key colours; 7 to 11 those of the shared table.
constexpr rgb_color kTimelineIconsLabelColors[] = {{220, 64, 64, 255}, {240, 160, 0, 255},
    {240, 240, 0, 255}, {64, 220, 64, 255}, {64, 64, 220, 255}, {192, 96, 240, 255}};
// Cells of the strip past the twelve interpolation modes.
constexpr int32_t kTimelineIconsMarkerCell = 12;
constexpr int32_t kTimelineIconsSelectedCell = 13;
constexpr int32_t kTimelineIconsSelectedCycleCell = 14;
constexpr int32_t kTimelineIconsSelectedPoseCell = 15;
constexpr int32_t kTimelineIconsSelectedMarkerCell = 16;
// The loudest frame is drawn at 1 / 1.1 of the half height.
constexpr float kTimelineIconsLevelHeadroom = 1.1f;

bool TimelineIconsSameColor(rgb_color a, rgb_color b)
{
	return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

} // namespace

void TimelineWnd::SetKeyIconSize(int32_t size, int32_t pixelScale)
{
	fKeyIconSize = std::clamp(size, kTimelineIconsMinSize, kTimelineIconsMaxSize);
	fPixelScale = std::max(1, pixelScale);
}

const char* TimelineWnd::KeyIconStripName() const
{
	switch (fKeyIconSize * fPixelScale) {
	case 8:
		return "keyframes8";
	case 16:
		return "keyframes16";
	case 32:
		return "keyframes32";
	default:
		return "keyframes64";
	}
}

rgb_color TimelineWnd::KeyIconColor(int32_t label, bool selected)
{
	if (selected) {
		rgb_color color = AppPrefs().colKeySel;
		color.a = 255;
		return color;
	}
	if (label >= 1 && label <= 6)
		return kTimelineIconsLabelColors[label - 1];
	if (label >= 7 && label <= 11)
		return LabelColors::Get().ColorOf(label);
	return kTimelineIconsPlainColor;
}

void TimelineWnd::TintKeyIcon(VD_BaseImage& image, rgb_color color)
{
	if (!image.HasPixels() || image.BytesPerPixel() != 4)
		return;
	const uint8_t* table = gMultiplyTable.data();
	for (int32_t y = 0; y < image.Height(); y++) {
		uint8_t* pixel = image.RowAddress(y);
		for (int32_t x = 0; x < image.Width(); x++, pixel += 4) {
			// Pixels are blue, green, red, alpha; the strip is a grey mask read from red.
			const int32_t m = pixel[2];
			pixel[0] = table[m * 256 + color.b];
			pixel[1] = table[m * 256 + color.g];
			pixel[2] = table[m * 256 + color.r];
		}
	}
}

void TimelineWnd::BuildKeyIcons()
{
	fKeyIconSize = std::clamp(fKeyIconSize, kTimelineIconsMinSize, kTimelineIconsMaxSize);
	const bool dark = VD_ThemeColors::WindowBackground.r < 128;
	rgb_color selection = AppPrefs().colKeySel;
	selection.a = 255;
	const int32_t s = fKeyIconSize * fPixelScale;
	if (fKeyIcons[0].HasPixels() && fKeyIcons[0].Height() == s && dark == fDarkTheme
	    && TimelineIconsSameColor(selection, fKeySelectionColor))
		return;
	fDarkTheme = dark;
	fKeySelectionColor = selection;
	VD_PixelBuffer* strip = GetResourceImage(KeyIconStripName(), false);
	if (strip == nullptr || strip->data == nullptr || strip->height < 1)
		return;
	const int32_t width = std::max(1, int32_t(int64_t(s) * strip->width / strip->height));
	for (VD_BaseImage& image : fKeyIcons)
		image.Free();
	if (fKeyIcons[0].Allocate(width, s, 32) != 0)
		return;
	strip->BlitScaled(*fKeyIcons[0].Buffer(), 0, 0, width, s, true);
	for (int32_t i = 1; i < kKeyIconImageCount; i++) {
		if (fKeyIcons[size_t(i)].Allocate(width, s, 32) != 0)
			continue;
		fKeyIcons[0].Buffer()->Blit(*fKeyIcons[size_t(i)].Buffer(), 0, 0);
	}
	TintKeyIcon(fKeyIcons[0], kTimelineIconsPlainColor);
	fKeyIcons[1].Buffer()->TintColor(selection);
	for (int32_t label = 1; label <= 11; label++)
		TintKeyIcon(fKeyIcons[size_t(label + 1)], KeyIconColor(label, false));
	fKeyIconsBuiltSize = s;
}

VD_PixelBuffer* TimelineWnd::KeyIconFor(const InterpSetting& setting)
{
	int32_t mode = setting.interpMode;
	if (mode < 0 || (mode >= INTERP_COUNT && mode != kMarkerKeyKind)) {
		mode = InterpSetting::DefaultInterp();
		if (mode < 0)
			mode = INTERP_SMOOTH;
	}
	int32_t image = 0;
	int32_t cell = mode == kMarkerKeyKind ? kTimelineIconsMarkerCell : mode;
	if (setting.IsSelected()) {
		image = 1;
		if (mode == kMarkerKeyKind)
			cell = kTimelineIconsSelectedMarkerCell;
		else if (mode == INTERP_POSE)
			cell = kTimelineIconsSelectedPoseCell;
		else if (mode == INTERP_CYCLE)
			cell = kTimelineIconsSelectedCycleCell;
		else
			cell = kTimelineIconsSelectedCell;
	} else {
		const int32_t label = setting.tags & 0x0F;
		if (label >= 1 && label <= 11)
			image = label + 1;
	}
	VD_BaseImage& icons = fKeyIcons[size_t(image)];
	fKeyIconCell = VD_PixelBuffer();
	fKeyIconCellHiRes = VD_PixelBuffer();
	if (!icons.HasPixels())
		return nullptr;
	const int32_t h = icons.Height();
	if ((cell + 1) * h > icons.Width())
		return nullptr;
	VD_PixelBuffer cellBuffer;
	if (icons.SubBuffer(cellBuffer, VD_Rect(cell * h, 0, cell * h + h - 1, h - 1)) != 0)
		return nullptr;
	cellBuffer.hiRes = nullptr;
	if (fPixelScale < 2) {
		fKeyIconCell = cellBuffer;
		return &fKeyIconCell;
	}
	// The drawing scales the cell up by the pixel scale and takes the companion's pixels.
	fKeyIconCellHiRes = cellBuffer;
	fKeyIconCell = cellBuffer;
	fKeyIconCell.width = std::max(1, h / fPixelScale);
	fKeyIconCell.height = fKeyIconCell.width;
	fKeyIconCell.hiRes = &fKeyIconCellHiRes;
	return &fKeyIconCell;
}

// #pragma mark - Audio levels

float TimelineWnd::AudioLevel(int32_t frame) const
{
	return frame >= 0 && frame < int32_t(fAudioLevels.size()) ? fAudioLevels[size_t(frame)] : 0.0f;
}

void TimelineWnd::UpdateAudioLevels()
{
	if (fDocument == nullptr)
		return;
	fHasAudioLevels = false;
	std::fill(fAudioLevels.begin(), fAudioLevels.end(), 0.0f);
	KovoLayer* current = fDocument->CurrentLayer();
	if (current != nullptr && current->IsAudioType()) {
		AddLayerAudioLevels(current);
	} else {
		VD_ArrayList layers;
		fDocument->CollectSoundLayers(layers);
		for (int32_t i = 0; i < layers.Count(); i++)
			AddLayerAudioLevels(dynamic_cast<KovoLayer*>(layers.ItemAt(i)));
	}
	if (!fHasAudioLevels)
		return;
	float loudest = -1.0f;
	for (float level : fAudioLevels)
		loudest = std::max(loudest, level);
	// A silent sound leaves every level 0: nothing to scale, nothing to draw.
	if (!(loudest > 0.0f)) {
		fHasAudioLevels = false;
		return;
	}
	const float divisor = kTimelineIconsLevelHeadroom * loudest;
	for (float& level : fAudioLevels)
		level /= divisor;
}

void TimelineWnd::AddLayerAudioLevels(KovoLayer* layer)
{
	auto* audio = dynamic_cast<AudioLayer*>(layer);
	if (audio == nullptr || fDocument == nullptr)
		return;
	const VD_SoundClip* clip = audio->SoundClip();
	if (clip == nullptr || !clip->HasSamples() || !audio->IsVisible())
		return;
	if (audio->Parent() != nullptr && !audio->Parent()->IsEffectivelyVisible())
		return;
	if (audio->fAudioLevel.CountKeys() == 1 && audio->fAudioLevel.GetValueByID(0) < 0.000001f)
		return;
	const double rate = fDocument->Fps();
	// Below half a frame per second no frame has a duration to measure.
	if (!(std::lround(rate) >= 1))
		return;
	fHasAudioLevels = true;
	const int32_t offset = audio->TotalTimingOffset();
	const double seconds = clip->Duration();
	const AnimVal& restart = audio->fJumpToFrame;
	int64_t lastFrame = 0;
	const int32_t lastKey = restart.CountKeys() - 1;
	if (lastKey >= 0 && restart.GetKeyInterpModeByID(lastKey) == INTERP_CYCLE)
		lastFrame = int64_t(offset) + fFrameCount;
	else
		lastFrame
		    = int64_t(restart.GetKeyWhen(std::max(lastKey, 0))) + std::llround(seconds * rate);
	const float secondsPerFrame = float(1.0 / rate);
	const float timeScale = audio->AudioPlaybackRate();
	int64_t i = 0;
	for (int64_t j = -int64_t(offset); j < int64_t(fFrameCount) - 1; j++, i++) {
		if (j >= 0) {
			const float t = audio->FrameToAudioTime(int32_t(j), secondsPerFrame) * timeScale;
			const float level = audio->fAudioLevel.GetValue(int32_t(i));
			if (t >= 0.0f && double(t) < seconds && level > 0.0f)
				fAudioLevels[size_t(j)]
				    += clip->RMSAmplitude(t, secondsPerFrame * timeScale) * level;
		}
		if (i >= lastFrame)
			break;
	}
}
