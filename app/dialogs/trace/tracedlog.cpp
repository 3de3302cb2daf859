#include "dialogs/trace/tracedlog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dialogs/document/genericprogress.h"
#include "dialogs/previews/imagepreview.h"
#include "dialogs/trace/tracepreprocessor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/import/bitmaptracer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "mainlayer/tracesettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_pathlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_media/pictures/vd_cachedimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kTraceDlogFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;
constexpr int32_t kTraceDlogSliderLength = 256;
constexpr int32_t kTraceDlogButtonWidth = 64;
constexpr int32_t kTraceDlogPanelsUpdate = 1006;
constexpr int32_t kTraceDlogCurrentLayerChanged = 1005;
// Pixels this transparent are traced as white paper.
constexpr uint32_t kTraceDlogClearAlpha = 12;
constexpr int32_t kTraceDlogPhotoThreshold = 216;
constexpr int32_t kTraceDlogThreshold = 128;
constexpr int32_t kTraceDlogColorDetail = 2;
constexpr const char* kTraceDlogBitmapName = "tracing_image.bmp";
constexpr const char* kTraceDlogEpsName = "tracing_image.eps";

const char* const kTraceDlogModeLabels[4]
    = {"/Dialogs/TraceDlog/BlackAndWhite=Black and white", "/Dialogs/TraceDlog/Color=Color",
        "/Dialogs/TraceDlog/PhotoEdges=Photo edges", "/Dialogs/TraceDlog/Alpha=Alpha"};

TraceDlog::PotraceLookup sTraceDlogLookup = &TraceDlog::FindPotrace;

bool TraceDlogIsProgram(const VD_Path& path)
{
	struct stat info;
	return !path.IsEmpty() && stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode)
	    && access(path.Buffer(), X_OK) == 0;
}

uint32_t* TraceDlogRow(VD_PixelBuffer& buffer, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.rowBytes));
}

// Deletes a file that may be missing; false only when one is there and stays.
bool TraceDlogRemove(const VD_Path& path)
{
	return unlink(path.Buffer()) == 0 || errno == ENOENT;
}

// Puts the "mark frame zero" preference back however the trace ends.
class TraceDlogMarkZeroOff {
public:
	TraceDlogMarkZeroOff()
	    : fSaved(KovoModelState::Instance().markZero.Get())
	{
		KovoModelState::Instance().markZero = false;
	}
	~TraceDlogMarkZeroOff() { KovoModelState::Instance().markZero = fSaved; }
	TraceDlogMarkZeroOff(const TraceDlogMarkZeroOff&) = delete;
	TraceDlogMarkZeroOff& operator=(const TraceDlogMarkZeroOff&) = delete;

private:
	bool fSaved;
};

} // namespace

// The trace's private folder (mkdtemp) with its bitmap and EPS; everything goes at the end.
struct TraceDlog::PassFiles {
	PassFiles()
	{
		const VD_Path temp = GetTempFolder();
		if (temp.IsEmpty())
			return;
		std::string pattern = std::string(temp.Buffer()) + "/trace-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			return;
		folder.Set(pattern.c_str());
		bitmap = folder;
		bitmap.Append(kTraceDlogBitmapName);
		eps = folder;
		eps.Append(kTraceDlogEpsName);
	}
	~PassFiles()
	{
		if (folder.IsEmpty())
			return;
		(void)TraceDlogRemove(bitmap);
		(void)TraceDlogRemove(eps);
		(void)rmdir(folder.Buffer());
	}
	PassFiles(const PassFiles&) = delete;
	PassFiles& operator=(const PassFiles&) = delete;

	VD_Path folder;
	VD_Path bitmap;
	VD_Path eps;
	VD_BaseImage picture;
};

void TraceDlog::SetPotraceLookup(PotraceLookup lookup)
{
	sTraceDlogLookup = lookup != nullptr ? lookup : &TraceDlog::FindPotrace;
}

