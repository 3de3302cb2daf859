// A small SVG reader of its own: the file is split into tags in place (the first ">" ends a tag,
// whatever quotes or comments surround it), a stack of styles carries inheritance through
// groups, and element geometry goes through the shape builder.

#include "lib_kovo/import/svgimport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/import/genericprogress.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/import/svgcolors_p.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_iostream.h"

namespace {

constexpr int32_t kStyleDepth = 128;
constexpr int32_t kMaxAttributes = 127;
constexpr size_t kMaxDeclarationPart = 511;
constexpr size_t kMaxNumberToken = 63;
constexpr int32_t kMaxPathNumbers = 10;
constexpr float kTiny = 0.000001f;
constexpr float kPathCornerThreshold = 0.866f;
constexpr float kPi = 3.1415927f;
constexpr double kLargest = std::numeric_limits<float>::max();
// Smallest progress step reported: 2 % of the file.
constexpr double kProgressStep = 0.02;

struct SvgStyle {
	float matrix[6] = {1, 0, 0, 1, 0, 0};
	uint32_t fillColor = 0;
	uint32_t strokeColor = 0;
	float fillOpacity = 1.0f;
	float strokeOpacity = 1.0f;
	float strokeWidth = 1.0f;
	bool fillOn = true;
	bool strokeOn = false;
	bool display = true;
	std::string name;
};

struct SvgParseState {
	SvgStyle styles[kStyleDepth];
	int32_t depth = 0;
	bool inPath = false;
	bool inDefs = false;
	ShapeBuilder* builder = nullptr;
	std::vector<SvgStyle> namedStyles;

