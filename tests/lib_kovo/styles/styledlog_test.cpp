#include "lib_kovo/styles/styledlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"

namespace {

// An effect dialog whose one control picks the gradient kind.
class StyleDlogProbe : public StyleDlog {
public:
	StyleDlogProbe(KovoDoc* document, SS_Gradient2* edited, rgb_color shapeColor)
	    : StyleDlog("Gradient", nullptr, document, shapeColor, rgb_color {255, 255, 255, 255},
	        0.0f, &fCopy)
	    , fEdited(edited)
	{
		if (edited != nullptr)
			CopyEffect(*edited, fCopy, fActionName.Buffer(), "", document);
	}
	void BringToFrame() { _BringWorkingCopyToFrame(); }
	void UpdateValues(bool toModel) override
	{
		if (toModel)
			fCopy.fGradientType = fControl;
	}
	void ApplyToEdited() override
	{
		CopyEffect(fCopy, *fEdited, fActionName.Buffer(), "", fDocument);
		PropagateEffect(fEdited, fDocument);
	}
	void Change(int32_t kind)
	{
		fControl = kind;
		VD_Message message(kValueChanged);
		HandleMessage(&message);
	}

	SS_Gradient2 fCopy;
	SS_Gradient2* fEdited;
	int32_t fControl = 0;
};

// A document whose current vector layer holds three squares: the first with a gradient fill,
// the first two selected.
struct StyleDlogDocument {
	KovoDoc document;
	MeshLayer* layer = nullptr;
	SS_Gradient2* edited = nullptr;