VD_Path TraceDlog::FindPotrace()
{
	if (VD_App* app = VD_App::Instance()) {
		std::unique_ptr<VD_PathList> tools = app->ScriptFolders("Tools", nullptr);
		if (tools != nullptr && tools->Count() > 0) {
			VD_Path path(tools->StringAt(0));
			path.Append("potrace");
			path.Append("potrace");
			if (TraceDlogIsProgram(path))
				return path;
		}
	}
	const char* searchPath = std::getenv("PATH");
	std::string folders = searchPath != nullptr ? searchPath : "";
	size_t start = 0;
	while (start <= folders.size()) {
		const size_t end = std::min(folders.find(':', start), folders.size());
		const std::string folder = folders.substr(start, end - start);
		// Only absolute folders: a relative entry would depend on the working folder.
		if (!folder.empty() && folder[0] == '/') {
			VD_Path path(folder.c_str());
			path.Append("potrace");
			if (TraceDlogIsProgram(path))
				return path;
		}
		start = end + 1;
	}
	return VD_Path();
}

void TraceDlog::RegisterMaker()
{
	mainlayerdialog::SetMaker(mainlayerdialog::kTraceImage, &TraceDlog::Make);
}

VD_Dialog* TraceDlog::Make(const mainlayerdialog::Request& request)
{
	if (request.document == nullptr || request.layer == nullptr
	    || request.layer->LayerType() != LT_IMAGE)
		return nullptr;
	return new TraceDlog(request.document, request.layer, request.window);
}

TraceDlog::TraceDlog(KovoDoc* document, KovoLayer* imageLayer, VD_Wnd* parent)
    : VD_Dialog(Localize("/Dialogs/TraceDlog/Title=Trace Image"), parent)
    , fDocument(document)
    , fImage(imageLayer)
    , fPictures(std::make_unique<TracePreprocessor>())
{
	SetWindowName("TraceDlog");
	fPotrace = sTraceDlogLookup();
	if (fImage != nullptr && fImage->LayerType() == LT_IMAGE) {
		auto* image = static_cast<ImageLayer*>(fImage);
		(void)image->LoadImage(32, fDocument);
		if (const VD_CachedImage* loaded = image->LoadedImage()) {
			// A view of the loaded pixels, read only.
			VD_PixelBuffer view = *const_cast<VD_CachedImage*>(loaded)->Buffer();
			(void)fPictures->SetSource(view);
		}
	}
	_BuildControls();
}

TraceDlog::~TraceDlog()
{
	if (fPreview != nullptr)
		fPreview->SetImage(nullptr);
}

void TraceDlog::_BuildControls()
{
	auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), kTraceDlogFollow);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/TraceDlog/Preview=Preview:")), VD_View::ALIGN_LEFT, 0);
	fPreview = new ImagePreview();
	VD_BaseImage& work = fPictures->Work();
	fPreview->SetSize(std::max(work.Width(), 1), std::max(work.Height(), 1));
	fPreview->SetImage(&work);
	layout->AddChild(fPreview, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_LEFT, 8);
	for (int32_t mode = 0; mode < 4; mode++) {
		fModes[mode] = new VD_RadioButton(Localize(kTraceDlogModeLabels[mode]), kModeChosen);
		layout->AddChild(fModes[mode], VD_View::ALIGN_CENTER, 0);
	}
	layout->Pop();
	// The placeholder reserves the width the longest label needs.
	constexpr const char* kPlaceholder = "Here's a big long string longer than I need.";
	VD_Font* font = WidgetFont();
	fLabel
	    = new VD_DynamicText(kPlaceholder, font != nullptr ? font->StringWidth(kPlaceholder) : 0);
	layout->AddChild(fLabel, VD_View::ALIGN_LEFT, 0);
	fLabel->SetValue(Localize("/Dialogs/TraceDlog/Threshold=Threshold:"), false, false);
	auto slider = [&](int32_t maximum) {
		auto* made
		    = new VD_Slider(kTraceDlogSliderLength, false, false, kSliderMoved, kTraceDlogFollow);
		made->SetRange(0, maximum, false);
		made->SetSize(kTraceDlogSliderLength, StandardWidgetHeight() - 4);
		layout->AddChild(made, VD_View::ALIGN_LEFT, 0);
		return made;
	};
	fThreshold = slider(255);
	layout->AddChild(
	    new VD_StaticText(Localize("/Dialogs/TraceDlog/DetailReduction=Detail reduction:")),
	    VD_View::ALIGN_LEFT, 0);
	fDetail = slider(8);
	layout->AddChild(new VD_StaticText(Localize("/Dialogs/TraceDlog/FattenLines=Fatten Lines:")),
	    VD_View::ALIGN_LEFT, 0);
	fFatten = slider(4);
	fOutlines
	    = new VD_CheckBox(Localize("/Dialogs/TraceDlog/Outlines=Outlines"), 0, kTraceDlogFollow);
	layout->AddChild(fOutlines, VD_View::ALIGN_LEFT, 0);
	layout->PushH(VD_View::ALIGN_RIGHT, 8);
	auto* ok = new VD_Button(Localize("/Strings/OK=OK"), MSG_OK, kTraceDlogButtonWidth, true);
	auto* cancel = new VD_Button(
	    Localize("/Strings/Cancel=Cancel"), MSG_CANCEL, kTraceDlogButtonWidth, false);
	layout->AddChild(ok, VD_View::ALIGN_RIGHT, 0);
	layout->AddChild(cancel, VD_View::ALIGN_RIGHT, 0);
	layout->Pop();
	SetDefaultButtons(ok, cancel);
	AddView(layout);
}