	SvgStyle& Current() { return styles[depth]; }
	void Push()
	{
		if (depth >= kStyleDepth - 1)
			return;
		styles[depth + 1] = styles[depth];
		depth++;
	}
	void Pop()
	{
		if (depth > 0)
			depth--;
	}
};

struct Attribute {
	const char* name;
	const char* value;
};

bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool InNumberSet(char c)
{
	return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// The longest valid decimal prefix after leading spaces; 0 when there is none. Values that
// overflow or are not finite read as 0, so no infinity reaches the mesh.
float ParseNumber(const char* text, const char** end = nullptr)
{
	const char* p = text;
	while (IsSpace(*p))
		p++;
	const char* start = p;
	if (*p == '+' || *p == '-')
		p++;
	const char* digits = p;
	while (*p >= '0' && *p <= '9')
		p++;
	bool any = p > digits;
	if (*p == '.') {
		const char* fraction = ++p;
		while (*p >= '0' && *p <= '9')
			p++;
		any = any || p > fraction;
	}
	if (!any) {
		if (end != nullptr)
			*end = text;
		return 0.0f;
	}
	if (*p == 'e' || *p == 'E') {
		const char* q = p + 1;
		if (*q == '+' || *q == '-')
			q++;
		if (*q >= '0' && *q <= '9') {
			while (*q >= '0' && *q <= '9')
				q++;
			p = q;
		}
	}
	if (end != nullptr)
		*end = p;
	const char* first = *start == '+' ? start + 1 : start;
	float value = 0.0f;
	const auto result = std::from_chars(first, p, value, std::chars_format::general);
	if (result.ec != std::errc() || !std::isfinite(value))
		return 0.0f;
	return value;
}

// A C-style integer after leading spaces (sign, digits); 0 when none, saturating.
int32_t ParseInteger(const char* text)
{
	const char* p = text;
	while (IsSpace(*p))
		p++;
	bool negative = false;
	if (*p == '+' || *p == '-')
		negative = *p++ == '-';
	int64_t value = 0;
	while (*p >= '0' && *p <= '9') {
		value = std::min<int64_t>(value * 10 + (*p - '0'), 0x7FFFFFFF);
		p++;
	}
	return static_cast<int32_t>(negative ? -value : value);
}

std::string Trim(const std::string& text, const char* characters)
{
	const size_t first = text.find_first_not_of(characters);
	if (first == std::string::npos)
		return std::string();
	const size_t last = text.find_last_not_of(characters);
	return text.substr(first, last - first + 1);
}

constexpr const char* kWhite = " \t\r\n\f\v";

std::string Lower(std::string text)
{
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
	return text;
}

uint8_t OpacityByte(float opacity)
{
	const float v = opacity * 255.0f;
	const float rounded = v > 0.0f ? std::floor(v + 0.5f) : -std::floor(0.5f - v);
	if (!(rounded > 0.0f))
		return 0;
	return rounded >= 255.0f ? 255 : static_cast<uint8_t>(rounded);
}

rgb_color ToRGBA(uint32_t rgb, float opacity)
{
	return rgb_color {static_cast<uint8_t>((rgb >> 16) & 0xFF), static_cast<uint8_t>((rgb >> 8) & 0xFF),
	    static_cast<uint8_t>(rgb & 0xFF), OpacityByte(opacity)};
}

// M = M x T: T acts on points first.
void Compose(float m[6], const float t[6])
{
	const float r[6] = {m[0] * t[0] + m[2] * t[1], m[1] * t[0] + m[3] * t[1],
	    m[0] * t[2] + m[2] * t[3], m[1] * t[2] + m[3] * t[3], m[0] * t[4] + m[2] * t[5] + m[4],
	    m[1] * t[4] + m[3] * t[5] + m[5]};
	std::copy(r, r + 6, m);
}

VD_Vector2 MapPoint(const SvgStyle& style, float x, float y)
{
	const float* m = style.matrix;
	return VD_Vector2(m[0] * x + m[2] * y + m[4], -(m[1] * x + m[3] * y + m[5]));
}

void ParseDeclarations(SvgParseState& state, const char* text);

void ParseTransform(SvgParseState& state, const char* text)
{
	static const char* const kNames[] = {"matrix", "translate", "scale", "rotate"};
	const char* p = text;
	while (*p != 0) {
		int32_t kind = -1;
		for (int32_t k = 0; k < 4 && kind < 0; k++) {
			if (std::strncmp(p, kNames[k], std::strlen(kNames[k])) == 0)
				kind = k;
		}
		if (kind < 0) {
			p++;
			continue;
		}
		const char* open = std::strchr(p, '(');
		if (open == nullptr)
			return;
		const char* close = std::strchr(open, ')');
		const char* stop = close != nullptr ? close : open + std::strlen(open);
		float numbers[7] = {};
		int32_t count = 0;
		int32_t seen = 0;
		for (const char* q = open + 1; q < stop;) {
			if (!InNumberSet(*q)) {
				q++;
				continue;
			}
			const char* start = q;
			while (q < stop && InNumberSet(*q))
				q++;
			if (seen < 7)
				numbers[count++] = ParseNumber(std::string(start, q).c_str());
			seen++;
		}
		float* m = state.Current().matrix;
		if (kind == 0) {
			if (seen == 6)
				Compose(m, numbers);
		} else if (kind == 1 && seen >= 1) {
			const float t[6] = {1, 0, 0, 1, numbers[0], seen >= 2 ? numbers[1] : 0.0f};
			Compose(m, t);
		} else if (kind == 2 && seen >= 1) {
			const float sy = seen >= 2 ? numbers[1] : numbers[0];
			const float t[6] = {numbers[0], 0, 0, sy, 0, 0};
			Compose(m, t);
		} else if (kind == 3 && seen >= 1) {
			const float cx = seen >= 3 ? numbers[1] : 0.0f;
			const float cy = seen >= 3 ? numbers[2] : 0.0f;
			const bool about = std::fabs(cx) > kTiny || std::fabs(cy) > kTiny;
			if (about) {
				const float t[6] = {1, 0, 0, 1, cx, cy};
				Compose(m, t);
			}
			const float a = numbers[0] * kPi / 180.0f;
			const float r[6] = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
			Compose(m, r);
			if (about) {
				const float t[6] = {1, 0, 0, 1, -cx, -cy};
				Compose(m, t);
			}
		}
		p = close != nullptr ? close + 1 : stop;
	}
}

void ApplyNamedStyle(SvgParseState& state, const char* attributeName)
{
	std::string name;
	for (const char* p = attributeName; *p != 0; p++) {
		if (*p != '&' && *p != ';')
			name += *p;
	}
	name = Trim(name, kWhite);
	for (const SvgStyle& named : state.namedStyles) {
		if (named.name != name)
			continue;
		SvgStyle& current = state.Current();
		current.fillColor = named.fillColor;
		current.strokeColor = named.strokeColor;
		current.fillOpacity = named.fillOpacity;
		current.strokeOpacity = named.strokeOpacity;
		current.strokeWidth = named.strokeWidth;
		if (named.strokeOn)
			current.strokeOn = true;
		return;
	}
}

float UnitFactor(const char* value)
{
	const size_t length = std::strlen(value);
	if (length < 2)
		return 1.0f;
	const std::string unit = Lower(std::string(value + length - 2));
	if (unit == "pt")
		return 1.25f;
	if (unit == "pc")
		return 15.0f;
	if (unit == "mm")
		return 3.543307f;
	if (unit == "cm")
		return 35.43307f;
	if (unit == "in")
		return 90.0f;
	return 1.0f;
}

bool SetAttribute(SvgParseState& state, const char* name, const char* value)
{
	SvgStyle& s = state.Current();
	if (std::strcmp(name, "style") == 0) {
		ParseDeclarations(state, value);
	} else if (std::strcmp(name, "display") == 0) {
		s.display = std::strcmp(value, "none") != 0;
	} else if (std::strcmp(name, "fill") == 0) {
		s.fillOn = std::strcmp(value, "none") != 0;
		if (s.fillOn)
			s.fillColor = SvgParseColor(value);
	} else if (std::strcmp(name, "fill-opacity") == 0) {
		s.fillOpacity = ParseNumber(value);
	} else if (std::strcmp(name, "stroke") == 0) {
		s.strokeOn = std::strcmp(value, "none") != 0;
		if (s.strokeOn)
			s.strokeColor = SvgParseColor(value);
	} else if (std::strcmp(name, "stroke-width") == 0) {
		s.strokeWidth = ParseNumber(value) * UnitFactor(value);
	} else if (std::strcmp(name, "stroke-opacity") == 0) {
		s.strokeOpacity = ParseNumber(value);
	} else if (std::strcmp(name, "opacity") == 0) {
		const float opacity = ParseNumber(value);
		s.fillOpacity *= opacity;
		s.strokeOpacity *= opacity;
	} else if (std::strcmp(name, "transform") == 0) {
		ParseTransform(state, value);
	} else if (std::strcmp(name, "style_name") == 0) {
		s.name = value;
	} else if (name[0] == '&' || std::strcmp(name, "class") == 0) {
		ApplyNamedStyle(state, name);
	} else {
		return false;
	}
	return true;
}

void ParseDeclarations(SvgParseState& state, const char* text)
{
	const char* p = text;
	while (*p != 0) {
		while (IsSpace(*p))
			p++;
		if (*p == 0)
			break;
		const char* semicolon = std::strchr(p, ';');
		const char* end = semicolon != nullptr ? semicolon : p + std::strlen(p);
		const std::string declaration(p, end);
		p = semicolon != nullptr ? semicolon + 1 : end;
		const size_t colon = declaration.find(':');
		std::string name = declaration.substr(0, colon);
		std::string value = colon == std::string::npos ? std::string() : declaration.substr(colon + 1);
		const size_t nameEnd = name.find_last_not_of(" \t\r\n\f\v:");
		name = nameEnd == std::string::npos ? std::string() : name.substr(0, nameEnd + 1);
		const size_t valueStart = value.find_first_not_of(" \t\r\n\f\v:");
		value = valueStart == std::string::npos ? std::string() : value.substr(valueStart);
		const size_t valueEnd = value.find_last_not_of(" \t\r\n\f\v;");
		value = valueEnd == std::string::npos ? std::string() : value.substr(0, valueEnd + 1);
		name.resize(std::min(name.size(), kMaxDeclarationPart));
		value.resize(std::min(value.size(), kMaxDeclarationPart));
		SetAttribute(state, name.c_str(), value.c_str());
	}
}

const char* FindAttribute(const std::vector<Attribute>& attributes, const char* name)
{
	for (const Attribute& a : attributes) {
		if (std::strcmp(a.name, name) == 0)
			return a.value;
	}
	return nullptr;
}

float NumberAttribute(const std::vector<Attribute>& attributes, const char* name)
{
	const char* value = FindAttribute(attributes, name);
	return value != nullptr ? ParseNumber(value) : 0.0f;
}

// The group-like attributes of an element: style declarations and style attributes.
void ApplyAttributes(SvgParseState& state, const std::vector<Attribute>& attributes,
    const char* skip = nullptr)
{
	for (const Attribute& a : attributes) {
		if (skip != nullptr && std::strcmp(a.name, skip) == 0)
			continue;
		if (std::strcmp(a.name, "style") == 0)
			ParseDeclarations(state, a.value);
		else
			SetAttribute(state, a.name, a.value);
	}
}

K_Mesh& MeshOf(SvgParseState& state)
{
	return *state.builder->Mesh();
}

void MakeElementShape(SvgParseState& state, int32_t firstCurve, bool fillAllowed = true)
{
	const SvgStyle& s = state.Current();
	const int32_t lastCurve = MeshOf(state).CountCurves() - 1;
	if (lastCurve < firstCurve)
		return;
	(void)state.builder->MakeShape(firstCurve, lastCurve, fillAllowed && s.fillOn, s.strokeOn,
	    ToRGBA(s.fillColor, s.fillOpacity), ToRGBA(s.strokeColor, s.strokeOpacity),
	    s.strokeWidth);
}

// Points fed in element coordinates get the element's transform (y turned up) at the frame;
// the y flip mirrors the directions of their handles.
void MapNewPoints(SvgParseState& state, int32_t firstPoint, int32_t firstCurve)
{
	K_Mesh& mesh = MeshOf(state);
	const int32_t frame = state.builder->Frame();
	const SvgStyle& s = state.Current();
	for (int32_t i = firstPoint; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		const VD_Vector2 p = point->fAnimPos.GetValue(frame);
		const VD_Vector2 mapped = MapPoint(s, p.x, p.y);
		point->fAnimPos.SetValue(frame, mapped);
		point->fPos = mapped;
	}
	for (int32_t c = std::max(firstCurve, 0); c < mesh.CountCurves(); c++) {
		K_Curve* curve = mesh.Curve(c);
		for (int32_t i = 0; i < curve->CountPoints(); i++) {
			for (bool before : {true, false}) {
				AnimVal* offset = curve->Offset(i, before);
				offset->SetValue(frame, -offset->GetValue(frame));
			}
		}
	}
}

bool ContourHasPoints(ShapeBuilder& builder)
{
	return builder.FirstPoint() >= 0 && builder.Mesh()->CountPoints() > builder.FirstPoint();
}

void ArcTo(SvgParseState& state, VD_Vector2& current, const float a[7], bool relative)
{
	ShapeBuilder& builder = *state.builder;
	const float x0 = current.x;
	const float y0 = current.y;
	float rx = std::fabs(a[0]);
	float ry = std::fabs(a[1]);
	const float phi = std::fmod(a[2] * kPi / 180.0f, 2.0f * kPi);
	const bool largeArc = a[3] > kTiny;
	const bool sweep = a[4] > kTiny;
	const float x = relative ? a[5] + x0 : a[5];
	const float y = relative ? a[6] + y0 : a[6];
	current = VD_Vector2(x, y);
	if (std::fabs(x - x0) <= kTiny && std::fabs(y - y0) <= kTiny)
		return;
	if (rx < kTiny || ry < kTiny) {
		builder.LineTo(VD_Vector2(x, y), true);
		return;
	}
	const double cosPhi = std::cos(phi);
	const double sinPhi = std::sin(phi);
	const double dx = (x0 - x) / 2.0;
	const double dy = (y0 - y) / 2.0;
	const double x1 = cosPhi * dx + sinPhi * dy;
	const double y1 = -sinPhi * dx + cosPhi * dy;
	double rxd = rx;
	double ryd = ry;
	const double lambda = x1 * x1 / (rxd * rxd) + y1 * y1 / (ryd * ryd);
	if (lambda > 1.0) {
		rxd *= std::sqrt(lambda);
		ryd *= std::sqrt(lambda);
	}
	const double rx2 = rxd * rxd;
	const double ry2 = ryd * ryd;
	const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
	double factor = denominator > 0.0
	    ? std::sqrt(std::fabs((rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1) / denominator))
	    : 0.0;
	if (largeArc == sweep)
		factor = -factor;
	const double cxp = factor * rxd * y1 / ryd;
	const double cyp = -factor * ryd * x1 / rxd;
	const double cx = cosPhi * cxp - sinPhi * cyp + (x0 + x) / 2.0;
	const double cy = sinPhi * cxp + cosPhi * cyp + (y0 + y) / 2.0;
	auto angle = [](double ux, double uy, double vx, double vy) {
		return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
	};
	const double ux = (x1 - cxp) / rxd;
	const double uy = (y1 - cyp) / ryd;
	const double vx = (-x1 - cxp) / rxd;
	const double vy = (-y1 - cyp) / ryd;
	const double theta1 = angle(1.0, 0.0, ux, uy);
	double delta = std::fmod(angle(ux, uy, vx, vy), 2.0 * kPi);
	if (sweep && delta < 0.0)
		delta += 2.0 * kPi;
	else if (!sweep && delta > 0.0)
		delta -= 2.0 * kPi;
	// Radii or points so large that the arithmetic overflows: a straight line instead.
	if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta1)
	    || !std::isfinite(delta)) {
		builder.LineTo(VD_Vector2(x, y), true);
		return;
	}
	const double steps = std::fabs(delta) / (2.0 * kPi) * 16.0;
	const int32_t n = std::max(2, static_cast<int32_t>(steps + 0.5));
	for (int32_t k = 1; k < n; k++) {
		const double theta = theta1 + delta * k / n;
		const double ex = rxd * std::cos(theta);
		const double ey = ryd * std::sin(theta);
		const double px = cx + cosPhi * ex - sinPhi * ey;
		const double py = cy + sinPhi * ex + cosPhi * ey;
		// A point beyond the range of a float is left out.
		if (!(std::fabs(px) <= kLargest && std::fabs(py) <= kLargest))
			continue;
		builder.LineTo(VD_Vector2(static_cast<float>(px), static_cast<float>(py)), k > 1);
	}
	builder.LineTo(VD_Vector2(x, y), true);
}

