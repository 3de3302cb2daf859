#include "lib_kovo/import/epsimport.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

constexpr size_t kMaxStatement = 255;
constexpr int32_t kMaxOperands = 8;

void ModalAlert(EpsAlert, const char* message, const char* informative, const char* detail)
{
	(void)VD_Alert(nullptr, VD_ALERT_WARNING, message, informative, detail,
	    Localize("/Strings/OK=OK"));
}

std::atomic<EpsAlertPresenter> sPresenter {nullptr};

void ShowAlert(EpsAlert alert)
{
	const char* keys[2][3] = {
	    {"/File/ImportIllustrator/TooNew1=This file can't be imported.",
	        "/File/ImportIllustrator/TooNew2=(It is in an unsupported format.)",
	        "/File/ImportIllustrator/TooNew3=Please save the file in Illustrator 8 (or earlier) "
	        "format."},
	    {"/File/ImportIllustrator/TooBig1=There are too many curves and points in this file.",
	        "/File/ImportIllustrator/TooBig2=Only part of the file has been imported.",
	        "/File/ImportIllustrator/TooBig3=Consider converting this file to a PNG image and "
	        "import that instead."},
	};
	const auto& texts = keys[alert == EpsAlert::kTooNew ? 0 : 1];
	EpsAlertPresenter presenter = sPresenter.load();
	if (presenter == nullptr)
		presenter = ModalAlert;
	presenter(alert, Localize(texts[0]), Localize(texts[1]), Localize(texts[2]));
}