VD_RadioButton* TraceDlog::ModeButton(int32_t mode) const
{
	return mode >= 0 && mode < 4 ? fModes[mode] : nullptr;
}

int32_t TraceDlog::_ChosenMode() const
{
	if (fModes[TraceSettings::kColor]->Value())
		return TraceSettings::kColor;
	if (fModes[TraceSettings::kPhotoEdges]->Value())
		return TraceSettings::kPhotoEdges;
	if (fModes[TraceSettings::kAlpha]->Value())
		return TraceSettings::kAlpha;
	return TraceSettings::kBlackAndWhite;
}

TraceSettings TraceDlog::WidgetSettings() const
{
	TraceSettings settings;
	settings.mode = _ChosenMode();
	settings.threshold = fThreshold->Value();
	settings.detailReduction = fDetail->Value();
	settings.fattenLines = fFatten->Value();
	settings.outlines = fOutlines->Value();
	return settings;
}

void TraceDlog::Preprocess()
{
	fPictures->Run(WidgetSettings());
	if (fPreview != nullptr) {
		VD_BaseImage& work = fPictures->Work();
		fPreview->SetImage(&work);
	}
}

void TraceDlog::_Send(int32_t code)
{
	VD_Message message(code);
	HandleMessage(&message);
}

void TraceDlog::UpdateValues(bool store)
{
	const TraceSettings remembered = TraceSettings::Current();
	if (!store) {
		for (int32_t mode = 0; mode < 4; mode++)
			fModes[mode]->SetValue(false, true, false);
		fModes[std::clamp(remembered.mode, 0, 3)]->SetValue(true, true, false);
		_Send(kModeChosen);
		fOutlines->SetValue(remembered.outlines, true, false);
		fThreshold->SetValue(remembered.threshold, true, false);
		fDetail->SetValue(remembered.detailReduction, true, false);
		fFatten->SetValue(remembered.fattenLines, true, false);
		_Send(kSliderMoved);
		return;
	}
	Preprocess();
	TraceSettings::Current() = WidgetSettings();
}

void TraceDlog::_ShowLabel()
{
	VD_String text;
	if (_ChosenMode() == TraceSettings::kColor) {
		text.Set(Localize("/Dialogs/TraceDlog/NumberOfColors=Number of colors:"));
		text.Append(" ");
		text.AppendInt(TracePreprocessor::ColorCountFor(fThreshold->Value()));
	} else {
		text.Set(Localize("/Dialogs/TraceDlog/Threshold=Threshold:"));
	}
	fLabel->SetValue(text.Buffer(), true, true);
}