int32_t ArgumentCount(char command)
{
	switch (command) {
	case 'A':
	case 'a':
		return 7;
	case 'C':
	case 'c':
		return 6;
	case 'H':
	case 'h':
	case 'V':
	case 'v':
		return 1;
	case 'L':
	case 'l':
	case 'M':
	case 'm':
	case 'T':
	case 't':
		return 2;
	case 'Q':
	case 'q':
	case 'S':
	case 's':
		return 4;
	default:
		return 0;
	}
}

// Closes the contour for a Z (or a filled path's end); true when it was closed with a line.
bool ClosePathContour(ShapeBuilder& builder)
{
	const bool addsLine = (builder.Current() - builder.ContourStart()).Mag() > kTiny;
	(void)builder.CloseContour(kPathCornerThreshold);
	return addsLine;
}

void ParsePathData(SvgParseState& state, const char* data)
{
	ShapeBuilder& builder = *state.builder;
	VD_Vector2 current;
	VD_Vector2 reflection;
	char command = 0;
	int32_t need = 0;
	float numbers[kMaxPathNumbers] = {};
	int32_t count = 0;
	bool firstPair = false;

	auto run = [&]() {
		const bool relative = command >= 'a' && command <= 'z';
		const VD_Vector2 base = relative ? current : VD_Vector2();
		auto at = [&](int32_t i) { return VD_Vector2(numbers[i], numbers[i + 1]) + base; };
		switch (command) {
		case 'M':
		case 'm':
			current = at(0);
			if (firstPair)
				builder.MoveTo(current);
			else
				builder.LineTo(current, false);
			firstPair = false;
			break;
		case 'L':
		case 'l':
			current = at(0);
			builder.LineTo(current, false);
			break;
		case 'H':
		case 'h':
			current.x = numbers[0] + base.x;
			builder.LineTo(current, false);
			break;
		case 'V':
		case 'v':
			current.y = numbers[0] + (relative ? current.y : 0.0f);
			builder.LineTo(current, false);
			break;
		case 'C':
		case 'c': {
			const VD_Vector2 c1 = at(0);
			const VD_Vector2 c2 = at(2);
			const VD_Vector2 end = at(4);
			builder.CubicTo(c1, c2, end, ShapeBuilder::kExactCubic);
			reflection = c2;
			current = end;
			break;
		}
		case 'S':
		case 's': {
			const VD_Vector2 c2 = at(0);
			const VD_Vector2 end = at(2);
			builder.CubicTo(current * 2.0f - reflection, c2, end, ShapeBuilder::kExactCubic);
			reflection = c2;
			current = end;
			break;
		}
		case 'Q':
		case 'q': {
			const VD_Vector2 control = at(0);
			const VD_Vector2 end = at(2);
			builder.QuadTo(control, end);
			reflection = control;
			current = end;
			break;
		}
		case 'T':
		case 't': {
			const VD_Vector2 control = current * 2.0f - reflection;
			const VD_Vector2 end = at(0);
			builder.QuadTo(control, end);
			reflection = control;
			current = end;
			break;
		}
		case 'A':
		case 'a':
			ArcTo(state, current, numbers, relative);
			break;
		default:
			break;
		}
	};

	const char* p = data;
	while (*p != 0) {
		if (IsSpace(*p) || *p == ',') {
			p++;
			continue;
		}
		if (!InNumberSet(*p)) {
			command = *p++;
			need = ArgumentCount(command);
			count = 0;
			if (command == 'M' || command == 'm') {
				firstPair = true;
				const bool atStart = (builder.Current() - builder.ContourStart()).Mag() <= kTiny;
				if (builder.FirstPoint() >= 0
				    && builder.Mesh()->CountPoints() - builder.FirstPoint() >= 3 && atStart)
					(void)builder.CloseContour(kPathCornerThreshold);
				else
					(void)builder.EndOpenContour();
			} else if (command == 'Z' || command == 'z') {
				if (ContourHasPoints(builder))
					ClosePathContour(builder);
			}
			continue;
		}
		const char* start = p;
		while (*p == '+' || *p == '-')
			p++;
		while (*p != 0 && InNumberSet(*p)) {
			if ((*p == '+' || *p == '-') && p[-1] != 'e')
				break;
			p++;
		}
		const size_t length = std::min(static_cast<size_t>(p - start), kMaxNumberToken);
		const float value = ParseNumber(std::string(start, length).c_str());
		if (need == 0)
			continue;
		if (count < kMaxPathNumbers)
			numbers[count++] = value;
		if (count >= need) {
			run();
			count = 0;
		}
	}
	if (builder.FirstPoint() < 0)
		return;
	if (state.Current().fillOn && ContourHasPoints(builder)) {
		if (ClosePathContour(builder)) {
			K_Mesh& mesh = *builder.Mesh();
			if (mesh.CountCurves() > 0) {
				K_Curve* curve = mesh.Curve(mesh.CountCurves() - 1);
				if (curve->CountSegments() > 0)
					curve->SetSegmentOn(curve->CountSegments() - 1, false);
			}
		}
	} else {
		(void)builder.EndOpenContour();
	}
}