	StyleDlogDocument()
	{
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		K_Mesh& mesh = *layer->Mesh();
		for (int32_t i = 0; i < 3; i++) {
			const float x = -0.8f + 0.6f * float(i);
			const int32_t curve = AddMeshPolygon(
			    mesh, {{x, 0.0f}, {x + 0.4f, 0.0f}, {x + 0.4f, 0.4f}, {x, 0.4f}}, true);
			K_Shape* shape = AddMeshShape(mesh, curve, true);
			shape->fSelected = i < 2;
		}
		auto gradient = std::make_unique<SS_Gradient2>();
		edited = gradient.get();
		mesh.Shape(0)->fMyStyle.SetFillEffect(std::move(gradient));
		document.AddLayer(std::move(owned));
		document.SetCurrentLayer(layer);
	}
	std::string Json()
	{
		KovoDocWriter writer;
		document.WriteJson(writer, nullptr, false, nullptr, 0);
		std::string text;
		writer.WithOutput([&](const char* out, size_t length) { text.assign(out, length); });
		// The writer stamps the time of writing; a second may pass between two writes.
		static const std::regex kStamp("\"(created|modified)_date\":\"[^\"]*\"");
		return std::regex_replace(text, kStamp, "");
	}
	K_ShapeStyle* Fill(int32_t shape) { return layer->Mesh()->Shape(shape)->fMyStyle.FillEffect(); }
};

TEST(StyleDlogBase, CancelWithoutChangeLeavesTheDocument)
{
	StyleDlogDocument doc;
	const std::string before = doc.Json();
	const int32_t undo = doc.document.UndoPosition();
	{
		StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
		EXPECT_TRUE(dialog.SnapshotPushed());
		EXPECT_EQ(doc.document.TempStateDepth(), 1);
		dialog.Ended(VD_Dialog::MSG_CANCEL);
	}
	EXPECT_EQ(doc.document.TempStateDepth(), 0);
	EXPECT_EQ(doc.document.UndoPosition(), undo);
	EXPECT_EQ(doc.Json(), before);
}

TEST(StyleDlogBase, CancelPutsALiveChangeBack)
{
	StyleDlogDocument doc;
	const std::string before = doc.Json();
	StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
	dialog.Change(SS_Gradient2::kRadial);
	EXPECT_NE(doc.Json(), before);
	dialog.Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(doc.Json(), before);
}

TEST(StyleDlogBase, OKMakesOneUndoStep)
{
	StyleDlogDocument doc;
	const int32_t undo = doc.document.UndoPosition();
	StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
	dialog.Change(SS_Gradient2::kRadial);
	dialog.Change(SS_Gradient2::kAngular);
	dialog.Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
	EXPECT_EQ(doc.document.TempStateDepth(), 0);
	auto* kept = dynamic_cast<SS_Gradient2*>(doc.Fill(0));
	ASSERT_NE(kept, nullptr);
	EXPECT_EQ(kept->fGradientType, SS_Gradient2::kAngular);
}

TEST(StyleDlogBase, ChangeSpreadsToTheOtherSelectedShapesOnly)
{
	StyleDlogDocument doc;
	StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
	dialog.Change(SS_Gradient2::kReflected);
	EXPECT_EQ(doc.Fill(0), doc.edited);
	auto* spread = dynamic_cast<SS_Gradient2*>(doc.Fill(1));
	ASSERT_NE(spread, nullptr);
	EXPECT_NE(spread, doc.edited);
	EXPECT_EQ(spread->fGradientType, SS_Gradient2::kReflected);
	EXPECT_EQ(doc.Fill(2), nullptr);
	EXPECT_EQ(doc.layer->Mesh()->Shape(1)->fMyStyle.LineEffect(), nullptr);
	dialog.Ended(VD_Dialog::MSG_OK);
}

TEST(StyleDlogBase, EffectOfANamedStyleIsNotSpread)
{
	StyleDlogDocument doc;
	SS_Gradient2 named;
	StyleDlogProbe dialog(&doc.document, &named, rgb_color {255, 0, 0, 255});
	dialog.Change(SS_Gradient2::kRadial);
	EXPECT_EQ(named.fGradientType, SS_Gradient2::kRadial);
	EXPECT_EQ(doc.Fill(1), nullptr);
	dialog.Ended(VD_Dialog::MSG_OK);
}

TEST(StyleDlogBase, FullSnapshotStackChangesTheDocumentOnlyAtOK)
{
	StyleDlogDocument doc;
	for (int32_t i = 0; i < KovoDoc::kTempSnapshotCount; i++)
		doc.document.PushTempState(nullptr);
	ASSERT_EQ(doc.document.TempStateDepth(), KovoDoc::kTempSnapshotCount);
	const std::string before = doc.Json();
	{
		StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
		EXPECT_FALSE(dialog.SnapshotPushed());
		dialog.Change(SS_Gradient2::kRadial);
		EXPECT_EQ(doc.Json(), before);
		dialog.Ended(VD_Dialog::MSG_CANCEL);
	}
	// Another caller's snapshot is still there, and the document as it was.
	EXPECT_EQ(doc.document.TempStateDepth(), KovoDoc::kTempSnapshotCount);
	EXPECT_EQ(doc.Json(), before);

	const int32_t undo = doc.document.UndoPosition();
	StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
	dialog.Change(SS_Gradient2::kRadial);
	dialog.Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(doc.edited->fGradientType, SS_Gradient2::kRadial);
	EXPECT_EQ(doc.document.UndoPosition(), undo + 1);
	EXPECT_EQ(doc.document.TempStateDepth(), KovoDoc::kTempSnapshotCount);
}

uint32_t StyleDlogPixel(VD_BaseImage& image, int32_t x, int32_t y)
{
	const VD_PixelBuffer& b = *image.Buffer();
	return reinterpret_cast<const uint32_t*>(b.data + ptrdiff_t(y) * b.rowBytes)[x];
}

TEST(StyleDlogBase, PreviewEllipseIsInsetAndTakesTheShapeAlpha)
{
	StyleDlogProbe dialog(nullptr, nullptr, rgb_color {0, 0, 255, 128});
	dialog.fCopy.Stop(0)->fColor.SetValue(0, rgb_color {0, 0, 255, 255});
	dialog.fCopy.Stop(1)->fColor.SetValue(0, rgb_color {0, 0, 255, 255});
	dialog.RenderPreview();
	VD_BaseImage& image = dialog.PreviewImage();
	ASSERT_EQ(image.Width(), StyleDlog::kPreviewSize);
	const int32_t mid = StyleDlog::kPreviewSize / 2;
	const int32_t last = StyleDlog::kPreviewSize - 1;
	for (const auto& [x, y] : {std::pair {30, mid}, std::pair {mid, 30}, std::pair {last - 30, mid},
	         std::pair {mid, last - 30}, std::pair {40, 40}})
		EXPECT_EQ(StyleDlogPixel(image, x, y) >> 24, 0u) << x << "," << y;
	for (const auto& [x, y] : {std::pair {35, mid}, std::pair {mid, 35}, std::pair {mid, mid}})
		EXPECT_NEAR(int32_t(StyleDlogPixel(image, x, y) >> 24), 128, 2) << x << "," << y;
	EXPECT_EQ(StyleDlogPixel(image, mid, mid) & 0xFFFFFF, 0x0000FFu);
}

TEST(StyleDlogBase, LinePreviewIsAnOutlineOfTheLineWidth)
{
	StyleDlog dialog("Line", nullptr, nullptr, rgb_color {0, 0, 0, 255},
	    rgb_color {255, 255, 255, 255}, 6.0f, nullptr);
	dialog.RenderPreview();
	VD_BaseImage& image = dialog.PreviewImage();
	const int32_t mid = StyleDlog::kPreviewSize / 2;
	// Along the middle row: clear, the left stroke, the clear inside, the right stroke.
	int32_t covered = 0;
	for (int32_t x = 0; x < StyleDlog::kPreviewSize; x++)
		covered += (StyleDlogPixel(image, x, mid) >> 24) > 128;
	EXPECT_GE(covered, 2 * 5);
	EXPECT_LE(covered, 2 * 8);
	EXPECT_EQ(StyleDlogPixel(image, mid, mid) >> 24, 0u);
	EXPECT_EQ(StyleDlogPixel(image, 10, mid) >> 24, 0u);
}

TEST(StyleDlogBase, WorkingCopyComesToTheLayersFrame)
{
	StyleDlogDocument doc;
	doc.edited->Stop(1)->fLocation.SetValue(10, 0.0f);
	StyleDlogProbe dialog(&doc.document, doc.edited, rgb_color {255, 0, 0, 255});
	doc.layer->SetCurFrame(5, false, false);
	dialog.BringToFrame();
	EXPECT_NEAR(dialog.fCopy.Stop(1)->fLocation.CurValue(), 0.5f, 1e-4f);
	StyleDlog::sFrameZero = true;
	dialog.BringToFrame();
	StyleDlog::sFrameZero = false;
	EXPECT_FLOAT_EQ(dialog.fCopy.Stop(1)->fLocation.CurValue(), 1.0f);
	dialog.Ended(VD_Dialog::MSG_CANCEL);
}

} // namespace