void TraceDlog::HandleMessage(VD_Message* message)
{
	if (message == nullptr) {
		VD_Dialog::HandleMessage(message);
		return;
	}
	switch (message->fWhat) {
	case kModeChosen: {
		const int32_t mode = _ChosenMode();
		fFatten->Enable(mode == TraceSettings::kBlackAndWhite);
		fDetail->SetValue(mode == TraceSettings::kColor ? kTraceDlogColorDetail : 0, true, false);
		fThreshold->SetValue(
		    mode == TraceSettings::kPhotoEdges ? kTraceDlogPhotoThreshold : kTraceDlogThreshold,
		    true, false);
		fDetail->Enable(mode != TraceSettings::kPhotoEdges && mode != TraceSettings::kAlpha);
		fOutlines->Enable(mode == TraceSettings::kColor);
		[[fallthrough]];
	}
	case kSliderMoved:
		_ShowLabel();
		Preprocess();
		return;
	case MSG_CANCEL:
		if (IsPopup()) {
			ClosePopup();
			return;
		}
		break;
	default:
		break;
	}
	VD_Dialog::HandleMessage(message);
}

void TraceDlog::Ended(int32_t result)
{
	if (result == MSG_OK && fDocument != nullptr && fImage != nullptr
	    && fPictures->Source().HasPixels()) {
		if (VD_Wnd* window = DialogWindow())
			window->Hide();
		fTraceError.clear();
		if (!_Trace()) {
			(void)ShowAlert(nullptr, 1,
			    Localize("/Dialogs/TraceDlog/TraceFailed=The image could not be traced."),
			    fTraceError.c_str(), nullptr, Localize("/Strings/OK=OK"));
		}
	}
	VD_Dialog::Ended(result);
}

bool TraceDlog::_Trace()
{
	KovoDoc& document = *fDocument;
	// The trace is one undo step: a snapshot of this dialog's own, restored when it fails. A
	// full snapshot stack gets an ordinary undo step instead, undone on failure.
	const int32_t depth = document.TempStateDepth();
	document.PushTempState(nullptr);
	const bool snapshot = document.TempStateDepth() > depth;
	const int32_t ownDepth = document.TempStateDepth();
	if (!snapshot)
		document.PrepUndo(nullptr);
	auto putBack = [&]() {
		if (snapshot) {
			if (document.TempStateDepth() == ownDepth)
				document.RestoreTempState(false);
		} else {
			document.Undo();
		}
		// The restore rebuilt the layers: the image layer is another object now.
		fImage = nullptr;
	};

	const TraceSettings settings = WidgetSettings();
	TracePreprocessor& pictures = *fPictures;
	if (settings.mode == TraceSettings::kAlpha) {
		const int32_t width = pictures.Source().Width();
		const int32_t border = TracePreprocessor::AlphaBorderFor(settings.threshold, width);
		pictures.SetScale(float(width + 4 * border) / float(width));
		Preprocess();
	}

	KovoLayer* before = document.CurrentLayer();
	bool traced = true;
	{
		PassFiles files;
		if (files.folder.IsEmpty()) {
			fTraceError = Localize("/Dialogs/TraceDlog/NoTemporaryFolder=The tracing files could "
			                       "not be made.");
			traced = false;
		}
		fImage->SetSecondarySelection(false);
		TraceDlogMarkZeroOff markZero;
		if (traced && settings.mode == TraceSettings::kColor) {
			const int32_t count = pictures.ColorCount();
			for (int32_t k = 0; k < count && traced; k++) {
				Preprocess();
				const uint32_t entry = pictures.Palette().ColorAt(uint8_t(k));
				const rgb_color fill
				    = {uint8_t(entry >> 16), uint8_t(entry >> 8), uint8_t(entry), 255};
				VD_PixelBuffer& work = *pictures.Work().Buffer();
				for (int32_t y = 0; y < work.height; y++) {
					uint32_t* row = TraceDlogRow(work, y);
					for (int32_t x = 0; x < work.width; x++) {
						if ((row[x] >> 24) < kTraceDlogClearAlpha) {
							row[x] = 0xFFFFFFFFu;
							continue;
						}
						bool later = false;
						for (int32_t j = k; j < count && !later; j++)
							later
							    = ((pictures.Palette().ColorAt(uint8_t(j)) ^ row[x]) & 0x00FFFFFFu)
							    == 0;
						row[x] = later ? 0xFF000000u : 0xFFFFFFFFu;
					}
				}
				VD_String text(Localize("/Dialogs/TraceDlog/TracingColor=Tracing Color "));
				text.AppendInt(k + 1);
				text.Append("/");
				text.AppendInt(count);
				GenericProgress* progress = GenericProgress::Show(text.Buffer(), Owner());
				traced = _TracePass(files, &fill, k == count - 1);
				if (progress != nullptr)
					GenericProgress::Update(true, 1.0f);
			}
		} else if (traced) {
			GenericProgress* progress = GenericProgress::Show(
			    Localize("/Dialogs/TraceDlog/TracingBWImage=Tracing B&W Image"), Owner());
			traced = _TracePass(files, nullptr, true);
			if (progress != nullptr)
				GenericProgress::Update(true, 1.0f);
		}
	}
	if (!traced) {
		putBack();
		return false;
	}

	KovoLayer* made = document.CurrentLayer();
	if (made == nullptr || made == before || made == fImage || made->LayerType() != LT_VECTOR) {
		// Nothing dark enough to trace: the document stays as it was.
		putBack();
		return true;
	}
	_PlaceTracedLayer(made);
	document.Refresh(document.CurFrame(), true, true);
	document.MarkModified();
	if (snapshot && document.TempStateDepth() == ownDepth)
		document.CommitTempState();
	if (VD_Wnd* owner = Owner()) {
		VD_Message panels(kTraceDlogPanelsUpdate);
		owner->HandleMessage(&panels);
		VD_Message current(kTraceDlogCurrentLayerChanged);
		owner->HandleMessage(&current);
	}
	return true;
}