void HandlePath(SvgParseState& state, const std::vector<Attribute>& attributes)
{
	ApplyAttributes(state, attributes, "d");
	K_Mesh& mesh = MeshOf(state);
	const int32_t firstPoint = mesh.CountPoints();
	const int32_t firstCurve = mesh.CountCurves();
	if (const char* d = FindAttribute(attributes, "d"); d != nullptr)
		ParsePathData(state, d);
	(void)state.builder->EndOpenContour();
	MakeElementShape(state, firstCurve);
	MapNewPoints(state, firstPoint, firstCurve);
}

void HandleRect(SvgParseState& state, const std::vector<Attribute>& attributes)
{
	const float x = NumberAttribute(attributes, "x");
	const float y = NumberAttribute(attributes, "y");
	const float w = NumberAttribute(attributes, "width");
	const float h = NumberAttribute(attributes, "height");
	if (w == 0.0f || h == 0.0f)
		return;
	const SvgStyle& s = state.Current();
	const VD_Vector2 corners[4] = {MapPoint(s, x, y), MapPoint(s, x + w, y),
	    MapPoint(s, x + w, y + h), MapPoint(s, x, y + h)};
	ShapeBuilder& builder = *state.builder;
	const int32_t firstCurve = MeshOf(state).CountCurves();
	builder.MoveTo(corners[0]);
	for (int32_t i = 1; i <= 4; i++)
		builder.LineTo(corners[i % 4], false);
	(void)builder.CloseContour(-1.0f);
	MakeElementShape(state, firstCurve);
}