bool EpsimportIsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsLetter(char c)
{
	return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string EpsimportLower(std::string text)
{
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	return text;
}

bool EndsWith(const std::string& text, const char* suffix)
{
	return text.ends_with(suffix);
}

// Reads decimal numbers from the start of the text into values, stopping at the first that is
// not one; gives how many were read. Values not read keep what they held.
int32_t ReadNumbers(const std::string& text, float* values, int32_t most)
{
	const char* p = text.c_str();
	const char* end = p + text.size();
	int32_t count = 0;
	while (count < most) {
		while (p < end && EpsimportIsSpace(*p))
			p++;
		const char* start = p;
		if (p < end && (*p == '+' || *p == '-'))
			p++;
		const char* digits = p;
		while (p < end && *p >= '0' && *p <= '9')
			p++;
		bool any = p > digits;
		if (p < end && *p == '.') {
			const char* fraction = ++p;
			while (p < end && *p >= '0' && *p <= '9')
				p++;
			any = any || p > fraction;
		}
		if (!any)
			break;
		if (p < end && (*p == 'e' || *p == 'E')) {
			const char* q = p + 1;
			if (q < end && (*q == '+' || *q == '-'))
				q++;
			if (q < end && *q >= '0' && *q <= '9') {
				while (q < end && *q >= '0' && *q <= '9')
					q++;
				p = q;
			}
		}
		float value = 0.0f;
		const char* first = *start == '+' ? start + 1 : start;
		const auto result = std::from_chars(first, p, value, std::chars_format::general);
		values[count++] = result.ec == std::errc() && std::isfinite(value) ? value : 0.0f;
	}
	return count;
}

struct Rgb {
	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
};

uint8_t ColorByte(float v)
{
	const float scaled = v * 255.0f;
	if (!(scaled > 0.0f))
		return 0;
	return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

rgb_color ToBytes(const Rgb& c)
{
	return rgb_color {ColorByte(c.r), ColorByte(c.g), ColorByte(c.b), 255};
}

class EpsImport {
public:
	EpsImport(ShapeBuilder& builder, int32_t documentHeight)
	    : fBuilder(builder)
	    , fMesh(*builder.Mesh())
	    , fHeight(documentHeight)
	{
	}

	void Handle(const std::string& asRead);

private:
	bool _Short(const std::string& s, const std::string& asRead);
	void _Long(const std::string& s, const std::string& asRead);
	Rgb _ColorFromCMYK(int32_t count, bool cmyk) const;
	void _SetColor(const Rgb& color, bool stroke);
	void _Paint(const std::string& s, const std::string& asRead);

	ShapeBuilder& fBuilder;
	K_Mesh& fMesh;
	int32_t fHeight;
	bool fActive = true;
	bool fCmykMode = false;
	bool fGrayMode = false;
	Rgb fFill;
	Rgb fStroke;
	float fLineWidth = 0.0f;
	float fWidthScale = 1.0f;
	int32_t fCompoundDepth = 0;
	K_Shape* fCompoundShape = nullptr;
	// Operands keep their values from one statement to the next.
	float fOperands[kMaxOperands] = {};
};

Rgb EpsImport::_ColorFromCMYK(int32_t count, bool cmyk) const
{
	const float* o = fOperands;
	if (cmyk) {
		if (count >= 4)
			return Rgb {(1 - o[0]) * (1 - o[3]), (1 - o[1]) * (1 - o[3]), (1 - o[2]) * (1 - o[3])};
		return Rgb {o[0], o[1], o[2]};
	}
	if (fGrayMode)
		return Rgb {1 - o[3], 1 - o[3], 1 - o[3]};
	return Rgb {1 - o[0], 1 - o[1], 1 - o[2]};
}

void EpsImport::_SetColor(const Rgb& color, bool stroke)
{
	(stroke ? fStroke : fFill) = color;
}

bool EpsImport::_Short(const std::string& s, const std::string& asRead)
{
	const size_t n = s.size();
	if (!(n >= 3 && (s[n - 2] == ' ' || s[n - 3] == ' ')))
		return false;
	if (s[0] == '%')
		return true;
	if (EndsWith(s, " w")) {
		if (ReadNumbers(s, fOperands, 1) >= 1)
			fLineWidth = fOperands[0] * fWidthScale;
		return true;
	}
	if (!fActive)
		return true;
	const int32_t count = ReadNumbers(s, fOperands, kMaxOperands);
	const float* o = fOperands;
	if (EndsWith(s, " m") || EndsWith(s, " mo")) {
		fBuilder.MoveTo(VD_Vector2(o[0], o[1]));
	} else if (EndsWith(s, " l") || EndsWith(s, " li")) {
		fBuilder.LineTo(VD_Vector2(o[0], o[1]), false);
	} else if (EndsWith(s, " c") || EndsWith(s, " cv")) {
		fBuilder.CubicTo(VD_Vector2(o[0], o[1]), VD_Vector2(o[2], o[3]), VD_Vector2(o[4], o[5]),
		    ShapeBuilder::kExactCubic);
	} else if (EndsWith(s, " v") || EndsWith(s, " y")) {
		fBuilder.QuadTo(VD_Vector2(o[0], o[1]), VD_Vector2(o[2], o[3]));
	} else if (EndsWith(s, " k") || EndsWith(s, " x")) {
		_SetColor(_ColorFromCMYK(count, fCmykMode),
		    EndsWith(asRead, " K") || EndsWith(asRead, " X"));
	} else if (EndsWith(s, " g")) {
		_SetColor(Rgb {o[0], o[0], o[0]}, EndsWith(asRead, " G"));
	} else if (EndsWith(s, " xa")) {
		const Rgb color = fCmykMode ? _ColorFromCMYK(count, true) : Rgb {o[0], o[1], o[2]};
		_SetColor(color, EndsWith(asRead, "XA"));
	} else if (EndsWith(s, " xx")) {
		_SetColor(Rgb {o[0], o[1], o[2]}, EndsWith(asRead, "XX"));
	}
	return true;
}

void EpsImport::_Long(const std::string& s, const std::string& asRead)
{
	if (s == "s" || s == "f" || s == "b" || s == "p" || s == "fill") {
		if (fActive)
			_Paint(s, asRead);
	} else if (s == "n") {
		if (fActive) {
			if (asRead == "N")
				(void)fBuilder.EndOpenContour();
			else
				(void)fBuilder.CloseContour(-1.0f);
		}
	} else if (s.starts_with("%%documentprocesscolors: cyan magenta yellow")) {
		fCmykMode = true;
	} else if (s == "%%documentprocesscolors: black") {
		fGrayMode = true;
	} else if (!fActive || s[0] == '%') {
		// A comment is never a path operator.
		return;
	} else if (EndsWith(s, " cmyk")) {
		_SetColor(_ColorFromCMYK(ReadNumbers(s, fOperands, 4), true), false);
	} else if (s == "*u") {
		fCompoundDepth = asRead == "*U" ? std::max(fCompoundDepth - 1, 0) : fCompoundDepth + 1;
		if (fCompoundDepth == 0)
			fCompoundShape = nullptr;
	} else if (EndsWith(s, "moveto")) {
		ReadNumbers(s, fOperands, 2);
		fBuilder.MoveTo(VD_Vector2(fOperands[0], fOperands[1]));
	} else if (EndsWith(s, "lineto")) {
		ReadNumbers(s, fOperands, 2);
		fBuilder.LineTo(fBuilder.Current() + VD_Vector2(fOperands[0], fOperands[1]), false);
	} else if (EndsWith(s, "rcurveto")) {
		ReadNumbers(s, fOperands, 6);
		const VD_Vector2 c = fBuilder.Current();
		const float* o = fOperands;
		fBuilder.CubicTo(c + VD_Vector2(o[0], o[1]), c + VD_Vector2(o[2], o[3]),
		    c + VD_Vector2(o[4], o[5]), ShapeBuilder::kExactCubic);
	} else if (EndsWith(s, "setgray")) {
		ReadNumbers(s, fOperands, 1);
		_SetColor(Rgb {fOperands[0], fOperands[0], fOperands[0]}, false);
	}
}

void EpsImport::_Paint(const std::string& s, const std::string& asRead)
{
	if (fMesh.CountPoints() < 2)
		return;
	const int32_t frame = fBuilder.Frame();
	std::unique_ptr<K_Shape> created;
	K_Shape* shape = fCompoundDepth > 0 ? fCompoundShape : nullptr;
	if (shape == nullptr) {
		created = std::make_unique<K_Shape>(frame);
		shape = created.get();
	}
	shape->fMyStyle.fFillCol.SetValue(frame, ToBytes(fFill));
	shape->fMyStyle.fLineCol.SetValue(frame, ToBytes(fStroke));
	shape->fMyStyle.fLineWidth = fHeight != 0 ? fLineWidth / static_cast<float>(fHeight) : 0.0f;
	int32_t r = -1;
	bool fill = false;
	bool outline = false;
	switch (s[0]) {
	case 'b':
		r = fBuilder.CloseContour(-1.0f);
		fill = outline = true;
		break;
	case 'f':
		r = fBuilder.CloseContour(-1.0f);
		fill = true;
		break;
	case 'p':
		if (asRead == "P") {
			r = fBuilder.EndOpenContour();
			outline = true;
		} else {
			r = fBuilder.CloseContour(-1.0f);
			fill = true;
		}
		break;
	default: // s, S
		r = asRead == "S" ? fBuilder.EndOpenContour() : fBuilder.CloseContour(-1.0f);
		outline = true;
		break;
	}
	shape->fHasFill = fill;
	shape->fHasOutline = outline;

	auto addCurve = [&](int32_t index) {
		K_Curve* curve = fMesh.Curve(index);
		for (int32_t segment = 0; segment < curve->CountSegments(); segment++) {
			const K_Point* start = curve->Point(segment);
			shape->AddEdge(index, segment,
			    start != nullptr && start->fCurveEnd ? K_Shape::kEdgeOpenEnd : 0);
		}
	};
	if (fBuilder.FirstCurve() < 0) {
		if (r < 0 || r >= fMesh.CountCurves() || (fill && fMesh.Curve(r)->CountPoints() < 2))
			return;
		addCurve(r);
	} else {
		for (int32_t c = fBuilder.FirstCurve(); c < fMesh.CountCurves(); c++) {
			if (fill && fMesh.Curve(c)->CountPoints() < 2)
				continue;
			addCurve(c);
		}
		fBuilder.SetFirstCurve(-1);
	}
	if (created == nullptr)
		return;
	// An empty shape would only clutter the mesh.
	if (created->CountEdges() == 0)
		return;
	K_Shape* added = fMesh.AddShape(std::move(created));
	if (fCompoundDepth > 0)
		fCompoundShape = added;
}

void EpsImport::Handle(const std::string& asRead)
{
	const std::string s = EpsimportLower(asRead);
	if (s == "%%beginprolog" || s == "%%endprolog" || s == "%%beginsetup") {
		fActive = false;
		return;
	}
	if (s == "%%endsetup") {
		fActive = true;
		return;
	}
	if (s.starts_with("%%+ procset adobe_cmykcolor")) {
		fCmykMode = true;
		return;
	}
	if (s.starts_with("%%boundingbox:")) {
		std::string box = s;
		std::replace(box.begin(), box.end(), ':', ' ');
		const size_t word = box.find(' ');
		float values[4] = {};
		int32_t parts[4] = {};
		const int32_t count = ReadNumbers(box.substr(word), values, 4);
		for (int32_t i = 0; i < count; i++)
			parts[i] = static_cast<int32_t>(std::clamp(values[i], -1e9f, 1e9f));
		const int64_t span = static_cast<int64_t>(parts[3]) - parts[1] + 1;
		if (span != 0)
			fWidthScale = static_cast<float>(fHeight) / static_cast<float>(span);
		return;
	}
	if (_Short(s, asRead))
		return;
	_Long(s, asRead);
}

} // namespace

bool EpsReadStatement(VD_IoStream& stream, std::string& statement)
{
	statement.clear();
	bool any = false;
	bool comment = false;
	bool inString = false;
	bool sawLetter = false;
	char c = 0;
	while (statement.size() < kMaxStatement && stream.ReadChar(c)) {
		any = true;
		if (comment) {
			if (c == '\r' || c == '\n')
				break;
		} else if (inString) {
			inString = c != ')';
		} else if (c == '%') {
			comment = true;
		} else if (c == '(') {
			inString = true;
		} else if (EpsimportIsSpace(c)) {
			if (sawLetter)
				break;
		} else if (IsLetter(c)) {
			sawLetter = true;
		}
		statement += c;
	}
	const size_t first = statement.find_first_not_of(" \t\r\n\f\v");
	if (first == std::string::npos) {
		statement.clear();
		return any;
	}
	const size_t last = statement.find_last_not_of(" \t\r\n\f\v");
	statement = statement.substr(first, last - first + 1);
	return true;
}

EpsAlertPresenter SetEpsAlertPresenter(EpsAlertPresenter presenter)
{
	return sPresenter.exchange(presenter);
}

void ImportIllustratorEPS(ShapeBuilder& builder, VD_IoStream& stream, int32_t documentHeight,
    ShapeBuilderProgress progress, bool noLimit)
{
	builder.SetDocumentHeight(documentHeight);
	K_Mesh& mesh = *builder.Mesh();
	mesh.fUpkeep = 0;
	const int32_t streamSize = stream.Size();
	EpsImport import(builder, documentHeight);
	std::string statement;
	while (EpsReadStatement(stream, statement)) {
		if (EpsimportLower(statement.substr(0, 4)) == "%pdf") {
			ShowAlert(EpsAlert::kTooNew);
			break;
		}
		if (mesh.CountPoints() > kMaxEpsPoints && !noLimit) {
			ShowAlert(EpsAlert::kTooBig);
			break;
		}
		if (!statement.empty())
			import.Handle(statement);
		if (progress != nullptr && streamSize > 0)
			progress(false, static_cast<float>(stream.Tell()) / static_cast<float>(streamSize));
	}
	mesh.fUpkeep = 1;
	ShapeBuilder::RefreshMesh(mesh);
}