bool TraceDlog::_TracePass(PassFiles& files, const rgb_color* fill, bool lastPass)
{
	// What an earlier pass wrote is never imported again.
	if (!TraceDlogRemove(files.eps)) {
		fTraceError = Localize("/Dialogs/TraceDlog/OldOutlineStays=An earlier outline file could "
		                       "not be removed.");
		return false;
	}
	const bool external = !fPotrace.IsEmpty();
	if (!(external ? _RunPotrace(files) : _TraceInProgram(files)))
		return false;
	// Without autoscaling the program's tracer keeps bitmap pixels, placed afterwards.
	fDocument->ImportEPS(files.eps.Buffer(), false, fill, true, external && lastPass,
	    GenericProgress::Current() != nullptr ? &GenericProgress::Update : nullptr, true);
	return true;
}

bool TraceDlog::_RunPotrace(PassFiles& files)
{
	VD_PixelBuffer& work = *fPictures->Work().Buffer();
	if (files.picture.Allocate(work.width, work.height, 32) != 0) {
		fTraceError = Localize("/Dialogs/TraceDlog/NoTemporaryFolder=The tracing files could "
		                       "not be made.");
		return false;
	}
	VD_PixelBuffer& picture = *files.picture.Buffer();
	for (int32_t y = 0; y < work.height; y++) {
		const uint32_t* from = TraceDlogRow(work, y);
		uint32_t* to = TraceDlogRow(picture, y);
		// The bitmap is opaque: transparent pixels are paper.
		for (int32_t x = 0; x < work.width; x++)
			to[x] = (from[x] >> 24) < kTraceDlogClearAlpha ? 0xFFFFFFFFu : (from[x] | 0xFF000000u);
	}
	if (SaveImageFile(files.bitmap.Buffer(), &files.picture) != 0) {
		fTraceError = Localize("/Dialogs/TraceDlog/NoTemporaryFolder=The tracing files could "
		                       "not be made.");
		return false;
	}
	const std::vector<std::string> arguments = {fPotrace.Buffer(), "-e", "-c", "-q", "-k", "0.5",
	    "-o", files.eps.Buffer(), files.bitmap.Buffer()};
	const int status = vdp::RunProgram(arguments);
	if (status == vdp::kProgramNotStarted) {
		fTraceError = VD_String("%s %s",
		    Localize("/Dialogs/TraceDlog/PotraceNotStarted=potrace "
		             "could not be started:"),
		    fPotrace.Buffer())
		                  .Buffer();
		return false;
	}
	if (status != 0) {
		fTraceError = VD_String("%s %d",
		    Localize("/Dialogs/TraceDlog/PotraceFailed=potrace "
		             "failed with exit status"),
		    status)
		                  .Buffer();
		return false;
	}
	if (!files.eps.IsFile()) {
		fTraceError = Localize("/Dialogs/TraceDlog/PotraceWroteNothing=potrace wrote no outline "
		                       "file.");
		return false;
	}
	return true;
}