void HandleEllipse(SvgParseState& state, const std::vector<Attribute>& attributes, bool circle)
{
	const float cx = NumberAttribute(attributes, "cx");
	const float cy = NumberAttribute(attributes, "cy");
	const float rx = std::fabs(NumberAttribute(attributes, circle ? "r" : "rx"));
	const float ry = circle ? rx : std::fabs(NumberAttribute(attributes, "ry"));
	if (!(rx > kTiny) || !(ry > kTiny))
		return;
	const SvgStyle& s = state.Current();
	const VD_Vector2 p0 = MapPoint(s, cx, cy + ry);
	const VD_Vector2 p1 = MapPoint(s, cx + rx, cy);
	const VD_Vector2 p2 = MapPoint(s, cx, cy - ry);
	const VD_Vector2 p3 = MapPoint(s, cx - rx, cy);
	const VD_Vector2 hx = (p1 - p3) * 0.28125f;
	const VD_Vector2 hy = (p0 - p2) * 0.28125f;
	ShapeBuilder& builder = *state.builder;
	const int32_t firstCurve = MeshOf(state).CountCurves();
	const uint8_t exact = ShapeBuilder::kExactCubic;
	builder.MoveTo(p0);
	builder.CubicTo(p0 + hx, p1 + hy, p1, exact);
	builder.CubicTo(p1 - hy, p2 + hx, p2, exact);
	builder.CubicTo(p2 - hx, p3 - hy, p3, exact);
	builder.CubicTo(p3 + hy, p0 - hx, p0, exact);
	(void)builder.CloseContour(-1.0f);
	MakeElementShape(state, firstCurve);
}

void HandleLine(SvgParseState& state, const std::vector<Attribute>& attributes)
{
	const SvgStyle& s = state.Current();
	ShapeBuilder& builder = *state.builder;
	const int32_t firstCurve = MeshOf(state).CountCurves();
	builder.MoveTo(MapPoint(s, NumberAttribute(attributes, "x1"), NumberAttribute(attributes, "y1")));
	builder.LineTo(
	    MapPoint(s, NumberAttribute(attributes, "x2"), NumberAttribute(attributes, "y2")), false);
	(void)builder.EndOpenContour();
	MakeElementShape(state, firstCurve, false);
}

void HandlePoly(SvgParseState& state, const std::vector<Attribute>& attributes, bool closed)
{
	ShapeBuilder& builder = *state.builder;
	K_Mesh& mesh = MeshOf(state);
	const int32_t firstPoint = mesh.CountPoints();
	const int32_t firstCurve = mesh.CountCurves();
	std::vector<float> numbers;
	if (const char* points = FindAttribute(attributes, "points"); points != nullptr) {
		const char* p = points;
		while (*p != 0) {
			if (!InNumberSet(*p)) {
				p++;
				continue;
			}
			const char* start = p;
			while (*p == '+' || *p == '-')
				p++;
			while (*p != 0 && InNumberSet(*p)) {
				if ((*p == '+' || *p == '-') && p[-1] != 'e')
					break;
				p++;
			}
			const size_t length = std::min(static_cast<size_t>(p - start), kMaxNumberToken);
			numbers.push_back(ParseNumber(std::string(start, length).c_str()));
		}
	}
	for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
		const VD_Vector2 point(numbers[i], numbers[i + 1]);
		if (i == 0)
			builder.MoveTo(point);
		else
			builder.LineTo(point, false);
	}
	if (closed)
		(void)builder.CloseContour(-1.0f);
	else
		(void)builder.EndOpenContour();
	MakeElementShape(state, firstCurve);
	MapNewPoints(state, firstPoint, firstCurve);
}