bool TraceDlog::_TraceInProgram(PassFiles& files)
{
	VD_PixelBuffer& work = *fPictures->Work().Buffer();
	std::vector<uint8_t> bytes(size_t(work.width) * size_t(work.height) * 4);
	uint8_t* out = bytes.data();
	for (int32_t y = 0; y < work.height; y++) {
		const uint32_t* row = TraceDlogRow(work, y);
		for (int32_t x = 0; x < work.width; x++, out += 4) {
			const uint32_t p = (row[x] >> 24) < kTraceDlogClearAlpha ? 0xFFFFFFFFu : row[x];
			out[0] = uint8_t(p >> 16);
			out[1] = uint8_t(p >> 8);
			out[2] = uint8_t(p);
			out[3] = 255;
		}
	}
	VD_MemStream eps;
	(void)eps.OpenForWriting(0);
	bool written
	    = TraceBitmapToEPS(bytes.data(), work.width, work.height, work.width * 4, "trace.eps", eps);
	if (written) {
		const int fd
		    = open(files.eps.Buffer(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
		written = fd >= 0;
		const char* data = eps.Data();
		size_t left = size_t(eps.Size());
		while (written && left > 0) {
			const ssize_t n = write(fd, data, left);
			written = n > 0;
			if (written) {
				data += n;
				left -= size_t(n);
			}
		}
		if (fd >= 0)
			written = close(fd) == 0 && written;
	}
	if (!written) {
		fTraceError = Localize("/Dialogs/TraceDlog/TracerFailed=The program's tracer could not "
		                       "trace the picture.");
		return false;
	}
	return true;
}

void TraceDlog::_PlaceTracedLayer(KovoLayer* traced)
{
	KovoLayer& image = *fImage;
	VD_String name(image.Name());
	name.Append(Localize("/Dialogs/TraceDlog/Traced= (Traced)"));
	traced->SetName(name.Buffer());
	traced->fTranslation.SetValue(0, image.fTranslation.CurValue());
	traced->fRotationZ.SetValue(0, image.fRotationZ.CurValue());
	traced->fFlipH.SetValue(0, image.fFlipH.CurValue());
	traced->fFlipV.SetValue(0, image.fFlipV.CurValue());
	K_Mesh& mesh = *static_cast<MeshLayer*>(traced)->Mesh();
	if (fPotrace.IsEmpty()) {
		traced->fScale.SetValue(0, image.fScale.CurValue());
		traced->fRotationX.SetValue(0, image.fRotationX.CurValue());
		traced->fRotationY.SetValue(0, image.fRotationY.CurValue());
		traced->fShear.SetValue(0, image.fShear.CurValue());
		traced->fBlur.SetValue(0, image.fBlur.CurValue());
		traced->fAlpha.SetValue(0, image.fAlpha.CurValue());
		// From the bitmap's pixels to the image's size in the layer.
		const VD_PixelBuffer& work = *fPictures->Work().Buffer();
		const auto* picture = static_cast<const ImageLayer*>(&image);
		const float scale = fPictures->Scale();
		const float width = picture->ImageWidth() * scale;
		const float height = picture->ImageHeight() * scale;
		mesh.HoldRebuild();
		for (int32_t i = 0; i < mesh.CountPoints(); i++) {
			K_Point& point = *mesh.Point(i);
			const VD_Vector2 position((point.fPos.x / float(work.width) - 0.5f) * width,
			    (point.fPos.y / float(work.height) - 0.5f) * height);
			point.fPos = position;
			point.fAnimPos.SetValue(0, position);
		}
		mesh.ResumeRebuild();
	}
	if (_ChosenMode() == TraceSettings::kColor && fOutlines->Value()) {
		const float lineWidth = 1.0f / float(std::max(fDocument->Height(), 1));
		for (int32_t i = mesh.CountShapes() - 1; i >= 0; i--) {
			K_Shape& shape = *mesh.Shape(i);
			shape.fHasOutline = true;
			shape.fMyStyle.fLineCol.SetValue(0, rgb_color {0, 0, 0, 255});
			shape.fMyStyle.fLineWidth = lineWidth;
		}
	}
}