void StartElement(SvgParseState& state, const char* name, const std::vector<Attribute>& attributes)
{
	if (state.inDefs)
		return;
	if (std::strcmp(name, "g") == 0) {
		state.Push();
		ApplyAttributes(state, attributes);
	} else if (std::strcmp(name, "path") == 0) {
		if (state.inPath)
			return;
		state.Push();
		HandlePath(state, attributes);
		state.inPath = true;
		state.Pop();
	} else if (std::strcmp(name, "rect") == 0 || std::strcmp(name, "circle") == 0
	    || std::strcmp(name, "ellipse") == 0 || std::strcmp(name, "line") == 0
	    || std::strcmp(name, "polyline") == 0 || std::strcmp(name, "polygon") == 0) {
		state.Push();
		ApplyAttributes(state, attributes);
		if (name[0] == 'r')
			HandleRect(state, attributes);
		else if (name[0] == 'c')
			HandleEllipse(state, attributes, true);
		else if (name[0] == 'e')
			HandleEllipse(state, attributes, false);
		else if (std::strcmp(name, "line") == 0)
			HandleLine(state, attributes);
		else
			HandlePoly(state, attributes, std::strcmp(name, "polygon") == 0);
		state.Pop();
	} else if (std::strcmp(name, "defs") == 0) {
		state.inDefs = true;
	} else if (std::strcmp(name, "named_style") == 0) {
		state.Push();
		state.Current().strokeColor = 0xFF000000;
		if (!attributes.empty())
			ParseDeclarations(state, attributes[0].value);
		SvgStyle named = state.Current();
		if ((named.strokeColor & 0xFF000000) != 0)
			named.strokeOn = true;
		state.Pop();
		state.namedStyles.push_back(std::move(named));
	}
}

void EndElement(SvgParseState& state, const char* name)
{
	if (std::strcmp(name, "g") == 0) {
		if (!state.inDefs)
			state.Pop();
	} else if (std::strcmp(name, "path") == 0) {
		state.inPath = false;
	} else if (std::strcmp(name, "defs") == 0) {
		state.inDefs = false;
	}
}

void ParseTag(SvgParseState& state, char* text)
{
	char* p = text;
	while (IsSpace(*p))
		p++;
	bool endTag = false;
	if (*p == '/') {
		endTag = true;
		p++;
	}
	// An entity declaration becomes a named style with one style attribute.
	std::string rewritten;
	if (std::strlen(p) >= 7 && Lower(std::string(p, 7)) == "!entity") {
		const std::string rest = Trim(std::string(p + 7), kWhite);
		const size_t quote = rest.find('"');
		const std::string name = Trim(rest.substr(0, quote), kWhite);
		const std::string value = quote == std::string::npos ? std::string() : rest.substr(quote + 1);
		rewritten = "named_style style=\"style_name:" + name + ";" + value;
		p = rewritten.data();
	}
	if (*p == 0 || *p == '!' || *p == '?')
		return;
	char* name = p;
	while (*p != 0 && !IsSpace(*p))
		p++;
	if (*p != 0)
		*p++ = 0;
	if (endTag) {
		EndElement(state, name);
		return;
	}
	std::vector<Attribute> attributes;
	bool selfClosing = false;
	while (static_cast<int32_t>(attributes.size()) < kMaxAttributes) {
		while (IsSpace(*p))
			p++;
		if (*p == '/') {
			selfClosing = true;
			break;
		}
		if (*p == 0)
			break;
		char* attributeName = p;
		while (*p != 0 && !IsSpace(*p) && *p != '=')
			p++;
		if (*p != 0)
			*p++ = 0;
		// XML lets a value stand in either kind of quote; the one that opens it closes it.
		char* quote = std::strpbrk(p, "\"'");
		if (quote == nullptr)
			break;
		char* value = quote + 1;
		char* close = std::strchr(value, *quote);
		if (close != nullptr) {
			*close = 0;
			p = close + 1;
		} else {
			p = value + std::strlen(value);
		}
		attributes.push_back(Attribute {attributeName, value});
	}
	StartElement(state, name, attributes);
	if (selfClosing)
		EndElement(state, name);
}

} // namespace

uint32_t SvgParseColor(const char* text)
{
	const char* p = text;
	while (*p == ' ')
		p++;
	if (*p == '#') {
		// At most six digits, so a long run cannot overflow.
		uint32_t value = 0;
		p++;
		for (int32_t i = 0; i < 6; i++, p++) {
			const char c = *p;
			int32_t digit = -1;
			if (c >= '0' && c <= '9')
				digit = c - '0';
			else if (c >= 'a' && c <= 'f')
				digit = c - 'a' + 10;
			else if (c >= 'A' && c <= 'F')
				digit = c - 'A' + 10;
			if (digit < 0)
				break;
			value = value * 16 + static_cast<uint32_t>(digit);
		}
		return value & 0xFFFFFF;
	}
	const std::string lower = Lower(p);
	if (lower.starts_with("rgb")) {
		const size_t open = lower.find('(');
		if (open == std::string::npos)
			return 0;
		std::string inside = lower.substr(open + 1);
		inside = inside.substr(0, inside.find(')'));
		int32_t parts[3] = {ParseInteger(inside.c_str()), 0, 0};
		const size_t comma1 = inside.find(',');
		if (comma1 != std::string::npos) {
			parts[1] = ParseInteger(inside.c_str() + comma1 + 1);
			const size_t comma2 = inside.find(',', comma1 + 1);
			if (comma2 != std::string::npos)
				parts[2] = ParseInteger(inside.c_str() + comma2 + 1);
		}
		for (int32_t& part : parts)
			part = std::clamp(part, 0, 255);
		return static_cast<uint32_t>(parts[0] * 65536 + parts[1] * 256 + parts[2]);
	}
	if (lower.starts_with("url"))
		return 0xFFFFFF;
	for (const SvgNamedColor& named : kSvgNamedColors) {
		if (lower == named.name)
			return named.rgb;
	}
	return 0;
}

void ImportSVG(ShapeBuilder& builder, VD_IoStream& stream, int32_t documentHeight)
{
	builder.SetDocumentHeight(documentHeight);
	const int32_t size = stream.Size();
	if (size < 8)
		return;
	std::vector<char> text(static_cast<size_t>(size) + 1, 0);
	const int32_t read = stream.ReadBytes(text.data(), size);
	const int32_t length = read > 0 ? std::min(read, size) : 0;
	text[static_cast<size_t>(length)] = 0;

	auto state = std::make_unique<SvgParseState>();
	state->builder = &builder;
	double reported = -1.0;
	bool inTag = false;
	size_t tagStart = 0;
	for (int32_t i = 0; i < length; i++) {
		const char c = text[static_cast<size_t>(i)];
		if (!inTag && c == '<') {
			inTag = true;
			text[static_cast<size_t>(i)] = 0;
			tagStart = static_cast<size_t>(i) + 1;
		} else if (inTag && c == '>') {
			text[static_cast<size_t>(i)] = 0;
			inTag = false;
			ParseTag(*state, text.data() + tagStart);
		}
		const double fraction = static_cast<double>(i) / length;
		if (fraction - reported > kProgressStep) {
			reported = fraction;
			GenericProgressReport(false, static_cast<float>(fraction));
		}
	}
}
